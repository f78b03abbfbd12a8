#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

class WindowSystem;

// Waits, without holding up the event loop, until the window manager shows a window mapped
// with nothing over it and the window has painted again what was hidden of a part of itself
// (from its top-left corner): a picture of the screen taken then is a picture of that window.
// Until it paints, the screen may still show whatever was there before (a window without a
// background leaves it); what nothing hid shows the window's own paint already, so a window
// that nothing covers is pictured at once. The wait is bounded, and ends at once when the
// window has gone.
class WindowOnTopWait : public QObject
{
    Q_OBJECT

public:
    static constexpr int BoundMs = 1000;

    // Starts waiting for the window to paint `part` on top. What hides the window is noted
    // now: it is brought to the top after this.
    WindowOnTopWait(WindowSystem &windows, quint32 handle, QSize part, QObject *parent = nullptr);
    ~WindowOnTopWait() override;

signals:
    // Once: whether the window painted the part on top in time.
    void finished(bool painted);

private:
    void check();

    WindowSystem &m_windows;
    quint32 m_handle;
    QSize m_part;
    QDeadlineTimer m_deadline{BoundMs};
    QTimer m_poll;
};
