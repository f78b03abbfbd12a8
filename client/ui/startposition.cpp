/*
 * Reads and writes the main window's saved placement, converting between twips in the text and
 * pixels in the QRect at 15 twips to a pixel.
 */
#include "startposition.h"

#include "twips.h"

#include <QStringList>

namespace StartPosition {

std::optional<Placement> parse(const QString &text)
{
    if (text == QLatin1String("min"))
        return Placement{Placement::Minimised, {}};
    if (text == QLatin1String("max"))
        return Placement{Placement::Maximised, {}};
    // Parts after the fourth are ignored, so a longer text still parses.
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 4)
        return std::nullopt;
    int twips[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        twips[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const auto [width, top, left, height] = twips;
    return Placement{Placement::Normal, QRect(tw(left), tw(top), tw(width), tw(height))};
}

// QRect(10, 20, 800, 600) becomes "12000;300;150;9000".
QString text(const QRect &geometry)
{
    return QStringLiteral("%1;%2;%3;%4")
        .arg(geometry.width() * 15)
        .arg(geometry.y() * 15)
        .arg(geometry.x() * 15)
        .arg(geometry.height() * 15);
}

} // namespace StartPosition
