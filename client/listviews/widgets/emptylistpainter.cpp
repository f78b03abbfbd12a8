/*
 * Fills the area white and draws each line at its offset from the area's corner, wrapped at the
 * right edge, with an optional icon.
 */
#include "emptylistpainter.h"

#include "iconstrip.h"

#include <QPainter>

namespace {

constexpr int IconLeft = 4;
constexpr int IconRise = 2;

} // namespace

void EmptyListPainter::paint(QPainter &painter, const QRect &area,
                             const QList<EmptyListLine> &lines, bool noLegends)
{
    painter.fillRect(area, Qt::white);
    for (const EmptyListLine &line : lines) {
        if (line.legend && noLegends)
            continue;
        const QPoint at = area.topLeft() + line.position;
        // The icon keeps to a fixed left margin whatever the line's own x, and starts 2 pixels
        // above its text.
        if (line.icon > 0)
            painter.drawImage(QPoint(area.left() + IconLeft, at.y() - IconRise),
                              IconStrip::cell(line.icon));
        painter.setPen(QColor::fromRgba(line.colour));
        painter.drawText(QRect(at, area.bottomRight()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.text);
    }
}
