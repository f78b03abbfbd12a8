#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>

class WindowSystem;

// Tells, without holding up the event loop, when a picture of the screen shows a part of a
// window (from its top-left corner) as the window painted it: the window manager shows the
// window mapped with nothing over that part, and the window has painted again what was hidden
// of the part. Until it paints, the screen may still show whatever was there before (a window
// without a background leaves it); what nothing hid shows the window's own paint already, so a
// part that nothing covers is shown at once. The first wait is bounded. After it, for as long
// as this lives, the picture is told to be taken again whenever the screen may show the part
// otherwise: at once after each paint the server reports there, and every so often besides
// while the part is shown, since a program may change what the screen shows without the server
// seeing a paint. A browser maps its window with an empty frame and paints the page a moment
// later, the later the busier the machine. Nothing more is told once the window has gone.
class WindowPictureWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int BoundMs = 1000;
    // While the question is new, a browser is still drawing its page: the part is looked at
    // this often. After FirstLooksMs, once a second.
    static constexpr int FirstLookMs = 250;
    static constexpr int FirstLooksMs = 5000;
    static constexpr int LaterLookMs = 1000;

    // Starts waiting for the window to show `part` on top. What hides the window is noted
    // now: it is brought to the top after this.
    WindowPictureWatch(WindowSystem &windows, quint32 handle, QSize part,
                       QObject *parent = nullptr);
    ~WindowPictureWatch() override;

signals:
    // Once: whether the screen showed the part as the window painted it in time.
    void firstShown(bool painted);
    // After that: the screen shows the part as the window painted it, and it may differ from
    // the picture last taken. A picture taken now that equals the last one tells nothing new.
    void mayHaveChanged();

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
    QElapsedTimer m_sinceFirst; // from the first picture on
    QDeadlineTimer m_nextLook;  // a look without a reported paint
};
