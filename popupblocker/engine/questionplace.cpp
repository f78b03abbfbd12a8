#include "questionplace.h"

#include <algorithm>

namespace {

// Room for the frame a window manager puts around the client area: a title bar above and a
// border, and a gap, on every side.
constexpr int FrameTop = 32;
constexpr int FrameSide = 8;

QRect withFrame(const QRect &client)
{
    return client.adjusted(-FrameSide, -FrameTop, FrameSide, FrameSide);
}

// The nearest coordinate to `wanted` at which a span of `length` lies in [low, high).
int clamped(int wanted, int length, int low, int high)
{
    return std::max(low, std::min(wanted, high - length));
}

} // namespace

QRect questionPlace(QSize client, const QRect &screen, const QRect &pictured)
{
    QRect centred(QPoint(), client);
    centred.moveCenter(screen.center());
    if (pictured.isEmpty() || !withFrame(centred).intersects(pictured))
        return centred;
    const QRect inner = screen.adjusted(FrameSide, FrameTop, -FrameSide, -FrameSide);
    const int x = clamped(centred.x(), client.width(), inner.left(), inner.right() + 1);
    const int y = clamped(centred.y(), client.height(), inner.top(), inner.bottom() + 1);
    const QPoint places[] = {
        {x, pictured.bottom() + 1 + FrameTop},             // below
        {x, pictured.top() - FrameSide - client.height()}, // above
        {pictured.right() + 1 + FrameSide, y},             // right
        {pictured.left() - FrameSide - client.width(), y}, // left
    };
    for (const QPoint &place : places) {
        const QRect candidate(place, client);
        if (screen.contains(withFrame(candidate)) && !withFrame(candidate).intersects(pictured))
            return candidate;
    }
    return centred;
}
