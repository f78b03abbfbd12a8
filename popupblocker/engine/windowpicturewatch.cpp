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
    } else if (shownAsPainted()) {
        // A paint the server reported is looked at at once; what a program shows without the
        // server seeing a paint (a page drawn past it) is found by looking now and then.
        const bool painted = m_windows.paintedSinceAsked(m_handle, m_part);
        if (painted || m_nextLook.hasExpired()) {
            m_nextLook.setRemainingTime(m_sinceFirst.hasExpired(FirstLooksMs) ? LaterLookMs
                                                                              : FirstLookMs);
            emit mayHaveChanged();
        }
    }
}

void WindowPictureWatch::tellFirst(bool painted)
{
    m_firstTold = true;
    m_sinceFirst.start();
    m_nextLook.setRemainingTime(FirstLookMs);
    // What the window painted until now is in the first picture.
    if (painted)
        m_windows.paintedSinceAsked(m_handle, m_part);
    m_poll.setInterval(LaterPollMs);
    emit firstShown(painted);
}

bool WindowPictureWatch::shownAsPainted()
{
    if (!m_windows.partShownOnTop(m_handle, m_part)) {
        // Still below, or covered again: what hides it now is stale once it is on top.
        m_windows.watchPainting(m_handle);
        return false;
    }
    return m_windows.paintedSinceWatch(m_handle, m_part);
}
