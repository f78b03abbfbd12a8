#include "datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString fromArguments(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--home") && i + 1 < arguments.size())
            return arguments[i + 1];
        if (argument.startsWith(QLatin1String("--home=")))
            return argument.mid(7);
    }
    return {};
}

QString standardFolder(const QString &program)
{
    if (!QCoreApplication::applicationName().isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + program;
}

} // namespace

namespace DataFolder {

QString resolve(const QString &program, const QStringList &arguments)
{
    QString folder = fromArguments(arguments);
    if (folder.isEmpty())
        folder = qEnvironmentVariable(qPrintable(program.toUpper() + QLatin1String("_HOME")));
    if (folder.isEmpty())
        folder = standardFolder(program);
    if (folder.isEmpty())
        return {};
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

} // namespace DataFolder
