#pragma once

#include <QObject>

// A periodic timer that raises Tick every Interval milliseconds while Enabled is on.
//
// - Setting Enabled or Interval to the value it has does nothing; a new Interval restarts
//   the period; Interval 0 stops the timer while Enabled stays on.
// - A tick that falls due while this timer's Tick handler still runs (it let events run,
//   for instance through a nested event loop) is dropped, never queued.
// - A handler that throws stops this timer only: it ticks again after Enabled is set off
//   and on, or Interval changes. The exception goes no further.
// - When no system timer can be had, the setter returns false and reports "No timers
//   available" (NoTimersError); Enabled and Interval keep the new value with TimerID 0.
// - The period runs through TimeScale, so tests can shorten every timer at once.
//
// Owners that may drop a timer from inside its own Tick use deleteLater().
class cTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 NoTimersError = 0x80047925;
    static QString noTimersText();

    explicit cTimer(QObject *parent = nullptr);
    ~cTimer() override;

    bool Enabled() const { return m_enabled; }
    bool setEnabled(bool enabled);

    qint32 Interval() const { return m_interval; }
    bool setInterval(qint32 interval);

    // The id of the running system timer, 0 while stopped.
    int TimerID() const { return m_timerId; }

signals:
    void Tick();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool start();
    void stop();

    bool m_enabled = false;
    qint32 m_interval = 0;
    int m_timerId = 0;
    bool m_inTick = false;
};
