#include "datafolder.h"
#include "fileowner.h"
#include "heldlock.h"
#include "kernellocktable.h"
#include "makefolder.h"
#include "readwholefile.h"
#include "systemcalls.h"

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

// What a running copy writes in its lock, for a person who looks: its process, its program and
// its machine, as QLockFile writes them.
QByteArray lockText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// A lock file can be opened by every user who may use the folder, whatever the umask, so that
// another user's start can ask its kernel lock; in another user's folder it is that user's.
void openToFolderUsers(int fd, const QByteArray &path)
{
    ::fchmod(fd, 0644);
    FileOwner::adoptFolderOwner(fd, QFile::decodeName(path));
}

// The lock file open, or the error of the call that failed and whether that was the making of a
// missing file or the opening of one that exists.
struct OpenedLock
{
    int fd = -1;
    bool writable = true;
    bool existed = false;
    int error = 0;
};

// Opens the lock file, made when missing and open to the folder's users at once. One this user
// may not write (another user's) is opened to read: its lock is taken all the same.
OpenedLock openLock(const QByteArray &path)
{
    OpenedLock lock;
    lock.fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lock.fd >= 0) {
        openToFolderUsers(lock.fd, path);
        return lock;
    }
    lock.error = errno;
    if (lock.error != EEXIST)
        return lock;
    lock.existed = true;
    lock.fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    lock.error = errno;
    if (lock.fd >= 0 || (lock.error != EACCES && lock.error != EPERM && lock.error != EROFS))
        return lock;
    lock.writable = false;
    lock.fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    lock.error = errno;
    return lock;
}

// A lock file that cannot be opened at all: the system's table of held locks tells whether a
// copy holds it. One nobody holds is a dead copy's, taken out so that the next try makes it
// anew; one that cannot be asked about is taken for a running copy's.
Try askTable(const QByteArray &path, int unopened)
{
    struct stat file = {};
    if (::lstat(path.constData(), &file) != 0)
        return errno == ENOENT ? Try{Try::Outcome::Again, -1, {}} : failed(errno);
    const std::optional<bool> locked = KernelLockTable::isLocked(file.st_dev, file.st_ino);
    if (!locked) {
        qWarning("%s cannot be opened (%s), and no table of held locks tells whether a copy "
                 "holds it: taken for a running copy's",
                 path.constData(), qPrintable(SystemCalls::errorText(unopened)));
        return {Try::Outcome::InUse, -1, {}};
    }
    if (*locked)
        return {Try::Outcome::InUse, -1, {}};
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return failed(errno);
    return {Try::Outcome::Again, -1, {}};
}

// One try: the lock is this start's once it holds the kernel lock of the file its path names.
// A file whose kernel lock is free is a dead copy's, whatever it says: written anew, or, when
// this user may not write it, taken out while held so that the next try makes one.
Try tryLock(const QByteArray &path)
{
    const OpenedLock opened = openLock(path);
    const int fd = opened.fd;
    if (fd < 0) {
        if (!opened.existed)
            return failed(opened.error);
        if (opened.error == ENOENT) // taken out meanwhile
            return {Try::Outcome::Again, -1, {}};
        if (opened.error == EACCES || opened.error == EPERM)
            return askTable(path, opened.error);
        return failed(opened.error);
    }
    const auto fail = [fd](int error) {
        ::close(fd);
        return failed(error);
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return fail(errno);
        ::close(fd);
        return {Try::Outcome::InUse, -1, {}};
    }
    if (!pathNamesFile(path, fd)) {
        ::close(fd);
        return {Try::Outcome::Again, -1, {}};
    }
    if (!opened.writable) {
        if (::unlink(path.constData()) != 0)
            return fail(errno);
        ::close(fd);
        return {Try::Outcome::Again, -1, {}};
    }
    // A dead copy's file (an older copy's private one, root's in a user's folder) as a new one.
    openToFolderUsers(fd, path);
    const QString unwritten = ::ftruncate(fd, 0) == 0 ? SystemCalls::writeAll(fd, lockText())
                                                      : SystemCalls::errorText(errno);
    if (!unwritten.isEmpty()) {
        ::unlink(path.constData());
        ::close(fd);
        return {Try::Outcome::Failed, -1, unwritten};
    }
    return {Try::Outcome::Held, fd, {}};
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
    const QByteArray encoded = QFile::encodeName(path);
    Try taken = tryLock(encoded);
    for (int tries = 1; taken.outcome == Try::Outcome::Again && tries < LockTries; ++tries)
        taken = tryLock(encoded);
    if (taken.outcome == Try::Outcome::InUse || taken.outcome == Try::Outcome::Again) {
        result.state = Lock::State::InUse;
        return result;
    }
    if (taken.outcome == Try::Outcome::Failed) {
        result.problem = {path, taken.reason};
        return result;
    }
    auto held = std::make_unique<HeldLock>(taken.fd, path);
    for (const QString &settings : settingsFiles) {
        if (const FileRead read = readWholeFile(settings); read.unreadable()) {
            result.problem = {settings, read.failure()};
            return result; // the lock goes with `held`
        }
    }
    result.state = Lock::State::Held;
    result.file = std::move(held);
    return result;
}

} // namespace DataFolder
