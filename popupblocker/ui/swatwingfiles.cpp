/*
 * Builds paths under the data folder and hands each built-in resource, with its target path, to a
 * copier that acts when the target is missing.
 */
#include "swatwingfiles.h"

#include "builtinfile.h"

namespace SwatwingFiles {

QString helpFile(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/help/intro.html");
}

void writeMissing(const QString &dataFolder)
{
    copyBuiltInWhenMissing(QStringLiteral(":/swatwing/THUNDER.WAV"),
                           dataFolder + QStringLiteral("/SOUNDS/THUNDER.WAV"));
    copyBuiltInWhenMissing(QStringLiteral(":/swatwing/intro.html"), helpFile(dataFolder));
}

} // namespace SwatwingFiles
