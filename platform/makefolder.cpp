/*
 * Makes a folder from the deepest name upwards: the wanted one is tried first, and only when a
 * folder above it proves missing does the recursion climb, each level trying its own name again on
 * the way back.
 */
#include "makefolder.h"

#include "heldfolder.h"
#include "systemcalls.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// 0 when the folder is there (made now, or by another start meanwhile), else the error number.
int makeAt(const HeldFolder::Place &folder)
{
    int error = ::mkdirat(folder.folder, folder.name.constData(), 0777) != 0 ? errno : 0;
    const QByteArray parentName = folder.folderPart();
    // For a/b/c with only a there, c fails with ENOENT, b is made, then c is tried again. An empty
    // or root parent ends the climb.
    if (error == ENOENT && !parentName.isEmpty() && parentName != "/") {
        const HeldFolder::Place parent = {folder.folder, parentName.chopped(1)};
        if (const int above = makeAt(parent); above != 0)
            return above;
        error = ::mkdirat(folder.folder, folder.name.constData(), 0777) != 0 ? errno : 0;
    }
    if (error == EEXIST) {
        struct stat status = {};
        // Flags of 0 follow a link, so one that leads to a folder passes.
        error = ::fstatat(folder.folder, folder.name.constData(), &status, 0) == 0 &&
                        S_ISDIR(status.st_mode)
                    ? 0
                    : ENOTDIR;
    }
    return error;
}

} // namespace

std::optional<QString> makeFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (const int error = makeAt(HeldFolder::placeOf(folder)); error != 0)
        return SystemCalls::errorText(error);
    return std::nullopt;
}
