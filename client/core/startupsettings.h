#pragma once

#include <QRect>
#include <QString>

#include <array>
#include <optional>

// The window settings that start-up reads: where the window goes, which graph lines it draws
// and which screen it opens on. Plain values, so that they are checked without a window.
namespace StartupSettings {

struct StartPlace
{
    enum class State
    {
        Normal,
        Minimised,
        Maximised
    };
    State state = State::Normal;
    // Left, top, width and height in twips; unset keeps the window's designed place.
    std::optional<QRect> twips;
};

// "min", "max", or "width;top;left;height" in twips as the settings write stores it. Fewer
// than four numbers leave the place unset.
StartPlace parseStartPosition(const QString &text);
// The window's normal place (pixels) as the settings write stores it.
QString startPositionText(const QRect &pixels);

// A window place (in pixels) moved and, if need be, shrunk so that it lies wholly on the
// available screen area: a place saved on a screen that is gone would leave it unreachable.
QRect ontoScreen(const QRect &place, const QRect &available);

// The graph's eight parts (seven lines and the grid): a part is off only when it reads as
// false ("0", "False"); missing or unreadable parts are on.
constexpr int GraphParts = 8;
std::array<bool, GraphParts> parseGraphEnables(const QString &text);
// The graph menu item that each part's line has.
constexpr std::array<int, GraphParts> GraphMenuIndexes = {0, 1, 2, 4, 5, 6, 8, 10};

// The saved screen (0 hosts ... 5 statistics); anything else opens the hosts screen.
int lastScreen(int stored);

} // namespace StartupSettings
