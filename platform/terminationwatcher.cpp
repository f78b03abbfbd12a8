#include "terminationwatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end is all a signal handler may touch; one watcher per process.
int signalPipe[2] = {-1, -1};
pid_t watchingProcess = 0;

void onSignal(int)
{
    // A child made with fork() (QProcess::startDetached, the desktop's opener) that has not yet
    // executed its program, on its way out of this program's job: the stop was meant for the
    // job, and this program gets it too. The child drops it, as it would miss the child a moment
    // later; executing its program gives the default action back.
    if (::getpid() != watchingProcess)
        return;
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: a second signal before the first is read has nothing more to say.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    watchingProcess = ::getpid();
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        emit terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int stop : StopSignals) {
        struct sigaction before = {};
        sigaction(stop, nullptr, &before);
        // Started under nohup, the program outlives its terminal, as that asks.
        if (stop == SIGHUP && before.sa_handler == SIG_IGN)
            continue;
        sigaction(stop, &action, nullptr);
        m_caught.append(stop);
    }
}

TerminationWatcher::~TerminationWatcher()
{
    for (const int stop : std::as_const(m_caught))
        std::signal(stop, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
