#include "heldlock.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

HeldLock::HeldLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

HeldLock::~HeldLock()
{
    const QByteArray path = QFile::encodeName(m_path);
    if (pathNamesFile(path, m_fd))
        ::unlink(path.constData());
    ::close(m_fd);
}

bool pathNamesFile(const QByteArray &path, int fd)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
