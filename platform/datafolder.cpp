#include "datafolder.h"
#include "heldlock.h"
#include "makefolder.h"
#include "readwholefile.h"
#include "systemcalls.h"
#include "unfinishedsaves.h"
#include "username.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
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

// How one try at the lock file went.
struct Try
{
    enum class Outcome
    {
        Held,  // `fd` holds the kernel lock of the file the path names
        InUse, // another process holds it: a running copy, or a start taking it
        Again, // the path changed meanwhile, or a dead copy's file was taken out: try again
        Failed // `reason` says why the lock cannot be had
    };
    Outcome outcome = Outcome::Failed;
    int fd = -1;
    QString reason;
};

Try failed(int error)
{
    return {Try::Outcome::Failed, -1, SystemCalls::errorText(error)};
}

Try failed(const QString &reason)
{
    return {Try::Outcome::Failed, -1, reason};
}

// What a running copy writes in its lock, for a person who looks: its process, its program and
// its machine, as QLockFile writes them.
QByteArray lockText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// A lock this start made: locked and written as its own, unless another start took it out
// meanwhile.
Try holdMade(const HeldFolder::Place &lock, int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // A start that took it for a dead copy's holds it now, and takes it out.
        return error == EWOULDBLOCK ? Try{Try::Outcome::Again, -1, {}} : failed(error);
    }
    if (!placeNamesFile(lock, fd)) {
        ::close(fd);
        return {Try::Outcome::Again, -1, {}};
    }
    struct stat made = {};
    if (::fstat(fd, &made) != 0 || !keepToOwner(fd, made)) {
        const int error = errno;
        ::unlinkat(lock.folder, lock.name.constData(), 0);
        ::close(fd);
        return failed(error);
    }
    if (const QString unwritten = SystemCalls::writeAll(fd, lockText()); !unwritten.isEmpty()) {
        ::unlinkat(lock.folder, lock.name.constData(), 0);
        ::close(fd);
        return failed(unwritten);
    }
    return {Try::Outcome::Held, fd, {}};
}

// Why what the user put at the lock's place is no lock; empty for a regular file. The lock is
// made and removed by every start, so no link there is followed, not even one of the user's own.
QString notALock(const struct stat &named)
{
    return S_ISREG(named.st_mode) ? QString() : QStringLiteral("not a regular file");
}

// Opens a lock file that is there, to write where the user may (an exclusive lock over NFS
// needs it), else to read; non-blocking, so that a FIFO put in its place is never waited on.
int openExisting(const HeldFolder::Place &lock)
{
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::openat(lock.folder, lock.name.constData(), O_RDWR | Flags);
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS))
        return fd;
    return ::openat(lock.folder, lock.name.constData(), O_RDONLY | Flags);
}

// A lock file that is there already. Whose kernel lock is held is a running copy's; one that
// is free is a dead copy's: held, and while the path still names it, it is taken out for the
// next try to make a new one. It is never written into, whoever made it. One of the user's that
// cannot be opened at all is taken for a running copy's, since only its lock could tell
// otherwise. Another user's is no copy's: no other user runs on the user's folder; it is
// replaced by a new lock of the user's.
Try takeOver(const HeldFolder::Place &lock, const QString &path)
{
    struct stat named = {};
    if (::fstatat(lock.folder, lock.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Try{Try::Outcome::Again, -1, {}} : failed(errno);
    if (named.st_uid != ::geteuid()) {
        const int fd = replaceOthersLockFile(lock, path, named);
        if (fd >= 0)
            return holdMade(lock, fd);
        return errno == EAGAIN || errno == ENOENT ? Try{Try::Outcome::Again, -1, {}}
                                                  : failed(errno);
    }
    if (const QString reason = notALock(named); !reason.isEmpty())
        return failed(reason);
    const int fd = openExisting(lock);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP)
            return {Try::Outcome::Again, -1, {}};
        if (error != EACCES && error != EPERM)
            return failed(error);
        qWarning("%s cannot be opened (%s): taken for a running copy's lock; remove it if no "
                 "copy runs",
                 qPrintable(path), qPrintable(SystemCalls::errorText(error)));
        return {Try::Outcome::InUse, -1, {}};
    }
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) { // replaced meanwhile
        ::close(fd);
        return {Try::Outcome::Again, -1, {}};
    }
    // One that others may open is closed to them before its lock is asked: until then another
    // user could hold it and keep every start out.
    keepToOwner(fd, opened);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Try{Try::Outcome::InUse, -1, {}} : failed(error);
    }
    const bool takenOut =
        !placeNamesFile(lock, fd) || ::unlinkat(lock.folder, lock.name.constData(), 0) == 0;
    const int error = errno;
    ::close(fd);
    return takenOut ? Try{Try::Outcome::Again, -1, {}} : failed(error);
}

