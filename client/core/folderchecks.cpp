#include "folderchecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

namespace {

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString nearestExisting(const QString &path)
{
    QString folder = cleanAbsolute(path);
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// The filesystem a path lies on, by the device number the system gives its nearest existing
// folder. Not from the mount table: where no mount covers "/" (a chroot) that has no answer.
std::optional<dev_t> deviceOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(nearestExisting(path)).constData(), &status) != 0)
        return std::nullopt;
    return status.st_dev;
}

} // namespace

namespace FolderChecks {

bool sameFilesystem(const QString &first, const QString &second)
{
    const std::optional<dev_t> a = deviceOf(first);
    return a && a == deviceOf(second);
}

bool sameFolder(const QString &first, const QString &second)
{
    return cleanAbsolute(first) == cleanAbsolute(second);
}

} // namespace FolderChecks
