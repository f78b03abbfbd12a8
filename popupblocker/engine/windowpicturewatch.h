#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QRect>
#include <QTimer>

class WindowSystem;

// Tells, without holding up the event loop, when a picture of the screen shows a part of a
// window (from its top-left corner) as the window painted it: the window manager shows the
// window mapped with nothing over it, and the window has painted again what was hidden of the
// part. Until it paints, the screen may still show whatever was there before (a window without
// a background leaves it); what nothing hid shows the window's own paint already, so a window
// that nothing covers is shown at once. The first wait is bounded. After it, for as long as
// this lives, each later paint in the part is told once the screen shows it: a browser maps its
// window with an empty frame and paints the page a moment later, the later the busier the
// machine. Nothing more is told once the window has gone.
class WindowPictureWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int BoundMs = 1000;

    // Starts waiting for the window to show `part` on top. What hides the window is noted
    // now: it is brought to the top after this.
    WindowPictureWatch(WindowSystem &windows, quint32 handle, QSize part,
                       QObject *parent = nullptr);
    ~WindowPictureWatch() override;

signals:
    // Once: whether the screen showed the part as the window painted it in time.
    void firstShown(bool painted);
    // After that: the window has painted in the part again, and the screen shows it.
    void repainted();

private:
    void check();
    void tellFirst(bool painted);
    // Whether the screen shows the part as the window painted it; else notes what hides it.
    bool shownAsPainted();

    WindowSystem &m_windows;
    quint32 m_handle;
    QRect m_part;
    bool m_firstTold = false;
    QDeadlineTimer m_deadline{BoundMs};
    QTimer m_poll;
};
