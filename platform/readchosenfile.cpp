#include "readchosenfile.h"

#include "keptpath.h"
#include "systemcalls.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRead readChosenFile(const QString &path)
{
    // Non-blocking: an open of a FIFO waits for a writer otherwise. What was opened is looked
    // at before a byte is read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return {{}, error == ENOENT, error == ENOENT ? QString() : SystemCalls::errorText(error)};
    }
    FileRead file;
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0)
        file.reason = SystemCalls::errorText(errno);
    else if (!S_ISREG(opened.st_mode))
        file.reason = KeptPath::notRegularFile();
    else
        file.reason = SystemCalls::readAll(fd, file.bytes);
    ::close(fd);
    return file;
}
