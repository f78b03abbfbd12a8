#include "servedfile.h"

#include "heldfolder.h"
#include "keptpath.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ServedFile {

namespace {

QString realPathOf(int descriptor)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    return QFile::decodeName(target.left(length));
}

// The page of shared files, opened as the kept file it is: through the held data folder,
// wherever that is now, and never through a link another user put in its place.
int openPage(const QString &pagePath)
{
    return pagePath.isEmpty() ? -1 : KeptPath::open(pagePath, O_RDONLY).fd;
}

// A shared file, through the held data folder where it lies in it, as the page is: a folder
// renamed or exchanged after the start changes nothing. Non-blocking, so that a pipe does not
// hold the open.
int openShared(const QString &path)
{
    const HeldFolder::Place place = HeldFolder::placeOf(path);
    return ::openat(place.folder, place.name.constData(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Whether the file open is the page of shared files.
bool isPage(const struct stat &opened, const QString &pagePath)
{
    const int page = openPage(pagePath);
    if (page < 0)
        return false;
    struct stat status = {};
    const bool same = ::fstat(page, &status) == 0 && status.st_dev == opened.st_dev &&
                      status.st_ino == opened.st_ino;
    ::close(page);
    return same;
}

} // namespace

bool isInside(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString prefix =
            folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList canonicalFolders(const QString &sharedDirectories)
{
    QStringList folders;
    for (const QString &folder : sharedDirectories.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString canonical = QFileInfo(HeldFolder::reachablePath(folder)).canonicalFilePath();
        if (!canonical.isEmpty())
            folders.append(canonical);
    }
    return folders;
}

std::unique_ptr<QFile> open(const QString &path, const QStringList &canonicalFolders,
                            const QString &pagePath)
{
    // The page asked for by its own path is opened as the page.
    const bool page = path == pagePath && !pagePath.isEmpty();
    const int descriptor = page ? openPage(pagePath) : openShared(path);
    if (descriptor < 0)
        return nullptr;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !(page || isInside(realPathOf(descriptor), canonicalFolders) || isPage(status, pagePath))) {
        ::close(descriptor);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return nullptr;
    }
    return file;
}

} // namespace ServedFile
