#include "heldlock.h"

#include "systemcalls.h"
#include "unfinishedsaves.h"
#include "username.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

namespace {

// What stands at a name, in the words of the line that names it.
QString kindOf(const struct stat &status)
{
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("a file");
    case S_IFLNK:
        return QStringLiteral("a link");
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    default:
        return QStringLiteral("a special file");
    }
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes away what was replaced, now at the temporary name; a folder with something in it
// stays there, under that name, which the line names.
QString takeAway(const HeldFolder::Place &replaced, const struct stat &found)
{
    const int flags = S_ISDIR(found.st_mode) ? AT_REMOVEDIR : 0;
    if (::unlinkat(replaced.folder, replaced.name.constData(), flags) == 0)
        return {};
    return QStringLiteral(" (kept as %1: %2)")
        .arg(QFile::decodeName(replaced.name), SystemCalls::errorText(errno));
}

// The new file takes the name in one step: the name was exchanged, and what was there comes
// back where the new file was. On a filesystem that cannot exchange, a file that is not a folder
// is replaced as it was looked at.
bool exchanged(const HeldFolder::Place &made, const HeldFolder::Place &lock,
               const struct stat &found)
{
    if (::renameat2(made.folder, made.name.constData(), lock.folder, lock.name.constData(),
                    RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat there = {};
    if (::fstatat(lock.folder, lock.name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!sameFile(there, found)) {
        errno = EAGAIN;
        return false;
    }
    return ::renameat(made.folder, made.name.constData(), lock.folder, lock.name.constData()) == 0;
}

} // namespace

int replaceOthersLockFile(const HeldFolder::Place &lock, const QString &path,
                          const struct stat &found)
{
    HeldFolder::Place made;
    const int fd = UnfinishedSaves::makeTemporary(lock, O_RDWR | O_NONBLOCK, LockFileMode, made);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !keepToOwner(fd, status) || !exchanged(made, lock, found)) {
        const int error = errno;
        ::unlinkat(made.folder, made.name.constData(), 0);
        ::close(fd);
        errno = error;
        return -1;
    }
    struct stat displaced = {};
    const bool wasExchanged =
        ::fstatat(made.folder, made.name.constData(), &displaced, AT_SYMLINK_NOFOLLOW) == 0;
    if (wasExchanged && !sameFile(displaced, found)) {
        // Another start replaced it first: its file goes back, and this one goes.
        ::renameat2(made.folder, made.name.constData(), lock.folder, lock.name.constData(),
                    RENAME_EXCHANGE);
        ::unlinkat(made.folder, made.name.constData(), 0);
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    const QString kept = wasExchanged ? takeAway(made, found) : QString();
    qWarning("%s was %s of user %s, not your lock file: replaced by your own%s", qPrintable(path),
             qPrintable(kindOf(found)), qPrintable(userName(found.st_uid)), qPrintable(kept));
    return fd;
}
