#include "makefolder.h"

#include "systemcalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

// 0 when the folder was made, else the error number.
int makeOne(const QString &folder)
{
    return ::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 ? errno : 0;
}

} // namespace

std::optional<QString> makeFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    int error = makeOne(folder);
    const QString parent = QFileInfo(folder).path();
    if (error == ENOENT && parent != folder) {
        if (const std::optional<QString> above = makeFolder(parent))
            return above;
        error = makeOne(folder);
    }
    // Another start may have made it meanwhile.
    if (error == EEXIST)
        error = QFileInfo(folder).isDir() ? 0 : ENOTDIR;
    if (error != 0)
        return SystemCalls::errorText(error);
    return std::nullopt;
}
