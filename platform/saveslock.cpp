#include "saveslock.h"

#include "heldfolder.h"
#include "heldlock.h"
#include "terminationwatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char LockName[] = "/.saves.lock";
constexpr int PollMs = 20;

// A wait of this process for a saves lock is under way (on the windows' thread, handling their
// events).
bool waiting = false;

// The folder's lock file, made when missing (or in place of another user's), through the held
// data folder where it lies in it; -1 when there is none of the user's own.
int openLockFile(const QString &folder)
{
    const QString path = folder + QLatin1String(LockName);
    const HeldFolder::Place place = HeldFolder::placeOf(path);
    int fd = -1;
    struct stat found = {};
    if (::fstatat(place.folder, place.name.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
        found.st_uid != ::geteuid())
        fd = replaceOthersLockFile(place, path, found);
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (fd < 0)
        fd = ::openat(place.folder, place.name.constData(), O_RDWR | O_CREAT | Flags, LockFileMode);
    if (fd < 0 && errno == EACCES) // the user's, made read-only: narrowed below
        fd = ::openat(place.folder, place.name.constData(), O_RDONLY | Flags);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        !keepToOwner(fd, status)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool lockNow(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Whether a wait here is on the thread of a program's windows, which must go on answering.
bool onWindowsThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication") && QThread::currentThread() == app->thread();
}

// Lets the time go by: on the windows' thread handling their events, else asleep.
void pause(bool handlingEvents)
{
    if (!handlingEvents) {
        QThread::msleep(PollMs);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(PollMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeSocketNotifiers);
}

} // namespace

SavesLock::SavesLock(const QString &folder, Wait wait) : m_fd(openLockFile(folder))
{
    if (m_fd < 0 || lockNow(m_fd))
        return;
    if (wait == Wait::Bounded && !waiting && waitForLock(folder))
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool SavesLock::waitForLock(const QString &folder)
{
    const bool handlingEvents = onWindowsThread();
    waiting = handlingEvents;
    const QDeadlineTimer deadline(WaitMs);
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    bool locked = false;
    while (!locked && !TerminationWatcher::stopRequested() && !deadline.hasExpired()) {
        if (!told && waited.elapsed() >= ToldAfterMs) {
            qWarning("waiting for another process of yours, which is saving in %s (it holds "
                     "%s%s)",
                     qPrintable(folder), qPrintable(folder), LockName);
            told = true;
        }
        pause(handlingEvents);
        locked = lockNow(m_fd);
    }
    waiting = false;
    return locked;
}

SavesLock::~SavesLock()
{
    if (m_fd < 0)
        return;
    // Released first: a child forked meanwhile holds the descriptor until it executes, and
    // with it the lock.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}
