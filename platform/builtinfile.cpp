#include "builtinfile.h"

#include "makefolder.h"
#include "savewholefile.h"

#include <QFile>
#include <QFileInfo>

void copyBuiltInWhenMissing(const QString &builtIn, const QString &target)
{
    if (QFileInfo::exists(target))
        return;
    makeFolder(QFileInfo(target).absolutePath());
    QFile file(builtIn);
    if (file.open(QIODevice::ReadOnly) && saveWholeFile(target, file.readAll()).saved())
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
}
