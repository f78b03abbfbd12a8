#include "savewholefile.h"

#include "keptpath.h"
#include "systemcalls.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As saves have named a folder in the file's place since they were made.
const QString FolderInPlace = QStringLiteral("Filename refers to a directory");

// Names of temporary files tried before the folder is taken to refuse new ones.
constexpr int TemporaryNames = 100;

// A new temporary file beside `file`, named after it, open for writing with `mode`; as a system
// call, -1 with errno set when none can be made.
int makeTemporary(const QByteArray &file, mode_t mode, QByteArray &temporary)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int error = EEXIST;
    for (int i = 0; i < TemporaryNames && error == EEXIST; ++i) {
        temporary = file + '.';
        for (int n = 0; n < 6; ++n)
            temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        const int fd = ::open(temporary.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        error = errno;
    }
    errno = error;
    return -1;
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
    const KeptPath::Target target = KeptPath::resolve(path);
    if (!target.failure.isEmpty())
        return saveFailed(path, target.failure);
    if (target.exists && S_ISDIR(target.status.st_mode))
        return saveFailed(path, FolderInPlace);
    if (target.exists && !S_ISREG(target.status.st_mode))
        return saveFailed(path, KeptPath::notRegularFile());
    // Owner-only until its mode is set, so that no other user opens it in between.
    QByteArray temporary;
    const int fd = makeTemporary(target.file, target.exists ? 0600 : newFileMode, temporary);
    if (fd < 0)
        return saveFailed(path, SystemCalls::errorText(errno));
    QString failure;
    if (target.exists && ::fchmod(fd, KeptPath::narrowed(target.status.st_mode, newFileMode)) != 0)
        failure = SystemCalls::errorText(errno);
    if (failure.isEmpty())
        failure = writeAndSync(fd, bytes);
    if (::close(fd) != 0 && failure.isEmpty())
        failure = SystemCalls::errorText(errno);
    // The name is replaced, never followed: a link put there meanwhile goes, its target stays.
    if (failure.isEmpty() && ::rename(temporary.constData(), target.file.constData()) != 0)
        failure = SystemCalls::errorText(errno);
    if (failure.isEmpty())
        return {};
    ::unlink(temporary.constData());
    return saveFailed(path, failure);
}

FileSave saveFailed(const QString &path, const QString &reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    qWarning("cannot save %s: %s", qPrintable(path), qPrintable(why));
    return {why};
}
