#include "datafolder.h"
#include "makefolder.h"
#include "readwholefile.h"
#include "systemcalls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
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

// Who holds a lock file that this start could not take.
enum class Holder
{
    Running, // a copy that runs
    Dead,    // a copy that ended without giving the lock back
    Coming   // another start, which has just made the file and not yet written it
};

// A start writes its lock file at once after making it: one that names no process is a start
// at work until it has been unwritten for longer than any start takes.
constexpr qint64 UnwrittenLockMs = 2000;
constexpr qint64 LockPatienceMs = 5000;
constexpr unsigned long LockRetryMs = 10;

// Whether the copy named in the lock still runs: under its process id, as the program the lock
// names (an id is used again by later processes). QLockFile judges a lock the same way before
// it takes it over: what it would take over, had it a folder it may write, is no running copy's.
bool runs(qint64 pid, const QString &host, const QString &program)
{
    // A copy on another machine that shares the folder cannot be looked at from here: it
    // is taken for running, as QLockFile takes it.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    // EPERM: a process runs under that id, another user's.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // Another user's process does not show its program (nor does any without /proc): it is
    // taken for the copy, as QLockFile takes it.
    const std::optional<QString> running = programOf(pid);
    return !running || *running == QFileInfo(program).fileName();
}

Holder holderOf(const QString &path)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (QLockFile(path).getLockInfo(&pid, &host, &program) && pid > 0)
        return runs(pid, host, program) ? Holder::Running : Holder::Dead;
    struct stat lock = {};
    if (::stat(QFile::encodeName(path).constData(), &lock) != 0)
        return Holder::Coming; // gone meanwhile: the next try may take it
    const qint64 age = QDateTime::currentMSecsSinceEpoch() -
                       (qint64(lock.st_mtim.tv_sec) * 1000 + lock.st_mtim.tv_nsec / 1000000);
    return age < UnwrittenLockMs ? Holder::Coming : Holder::Dead;
}

// Takes a dead copy's lock out of the folder. QLockFile leaves one it may not open for
// writing (another user's) even where the folder lets this user remove it. Empty when the
// lock is gone or another start is removing it, else the system's reason.
QString removeDeadLock(const QString &path)
{
    // One remover at a time, as QLockFile does, so that a lock made anew meanwhile is seen.
    QLockFile remover(path + QLatin1String(".rmlock"));
    if (!remover.tryLock(0))
        return {};
    if (holderOf(path) != Holder::Dead)
        return {};
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return SystemCalls::errorText(errno);
    return {};
}

// Why no file can be made in the folder or taken out of it; empty when it can.
QString folderProblem(const QString &folder)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return SystemCalls::errorText(errno);
}

} // namespace

namespace DataFolder {

QString resolve(const QString &program, const QStringList &arguments, Problem &problem)
{
    const QString variable = program.toUpper() + QLatin1String("_HOME");
    QString folder = fromArguments(arguments);
    if (folder.isEmpty())
        folder = qEnvironmentVariable(qPrintable(variable));
    if (folder.isEmpty())
        folder = standardFolder(program);
    if (folder.isEmpty()) {
        problem = {variable,
                   QStringLiteral("not set, and the user has no application data folder")};
        return {};
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (const std::optional<Problem> unmade = make(folder)) {
        problem = *unmade;
        return {};
    }
    return folder;
}

std::optional<Problem> make(const QString &folder)
{
    if (const std::optional<QString> reason = makeFolder(folder))
        return Problem{folder, *reason};
    return std::nullopt;
}

Lock lock(const QString &folder, const QString &program, const QStringList &settingsFiles)
{
    Lock result;
    const QString path = folder + u'/' + program + QLatin1String(".lock");
    auto file = std::make_unique<QLockFile>(path);
    // Stale only when its process is gone, however old: a copy runs for days.
    file->setStaleLockTime(0);
    // Starts that race for a dead copy's lock each see the one that took it, once it has
    // written its lock; they wait for that, a while at most.
    QElapsedTimer waited;
    waited.start();
    while (!file->tryLock(0)) {
        const bool lockedByAnother = file->error() == QLockFile::LockFailedError;
        QString reason;
        if (lockedByAnother) {
            const Holder holder = holderOf(path);
            if (holder == Holder::Running) {
                result.state = Lock::State::InUse;
                return result;
            }
            if (holder == Holder::Dead)
                reason = removeDeadLock(path);
            if (reason.isEmpty() && !waited.hasExpired(LockPatienceMs)) {
                QThread::msleep(LockRetryMs);
                continue;
            }
        }
        if (reason.isEmpty())
            reason = folderProblem(folder);
        if (reason.isEmpty())
            reason = lockedByAnother
                         ? QStringLiteral("no running copy holds it, yet it cannot be taken over")
                         : QStringLiteral("it cannot be written");
        result.problem = {path, reason};
        return result;
    }
    for (const QString &settings : settingsFiles) {
        if (const FileRead read = readWholeFile(settings); read.unreadable()) {
            result.problem = {settings, read.failure()};
            return result; // the lock goes with `file`
        }
    }
    result.state = Lock::State::Held;
    result.file = std::move(file);
    return result;
}

} // namespace DataFolder
