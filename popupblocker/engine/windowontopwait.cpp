/*
 * Polls the window system on a timer and reports once whether the window stood uncovered, with its
 * hidden part repainted, before the deadline.
 */
#include "windowontopwait.h"

#include "windowsystem.h"

namespace {

constexpr int PollMs = 20;

} // namespace

WindowOnTopWait::WindowOnTopWait(WindowSystem &windows, quint32 handle, QSize part, QObject *parent)
    : QObject(parent), m_windows(windows), m_handle(handle), m_part(part)
{
    // check() asks about painting since this watch, so it starts before the first poll.
    m_windows.watchPainting(m_handle);
    connect(&m_poll, &QTimer::timeout, this, &WindowOnTopWait::check);
    m_poll.start(PollMs);
}

WindowOnTopWait::~WindowOnTopWait()
{
    m_windows.endPaintWatch(m_handle);
}

void WindowOnTopWait::check()
{
    // Tested first: a paint found only after the deadline counts as too late.
    if (m_deadline.hasExpired() || !m_windows.windowExists(m_handle)) {
        m_poll.stop();
        emit finished(false);
    } else if (!m_windows.shownOnTop(m_handle)) {
        // Still below, or covered again: what hides it now is stale once it is on top.
        m_windows.watchPainting(m_handle);
    } else if (m_windows.paintedSinceWatch(m_handle, QRect(QPoint(), m_part))) {
        m_poll.stop();
        emit finished(true);
    }
}
