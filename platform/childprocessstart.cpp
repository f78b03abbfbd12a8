#include "childprocessstart.h"

#include "closeonexec.h"
#include "terminationwatcher.h"

#include <QProcess>

#include <csignal>
#include <functional>
#include <pthread.h>

namespace ChildProcessStart {
namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int stop : TerminationWatcher::StopSignals)
        sigaddset(&set, stop);
    return set;
}

// Runs in the vfork child: only async-signal-safe calls, the few its parent has made already.
// A stop that came while the child was being made was meant for this program's job, which the
// child is leaving (its own process group or session): ignoring it drops it, as it would miss
// the child a moment before or after. Then the default action, as executing gives a caught one.
void takeBackStopSignals()
{
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (const int stop : TerminationWatcher::StopSignals) {
        struct sigaction current = {};
        sigaction(stop, &ignored, &current);
        // One ignored (SIGHUP under nohup) stays ignored, as across exec.
        if (current.sa_handler != SIG_IGN)
            sigaction(stop, &byDefault, nullptr);
    }
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

class StopSignalsBlocked
{
public:
    StopSignalsBlocked()
    {
        const sigset_t set = stopSignals();
        pthread_sigmask(SIG_BLOCK, &set, &m_before);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked &) = delete;
    StopSignalsBlocked &operator=(const StopSignalsBlocked &) = delete;

private:
    sigset_t m_before;
};

} // namespace

void start(QProcess &process, const QString &program, const QStringList &arguments)
{
    const std::function<void()> ownModifier = process.childProcessModifier();
    process.setChildProcessModifier([ownModifier] {
        if (ownModifier)
            ownModifier();
        takeBackStopSignals();
    });
    const StopSignalsBlocked blocked;
    // Closing the descriptors in the child instead would close the one by which Qt learns that
    // the program could not be executed.
    CloseOnExec::markAll();
    process.start(program, arguments);
}

bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory)
{
    CloseOnExec::markAll();
    return QProcess::startDetached(program, arguments, workingDirectory);
}

} // namespace ChildProcessStart