// One try: the lock is this start's once it holds the kernel lock of a file it made itself.
Try tryLock(const QString &path)
{
    const HeldFolder::Place lock = HeldFolder::placeOf(path);
    const int fd =
        ::openat(lock.folder, lock.name.constData(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, LockFileMode);
    if (fd >= 0)
        return holdMade(lock, fd);
    if (errno != EEXIST)
        return failed(errno);
    return takeOver(lock, path);
}

// Each try that finds the path changed under it starts over; this many such races in a row are
// starts at work beside this one.
constexpr int LockTries = 100;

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
        problem = {
            variable, QStringLiteral("not set, and the user has no application data folder"), {}};
        return {};
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (const std::optional<Problem> unmade = makeOwn(folder)) {
        problem = *unmade;
        return {};
    }
    return folder;
}

std::optional<Problem> makeOwn(const QString &folder)
{
    if (const std::optional<QString> reason = makeFolder(folder))
        return Problem{folder, *reason, {}};
    // Links on the way are followed: the folder is the one opened, whoever made them.
    const int opened =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return Problem{folder, SystemCalls::errorText(errno), {}};
    return adopt(folder, opened);
}

std::optional<Problem> adopt(const QString &folder, int descriptor)
{
    struct stat opened = {};
    std::optional<Problem> problem;
    if (::fstat(descriptor, &opened) != 0)
        problem = Problem{folder, SystemCalls::errorText(errno), {}};
    else if (!S_ISDIR(opened.st_mode))
        problem = Problem{folder, SystemCalls::errorText(ENOTDIR), {}};
    else if (opened.st_uid != ::geteuid())
        problem = Problem{folder, {}, userName(opened.st_uid)};
    if (problem) {
        ::close(descriptor);
        return problem;
    }
    HeldFolder::hold(folder, descriptor);
    return std::nullopt;
}

Lock lock(const QString &folder, const QString &program, const KeptFiles &kept)
{
    Lock result;
    const QString path = folder + u'/' + program + QLatin1String(".lock");
    Try taken = tryLock(path);
    for (int tries = 1; taken.outcome == Try::Outcome::Again && tries < LockTries; ++tries)
        taken = tryLock(path);
    if (taken.outcome == Try::Outcome::InUse || taken.outcome == Try::Outcome::Again) {
        result.state = Lock::State::InUse;
        return result;
    }
    if (taken.outcome == Try::Outcome::Failed) {
        result.problem = {path, taken.reason, {}};
        return result;
    }
    auto held = std::make_unique<HeldLock>(taken.fd, path);
    for (const QString &settings : kept.settings) {
        if (const FileRead read = readWholeFile(settings); read.unreadable()) {
            result.problem = {settings, read.failure(), {}};
            return result; // the lock goes with `held`
        }
    }
    UnfinishedSaves::removeLeftBy(folder, kept.settings + kept.others);
    result.state = Lock::State::Held;
    result.file = std::move(held);
    return result;
}

} // namespace DataFolder
