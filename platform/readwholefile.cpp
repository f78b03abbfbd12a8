#include "readwholefile.h"

#include "systemcalls.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool FileRead::missing() const
{
    return error == ENOENT;
}

QString FileRead::failure() const
{
    return SystemCalls::errorText(error);
}

FileRead readWholeFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {{}, errno};
    FileRead file;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A folder opens, and its first read fails.
        if (n < 0)
            file = {{}, errno};
        if (n <= 0)
            break;
        file.bytes.append(chunk, n);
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
