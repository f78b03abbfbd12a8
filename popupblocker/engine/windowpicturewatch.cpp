#include "windowpicturewatch.h"

#include "windowsystem.h"

namespace {

constexpr int FirstPollMs = 20;
// Slower while the question stays open: each look asks the server where the windows stand.
constexpr int LaterPollMs = 100;

} // namespace

WindowPictureWatch::WindowPictureWatch(WindowSystem &windows, quint32 handle, QSize part,
                                       QObject *parent)
    : QObject(parent), m_windows(windows), m_handle(handle), m_part(QPoint(), part)
{
    m_windows.watchPainting(m_handle);
    connect(&m_poll, &QTimer::timeout, this, &WindowPictureWatch::check);
    m_poll.start(FirstPollMs);
}

WindowPictureWatch::~WindowPictureWatch()
{
    m_windows.endPaintWatch(m_handle);
}

void WindowPictureWatch::check()
{
    if (!m_windows.windowExists(m_handle)) {
        m_poll.stop();
        if (!m_firstTold)
            tellFirst(false);
    } else if (!m_firstTold) {
        if (shownAsPainted())
            tellFirst(true);
        else if (m_deadline.hasExpired())
            tellFirst(false);
    } else if (shownAsPainted() && m_windows.paintedSinceAsked(m_handle, m_part)) {
        emit repainted();
    }
}

void WindowPictureWatch::tellFirst(bool painted)
{
    m_firstTold = true;
    // What the window painted until now is in the first picture.
    if (painted)
        m_windows.paintedSinceAsked(m_handle, m_part);
    m_poll.setInterval(LaterPollMs);
    emit firstShown(painted);
}

bool WindowPictureWatch::shownAsPainted()
{
    if (!m_windows.shownOnTop(m_handle)) {
        // Still below, or covered again: what hides it now is stale once it is on top.
        m_windows.watchPainting(m_handle);
        return false;
    }
    return m_windows.paintedSinceWatch(m_handle, m_part);
}
