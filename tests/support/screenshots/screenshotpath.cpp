/*
 * Joins the name to a folder beside the program, created before the path is returned.
 */
#include "screenshotpath.h"

#include <QCoreApplication>
#include <QDir>

QString screenshotPath(const QString &name)
{
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(name);
}
