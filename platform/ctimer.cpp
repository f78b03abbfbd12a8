#include "ctimer.h"

#include "timescale.h"

#include <QPointer>
#include <QTimerEvent>

QString cTimer::noTimersText()
{
    return QStringLiteral("No timers available");
}

cTimer::cTimer(QObject *parent) : QObject(parent) {}

cTimer::~cTimer()
{
    stop();
}

bool cTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return true;
    m_enabled = enabled;
    if (m_interval == 0)
        return true;
    if (enabled)
        return start();
    stop();
    return true;
}

bool cTimer::setInterval(qint32 interval)
{
    if (interval == m_interval)
        return true;
    m_interval = interval;
    stop();
    if (interval != 0 && m_enabled)
        return start();
    return true;
}

bool cTimer::start()
{
    stop();
    // A negative period cannot run; it counts as no timer to be had.
    const int id =
        m_interval > 0
            ? startTimer(int(qMin<qint64>(TimeScale::ms(m_interval), INT_MAX)), Qt::PreciseTimer)
            : 0;
    if (id == 0) {
        qWarning("%s (0x%08X)", qPrintable(noTimersText()), NoTimersError);
        return false;
    }
    m_timerId = id;
    return true;
}

void cTimer::stop()
{
    if (m_timerId == 0)
        return;
    killTimer(m_timerId);
    m_timerId = 0;
}

void cTimer::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id != m_timerId) {
        // A system timer that nobody owns any more is not left running.
        killTimer(id);
        return;
    }
    if (m_inTick)
        return;

    QPointer<cTimer> self(this);
    m_inTick = true;
    bool failed = false;
    try {
        emit Tick();
    } catch (...) {
        failed = true;
    }
    if (!self)
        return;
    m_inTick = false;
    // The handler may have restarted the timer with a new id; only the failing run stops.
    if (failed && m_timerId == id)
        stop();
}
