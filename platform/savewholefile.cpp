#include "savewholefile.h"

#include "keptpath.h"
#include "systemcalls.h"
#include "unfinishedsaves.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As saves have named a folder in the file's place since they were made.
const QString FolderInPlace = QStringLiteral("Filename refers to a directory");

// Names of temporary files tried before the folder is taken to refuse new ones.
constexpr int TemporaryNames = 100;

// A new temporary file beside the target, open for writing with `mode`; as a system call, -1
// with errno set when none can be made.
int makeTemporary(const HeldFolder::Place &target, mode_t mode, HeldFolder::Place &temporary)
{
    int error = EEXIST;
    for (int i = 0; i < TemporaryNames && error == EEXIST; ++i) {
        temporary = target.beside(UnfinishedSaves::temporaryName(target.fileName()));
        const int fd = ::openat(temporary.folder, temporary.name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        error = errno;
    }
    errno = error;
    return -1;
}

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
QString takeOver(int fd, const struct stat &replaced, mode_t newFileMode)
{
    struct stat made = {};
    if (::fstat(fd, &made) == 0 && made.st_gid != replaced.st_gid &&
        ::fchown(fd, uid_t(-1), replaced.st_gid) != 0 && errno != EPERM)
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

FileSave saveWholeFile(const QString &path, const QByteArray &bytes, mode_t newFileMode)
{
    return saveWholeFile(HeldFolder::placeOf(path), path, bytes, newFileMode);
}

FileSave saveWholeFile(const HeldFolder::Place &place, const QString &path, const QByteArray &bytes,
                       mode_t newFileMode)
{
    const KeptPath::Target target = KeptPath::resolve(place);
    if (!target.failure.isEmpty())
        return saveFailed(path, target.failure);
    if (target.exists && S_ISDIR(target.status.st_mode))
        return saveFailed(path, FolderInPlace);
    if (target.exists && !S_ISREG(target.status.st_mode))
        return saveFailed(path, KeptPath::notRegularFile());
    if (target.exists) {
        if (const QString refused = notWritable(target.place); !refused.isEmpty())
            return saveFailed(path, refused);
    }
    // Owner-only until its mode is set, so that no other user opens it in between.
    HeldFolder::Place temporary;
    const int fd = makeTemporary(target.place, target.exists ? 0600 : newFileMode, temporary);
    if (fd < 0)
        return saveFailed(path, SystemCalls::errorText(errno));
    QString failure = target.exists ? takeOver(fd, target.status, newFileMode) : QString();
    if (failure.isEmpty())
        failure = writeAndSync(fd, bytes);
    if (::close(fd) != 0 && failure.isEmpty())
        failure = SystemCalls::errorText(errno);
    // The name is replaced, never followed: a link put there meanwhile goes, its target stays.
    if (failure.isEmpty() && ::renameat(temporary.folder, temporary.name.constData(),
                                        target.place.folder, target.place.name.constData()) != 0)
        failure = SystemCalls::errorText(errno);
    if (failure.isEmpty())
        return {};
    ::unlinkat(temporary.folder, temporary.name.constData(), 0);
    return saveFailed(path, failure);
}

FileSave saveFailed(const QString &path, const QString &reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    qWarning("cannot save %s: %s", qPrintable(path), qPrintable(why));
    return {why};
}
