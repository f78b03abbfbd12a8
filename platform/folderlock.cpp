#include "folderlock.h"

#include "heldfolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The folder opened anew, through the held data folder where it lies in it: the lock is on an
// open file description of this lock's own.
int openFolder(const QString &folder)
{
    const HeldFolder::Place place = HeldFolder::placeOf(folder);
    return ::openat(place.folder, place.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

FolderLock::FolderLock(const QString &folder) : m_fd(openFolder(folder))
{
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

FolderLock::~FolderLock()
{
    if (m_fd < 0)
        return;
    // Released first: a child forked meanwhile holds the descriptor until it executes, and
    // with it the lock.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}
