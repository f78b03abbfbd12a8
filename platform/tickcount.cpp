#include "tickcount.h"

#include <QElapsedTimer>

namespace {

struct TickClock
{
    TickClock() { elapsed.start(); }
    QElapsedTimer elapsed;
    quint32 offset = 0;
};

TickClock &tickClock()
{
    static TickClock clock;
    return clock;
}

} // namespace

quint32 GetTickCount()
{
    TickClock &clock = tickClock();
    return quint32(quint64(clock.elapsed.elapsed())) + clock.offset;
}

qint32 tickDiff(quint32 newer, quint32 older)
{
    return qint32(newer - older);
}

void setTickCountOffset(quint32 offset)
{
    TickClock &clock = tickClock();
    // Keep the current reading's distance from the new start: the count restarts at offset.
    clock.offset = offset - quint32(quint64(clock.elapsed.elapsed()));
}
