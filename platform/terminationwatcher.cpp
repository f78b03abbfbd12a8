#include "terminationwatcher.h"

#include <QList>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end is all a signal handler may touch.
int signalPipe[2] = {-1, -1};
pid_t watchingProcess = 0;
volatile std::sig_atomic_t stopped = 0;

void onSignal(int)
{
    // A child made with fork() (QProcess::startDetached, the desktop's opener) that has not yet
    // executed its program, on its way out of this program's job: the stop was meant for the
    // job, and this program gets it too. The child drops it, as it would miss the child a moment
    // later; executing its program gives the default action back.
    if (::getpid() != watchingProcess)
        return;
    const int savedErrno = errno;
    stopped = 1;
    const char byte = 1;
    // Non-blocking: a second signal before the first is read has nothing more to say.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

// What the live watchers share: the pipe, its notifier and the signals caught.
struct Catching
{
    QList<QPointer<TerminationWatcher>> watchers;
    QSocketNotifier *notifier = nullptr;
    QList<int> caught;
};

Catching &catching()
{
    static Catching shared;
    return shared;
}

void tellWatchers()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    // A watcher may go while another is told.
    const QList<QPointer<TerminationWatcher>> watchers = catching().watchers;
    for (const QPointer<TerminationWatcher> &watcher : watchers) {
        if (watcher)
            emit watcher->terminationRequested();
    }
}

bool startCatching()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    watchingProcess = ::getpid();
    Catching &shared = catching();
    shared.notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(shared.notifier, &QSocketNotifier::activated, &tellWatchers);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int stop : TerminationWatcher::StopSignals) {
        struct sigaction before = {};
        sigaction(stop, nullptr, &before);
        // Started under nohup, the program outlives its terminal, as that asks.
        if (stop == SIGHUP && before.sa_handler == SIG_IGN)
            continue;
        sigaction(stop, &action, nullptr);
        shared.caught.append(stop);
    }
    return true;
}

void stopCatching()
{
    Catching &shared = catching();
    for (const int stop : std::as_const(shared.caught))
        std::signal(stop, SIG_DFL);
    shared.caught.clear();
    delete shared.notifier;
    shared.notifier = nullptr;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent) : QObject(parent)
{
    Catching &shared = catching();
    if (shared.watchers.isEmpty() && !startCatching())
        return;
    shared.watchers.append(this);
}

TerminationWatcher::~TerminationWatcher()
{
    Catching &shared = catching();
    if (shared.watchers.removeAll(this) > 0 && shared.watchers.isEmpty())
        stopCatching();
}

bool TerminationWatcher::stopRequested()
{
    return stopped != 0;
}
