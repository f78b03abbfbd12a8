#include "windowontopwait.h"

#include "windowsystem.h"

namespace {

constexpr int PollMs = 20;

} // namespace

WindowOnTopWait::WindowOnTopWait(WindowSystem &windows, quint32 handle, QObject *parent)
    : QObject(parent), m_windows(windows), m_handle(handle)
{
    connect(&m_poll, &QTimer::timeout, this, &WindowOnTopWait::check);
    m_poll.start(PollMs);
}

void WindowOnTopWait::check()
{
    const bool onTop = m_windows.shownOnTop(m_handle);
    if (!onTop && !m_deadline.hasExpired() && m_windows.windowExists(m_handle))
        return;
    m_poll.stop();
    emit finished(onTop);
}
