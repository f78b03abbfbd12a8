/*
 * Helpers that the concrete lists call to size a column and to lay out the legend of an empty
 * list; they work on the callbacks and pairs passed in and keep no state.
 */
#include "listrows.h"

namespace {

constexpr int LegendTop = 44;
constexpr int LegendStep = 20;
constexpr int LegendTextLeft = 34;
// 3000 twips beside the legend texts, at 15 twips per pixel.
constexpr int ColourColumnLeft = LegendTextLeft + 200;
constexpr int IconMargin = 31;
constexpr int WidthMargin = 12;

} // namespace

double ListRows::bestWidth(const QString &title, int records, bool icon,
                           const std::function<bool(int record, QString &text)> &text,
                           const TextWidth &textWidth)
{
    int widest = textWidth(title);
    for (int record = 0; record < records; ++record) {
        QString cell;
        if (!text(record, cell))
            continue;
        // The title gets no icon margin: with a title of 60 and a widest icon cell of 50, the
        // result is 50 + 31 + 12 = 93.
        widest = std::max(widest, textWidth(cell) + (icon ? IconMargin : 0));
    }
    return widest + WidthMargin;
}

QList<EmptyListLine> ListRows::legend(const QList<QPair<int, QString>> &icons,
                                      const QList<QPair<quint32, QString>> &colours)
{
    QList<EmptyListLine> lines;
    int y = LegendTop;
    for (const auto &[cell, text] : icons) {
        lines.append({text, QPoint(LegendTextLeft, y), RowColours::Black, cell, true});
        y += LegendStep;
    }
    // Back to the top, so that both columns start level.
    y = LegendTop;
    for (const auto &[colour, text] : colours) {
        lines.append({text, QPoint(ColourColumnLeft, y), colour, 0, true});
        y += LegendStep;
    }
    return lines;
}
