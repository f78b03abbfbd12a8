/*
 * Leaves an existing target alone and hands the built-in file's whole content to saveWholeFile.
 */
#include "builtinfile.h"

#include "savewholefile.h"

#include <QFile>

void copyBuiltInWhenMissing(const QString &builtIn, const QString &target)
{
    if (QFile::exists(target))
        return;
    QFile file(builtIn);
    if (file.open(QIODevice::ReadOnly))
        saveWholeFile(target, file.readAll());
}
