#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

class WindowSystem;

// Waits, without holding up the event loop, until the window manager shows a window mapped
// with nothing over it: a picture of the screen taken then is a picture of that window. The
// wait is bounded, and ends at once when the window has gone.
class WindowOnTopWait : public QObject
{
    Q_OBJECT

public:
    static constexpr int BoundMs = 1000;

    // Starts waiting.
    WindowOnTopWait(WindowSystem &windows, quint32 handle, QObject *parent = nullptr);

signals:
    // Once: whether the window came on top in time.
    void finished(bool onTop);

private:
    void check();

    WindowSystem &m_windows;
    quint32 m_handle;
    QDeadlineTimer m_deadline{BoundMs};
    QTimer m_poll;
};
