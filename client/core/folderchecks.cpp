#include "folderchecks.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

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

} // namespace

namespace FolderChecks {

bool sameFilesystem(const QString &first, const QString &second)
{
    const QStorageInfo a(nearestExisting(first));
    const QStorageInfo b(nearestExisting(second));
    return a.isValid() && b.isValid() && a.device() == b.device() && a.rootPath() == b.rootPath();
}

bool sameFolder(const QString &first, const QString &second)
{
    return cleanAbsolute(first) == cleanAbsolute(second);
}

} // namespace FolderChecks
