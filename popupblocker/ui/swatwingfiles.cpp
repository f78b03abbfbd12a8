#include "swatwingfiles.h"

#include "savewholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void copyWhenMissing(const QString &resource, const QString &target)
{
    if (QFileInfo::exists(target))
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile builtIn(resource);
    if (!builtIn.open(QIODevice::ReadOnly))
        return;
    // Whole or not at all: a copy cut short would be taken for the user's own file for good.
    // A failed one is told by the save and made again at the next start.
    if (saveWholeFile(target, builtIn.readAll()).saved())
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
}

} // namespace

namespace SwatwingFiles {

QString helpFile(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/help/intro.html");
}

void writeMissing(const QString &dataFolder)
{
    copyWhenMissing(QStringLiteral(":/swatwing/THUNDER.WAV"),
                    dataFolder + QStringLiteral("/SOUNDS/THUNDER.WAV"));
    copyWhenMissing(QStringLiteral(":/swatwing/intro.html"), helpFile(dataFolder));
}

} // namespace SwatwingFiles
