#include "heldlock.h"

#include <sys/stat.h>
#include <unistd.h>

HeldLock::HeldLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

HeldLock::~HeldLock()
{
    const HeldFolder::Place place = HeldFolder::placeOf(m_path);
    if (placeNamesFile(place, m_fd))
        ::unlinkat(place.folder, place.name.constData(), 0);
    ::close(m_fd);
}

bool placeNamesFile(const HeldFolder::Place &place, int fd)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 &&
           ::fstatat(place.folder, place.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool keepToOwner(int fd, const struct stat &status)
{
    return (status.st_mode & 07777) == LockFileMode || ::fchmod(fd, LockFileMode) == 0;
}
