#include "temporarysave.h"

#include "systemcalls.h"
#include "unfinishedsaves.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As saves have named a folder in the file's place since they were made.
const QString FolderInPlace = QStringLiteral("Filename refers to a directory");

// Why the running user may not replace the file that is there (read-only, on a read-only
// disk); empty when it may. The rename alone would need only the folder's leave.
QString notWritable(const HeldFolder::Place &target)
{
    const int fd = ::openat(target.folder, target.name.constData(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return SystemCalls::errorText(errno);
    ::close(fd);
    return {};
}

// The temporary file takes the replaced file's group, where the user may give it (else it
// keeps the user's), and its mode within newFileMode; the group first, since a change of group
// may clear the mode's set-group bit.
QString takeOver(int fd, const struct stat &made, const struct stat &replaced, mode_t newFileMode)
{
    if (made.st_gid != replaced.st_gid && ::fchown(fd, uid_t(-1), replaced.st_gid) != 0 &&
        errno != EPERM)
        return SystemCalls::errorText(errno);
    if (::fchmod(fd, KeptPath::narrowed(replaced.st_mode, newFileMode)) != 0)
        return SystemCalls::errorText(errno);
    return {};
}

// Writes every byte to the descriptor and syncs it to the disk; the reason when it cannot.
QString writeAndSync(int fd, const QByteArray &bytes)
{
    const QString writeFailure = SystemCalls::writeAll(fd, bytes);
    if (!writeFailure.isEmpty())
        return writeFailure;
    return ::fsync(fd) == 0 ? QString() : SystemCalls::errorText(errno);
}

} // namespace

namespace TemporarySave {

QString refusal(const KeptPath::Target &target)
{
    if (!target.failure.isEmpty())
        return target.failure;
    if (!target.exists)
        return {};
    if (S_ISDIR(target.status.st_mode))
        return FolderInPlace;
    if (!S_ISREG(target.status.st_mode))
        return KeptPath::notRegularFile();
    return notWritable(target.place);
}

Written write(const KeptPath::Target &target, const QByteArray &bytes, mode_t newFileMode)
{
    Written written;
    // Owner-only until its mode is set, so that no other user opens it in between.
    const int fd = UnfinishedSaves::makeTemporary(
        target.place, O_WRONLY, target.exists ? 0600 : newFileMode, written.place);
    if (fd < 0) {
        written.failure = SystemCalls::errorText(errno);
        return written;
    }
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        written.failure = SystemCalls::errorText(errno);
    written.device = made.st_dev;
    written.inode = made.st_ino;
    if (written.failure.isEmpty() && target.exists)
        written.failure = takeOver(fd, made, target.status, newFileMode);
    if (written.failure.isEmpty())
        written.failure = writeAndSync(fd, bytes);
    if (written.failure.isEmpty())
        written.file.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (::close(fd) != 0 && written.failure.isEmpty())
        written.failure = SystemCalls::errorText(errno);
    if (!written.failure.isEmpty()) {
        written.file.reset();
        ::unlinkat(written.place.folder, written.place.name.constData(), 0);
    }
    return written;
}

} // namespace TemporarySave
