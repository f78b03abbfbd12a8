/*
 * Reads whole files through one descriptor, so that the bytes and the device and inode reported
 * with them belong to the same file even if the name is replaced meanwhile.
 */
#include "readwholefile.h"

#include "keptpath.h"
#include "systemcalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString FileRead::failure() const
{
    return isMissing ? SystemCalls::errorText(ENOENT) : reason;
}

namespace {

FileRead readKeepingOpen(const QString &path, OpenFile *keptOpen)
{
    const KeptPath::Opened opened = KeptPath::open(path, O_RDONLY);
    // Duplicated because readOpenFile closes the original. The copy shares its file offset, so it
    // is not at the start after the read. A failed open or duplication leaves keptOpen empty.
    if (keptOpen)
        keptOpen->reset(opened.fd < 0 ? -1 : ::fcntl(opened.fd, F_DUPFD_CLOEXEC, 0));
    if (opened.fd < 0)
        return {{}, opened.missing, opened.missing ? QString() : opened.failure};
    return readOpenFile(opened.fd);
}

} // namespace

FileRead readWholeFile(const QString &path)
{
    return readKeepingOpen(path, nullptr);
}

FileRead readWholeFile(const QString &path, OpenFile &keptOpen)
{
    return readKeepingOpen(path, &keptOpen);
}

// Takes over fd and closes it whether or not the read succeeds; the caller must not use it
// afterwards.
FileRead readOpenFile(int fd)
{
    FileRead file;
    struct stat status = {};
    if (::fstat(fd, &status) == 0) {
        file.device = status.st_dev;
        file.inode = status.st_ino;
        file.reason = SystemCalls::readAll(fd, file.bytes);
    } else {
        file.reason = SystemCalls::errorText(errno);
    }
    ::close(fd);
    return file;
}

FileRead readKeptFile(const QString &path)
{
    FileRead file = readWholeFile(path);
    if (file.unreadable())
        tellUnreadable(path, file.failure());
    return file;
}

void tellUnreadable(const QString &path, const QString &reason)
{
    qWarning("cannot read %s: %s", qPrintable(path), qPrintable(reason));
}
