#include "datafolder.h"
#include "systemcalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <unistd.h>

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

// The file name of the program a process runs, as QLockFile records it in its lock; nullopt
// when it cannot be read (the process is gone, or another user's).
std::optional<QString> programOf(qint64 pid)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(
        QByteArray("/proc/" + QByteArray::number(pid) + "/exe").constData(), target, sizeof target);
    if (length <= 0)
        return std::nullopt;
    QByteArray path(target, length);
    // A copy whose program file was replaced (an update) still runs as that program.
    const QByteArray deleted = " (deleted)";
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// Whether the copy that wrote the lock still runs: under its process id, as the program the
// lock names (an id is used again by later processes). QLockFile judges a lock the same way
// before it takes it over: what it would take over, had it a folder it may write, is no
// running copy's.
bool ownerRuns(const QLockFile &file)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!file.getLockInfo(&pid, &host, &program) || pid <= 0)
        return false;
    // A copy on another machine that shares the folder cannot be looked at from here: it
    // is taken for running, as QLockFile takes it.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    // EPERM: a process runs under that id, another user's.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // Without /proc no process can be told by its program.
    if (!QFileInfo::exists(QStringLiteral("/proc/self/exe")))
        return true;
    return programOf(pid) == QFileInfo(program).fileName();
}

// Why no file can be made in the folder or taken out of it; empty when it can.
QString folderProblem(const QString &folder)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return SystemCalls::errorText(errno);
}

// Why a file that exists cannot be read; empty when it reads, or does not exist.
QString readProblem(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? QString() : SystemCalls::errorText(errno);
    // A folder opens; reading it fails.
    char byte = 0;
    const bool read = ::read(fd, &byte, 1) >= 0;
    const int error = errno;
    ::close(fd);
    return read ? QString() : SystemCalls::errorText(error);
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

Lock lock(const QString &folder, const QString &program, const QStringList &settingsFiles)
{
    Lock result;
    const QString path = folder + u'/' + program + QLatin1String(".lock");
    auto file = std::make_unique<QLockFile>(path);
    // Stale only when its process is gone, however old: a copy runs for days.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        if (file->error() == QLockFile::LockFailedError && ownerRuns(*file)) {
            result.state = Lock::State::InUse;
            return result;
        }
        QString reason = folderProblem(folder);
        if (reason.isEmpty())
            reason = file->error() == QLockFile::LockFailedError
                         ? QStringLiteral("no running copy holds it, yet it cannot be taken over")
                         : QStringLiteral("it cannot be written");
        result.problem = {path, reason};
        return result;
    }
    for (const QString &settings : settingsFiles) {
        const QString reason = readProblem(settings);
        if (!reason.isEmpty()) {
            result.problem = {settings, reason};
            return result; // the lock goes with `file`
        }
    }
    result.state = Lock::State::Held;
    result.file = std::move(file);
    return result;
}

} // namespace DataFolder
