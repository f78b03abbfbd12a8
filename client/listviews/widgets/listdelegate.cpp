/*
 * Paints a cell in one pass: selection background, then a picture, a bar or neither according to
 * the cell code, then whatever text still has room. The code decides how the left and right limits
 * of the text move, and the final step draws only if they leave a gap. Text goes through
 * printable() first, so that a line break in it becomes a blank.
 */
#include "listdelegate.h"

#include "iconstrip.h"
#include "listmodel.h"
#include "numberformat.h"
#include "rowdisplay.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int TextTop = 3;
constexpr int TextHeight = 20;

// The percentage beside a bar: "100%" above 99.95, else one decimal.
QString percentText(double percent)
{
    // Above 99.95 one decimal would round up to 100.0; the short form avoids that.
    return percent > 99.95 ? QStringLiteral("100%")
                           : formatNumber(percent, QStringLiteral("0.0")) + QLatin1Char('%');
}

// The bar of a cell at least 51 pixels wide: the done part inverted, an outline around it.
void paintBar(QPainter &painter, int x0, int w, int t, int b, double percent, const QColor &pen)
{
    const double whole = std::nearbyint(percent);
    // With w 155 and 50 percent the fill is 50 of 100 pixels, x0 + 49 to x0 + 98. At 0 percent, or
    // at w 55 and below, the rectangle is invalid and nothing is filled.
    const int fillRight = x0 + 49 + int(std::nearbyint(whole / 100 * (w - 55)));
    const QRect fill(QPoint(x0 + 49, t + 5), QPoint(fillRight - 1, b - 5 - 1));
    if (fill.isValid()) {
        painter.save();
        // Inverts the pixels already there, so the bar stands out on white and on the highlight
        // alike; the black brush plays no part.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(fill, Qt::black);
        painter.restore();
    }
    painter.setPen(QPen(pen, 1));
    painter.setBrush(Qt::NoBrush);
    // A stroked rectangle covers one pixel more than its size each way.
    painter.drawRect(QRect(x0 + 47, t + 3, (w - 4 - 1) - 47, (b - 3 - 1) - (t + 3)));
}

} // namespace

QString ListDelegate::printable(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return shown;
}

void ListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const QRect cell = option.rect;
    const int x0 = cell.left();
    const int w = cell.width();
    const int t = cell.top();
    const int b = t + cell.height();
    if (w <= 0)
        return;
    painter->save();
    painter->setClipRect(cell);
    QColor textColour = QColor::fromRgba(index.data(ListModel::ColourRole).toUInt());
    if (option.state & QStyle::State_Selected) {
        // The active colours are used even in an inactive window, so the selection keeps its look
        // without focus.
        painter->fillRect(cell, option.palette.color(QPalette::Active, QPalette::Highlight));
        textColour = Qt::white;
    }
    QString text = printable(index.data(Qt::DisplayRole).toString());
    const int code = index.data(ListModel::CodeRole).toInt();
    int left = x0 + 4;
    int right = x0 + w - 4;
    bool drawText = true;
    if (code > 0) {
        const QRect source = IconStrip::cellRect(code);
        // Below 24 pixels the picture is cut to what fits after the 3 pixel margin, and the text
        // is dropped.
        const int shownWidth = w >= IconStrip::CellWidth ? IconStrip::CellWidth : w - 3;
        if (!source.isEmpty() && shownWidth > 0)
            painter->drawImage(QPoint(x0 + 3, t + 2), IconStrip::image(),
                               QRect(source.topLeft(), QSize(shownWidth, source.height())));
        left = x0 + 31;
        drawText = w >= IconStrip::CellWidth;
    } else if (code == RowDisplay::PercentBar) {
        bool isNumber = false;
        const double percent = text.trimmed().toDouble(&isNumber);
        if (isNumber && w >= 51) {
            paintBar(*painter, x0, w, t, b, percent, textColour);
            right = x0 + 54;
            text = percentText(percent);
        } else if (isNumber) {
            text = formatNumber(percent, QStringLiteral("0.0")) + QLatin1Char('%');
        }
    } else if (code < 0) {
        // Negative codes other than PercentBar leave the cell without text.
        drawText = false;
    }
    if (drawText && right > left) {
        painter->setPen(textColour);
        const QRect box(left, t + TextTop, right - left, TextHeight);
        const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, box.width());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    painter->restore();
}
