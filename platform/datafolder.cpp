#include "datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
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

Lock lock(const QString &folder, const QString &program)
{
    Lock result;
    result.file = std::make_unique<QLockFile>(folder + u'/' + program + QLatin1String(".lock"));
    // Stale only when its process is gone, however old: a copy runs for days.
    result.file->setStaleLockTime(0);
    if (result.file->tryLock(0)) {
        result.state = Lock::State::Held;
        return result;
    }
    result.state = result.file->error() == QLockFile::LockFailedError ? Lock::State::InUse
                                                                      : Lock::State::Failed;
    result.file.reset();
    return result;
}

} // namespace DataFolder
