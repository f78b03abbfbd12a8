#include "savewholefile.h"
#include "fileowner.h"
#include "systemcalls.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileSave failed(const QString &path, const QString &reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    qWarning("cannot save %s: %s", qPrintable(path), qPrintable(why));
    return {why};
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

FileSave saveWholeFile(const QString &path, const QByteArray &bytes)
{
    struct stat replaced = {};
    const bool replaces = ::stat(QFile::encodeName(path).constData(), &replaced) == 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString());
    if (replaces)
        FileOwner::keepOwner(file.handle(), replaced);
    else
        FileOwner::adoptFolderOwner(file.handle(), path);
    // The bytes go to the temporary file's descriptor, not through QSaveFile's buffer: its
    // commit() misses a failed write of what is still buffered, and would then put an empty or
    // cut file in the old one's place and call that a success. Here each failure shows, with
    // its reason.
    const QString writeFailure = writeAndSync(file.handle(), bytes);
    if (!writeFailure.isEmpty()) {
        file.cancelWriting();
        return failed(path, writeFailure);
    }
    if (!file.commit())
        return failed(path, file.errorString());
    return {};
}
