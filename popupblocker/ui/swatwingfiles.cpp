#include "swatwingfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void copyWhenMissing(const QString &resource, const QString &target)
{
    if (QFileInfo::exists(target))
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFile::copy(resource, target))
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
