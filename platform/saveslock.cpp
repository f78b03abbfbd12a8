#include "saveslock.h"

#include "heldfolder.h"
#include "heldlock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char LockName[] = "/.saves.lock";
constexpr int PollMs = 5;

// The folder's lock file, made when missing, through the held data folder where it lies in it;
// -1 when there is none of the user's own.
int openLockFile(const QString &folder)
{
    const HeldFolder::Place place = HeldFolder::placeOf(folder + QLatin1String(LockName));
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::openat(place.folder, place.name.constData(), O_RDWR | O_CREAT | Flags, LockFileMode);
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

} // namespace

SavesLock::SavesLock(const QString &folder) : m_fd(openLockFile(folder))
{
    if (m_fd < 0)
        return;
    const QDeadlineTimer deadline(WaitMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        QThread::msleep(PollMs);
    }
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
