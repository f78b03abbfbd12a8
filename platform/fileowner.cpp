/*
 * Sets owner, group and mode through an open descriptor, so the change reaches that very file even
 * if its path is renamed meanwhile.
 */
#include "fileowner.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace FileOwner {

void adoptFolderOwner(int fd, const QString &path)
{
    struct stat made = {};
    struct stat folder = {};
    if (::fstat(fd, &made) != 0 || made.st_uid != ::geteuid())
        return;
    const QByteArray folderPath = QFile::encodeName(QFileInfo(path).absolutePath());
    // stat follows a link, so the owner compared is that of the folder reached.
    if (::stat(folderPath.constData(), &folder) != 0 || folder.st_uid == ::geteuid())
        return;
    [[maybe_unused]] const int given = ::fchown(fd, folder.st_uid, folder.st_gid);
}

// The mask drops the file type from st_mode: 0100644 is applied as 0644.
void keepOwner(int fd, const struct stat &replaced)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return;
    if (now.st_uid != replaced.st_uid || now.st_gid != replaced.st_gid) [[maybe_unused]]
        const int given = ::fchown(fd, replaced.st_uid, replaced.st_gid);
    // After the owner: a change of owner may clear the set-id bits of the mode.
    [[maybe_unused]] const int moded = ::fchmod(fd, replaced.st_mode & 07777);
}

} // namespace FileOwner
