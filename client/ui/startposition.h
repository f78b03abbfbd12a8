#pragma once

#include <QRect>
#include <QString>

#include <optional>

// The saved place of the main window (StartPosition): "min", "max", or the normal
// geometry as width;top;left;height in twips.
namespace StartPosition {

struct Placement
{
    enum Kind
    {
        Normal,
        Minimised,
        Maximised
    };
    Kind kind = Normal;
    QRect geometry; // pixels; set for Normal
};

// Nothing for a text that is none of the three forms (fewer than four whole numbers).
std::optional<Placement> parse(const QString &text);
// The normal geometry (pixels) as the settings keep it.
QString text(const QRect &geometry);

} // namespace StartPosition
