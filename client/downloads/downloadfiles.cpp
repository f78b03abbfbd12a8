#include "downloadfiles.h"

#include "heldfolder.h"
#include "keptpath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace DownloadFiles {

namespace {

constexpr quint32 CreateAttempts = 100;
constexpr quint32 NumberRange = 10001; // 0 to 10000
constexpr qint64 CopyChunk = 1 << 20;

// Every file and folder here is reached through the held data folder where it lies in it
// (HeldFolder::reachablePath), so that a folder exchanged on the way after the start changes
// nothing; paths handed back keep the user's spelling.

QString canonicalFolder(const QString &folder)
{
    return QFileInfo(HeldFolder::reachablePath(folder)).canonicalFilePath();
}

// The download folder of a move: as the system reaches it, its canonical path, and as the final
// path names it. Through the held folder that is the user's path: the canonical one names
// wherever the held folder is now.
struct Target
{
    QString reached;
    QString canonical;
    QString shown;
};

// The open file as a QFile, which closes it.
std::unique_ptr<QFile> fileOf(int fd)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// A complete copy of the file under a temporary name in the folder (a dot name, so that it
// is not taken for a finished file), with the file's permissions; empty with the reason when
// it cannot be written, and then nothing of it is left.
QString copyIntoFolder(const QString &sourcePath, const QString &folder, QString &error)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return QString();
    }
    QTemporaryFile copy(folder + QStringLiteral("/.moving-XXXXXX"));
    if (!copy.open()) {
        error = copy.errorString();
        return QString();
    }
    // Written past QFile's buffer: a short write on a full disk keeps the system's reason.
    QByteArray chunk(CopyChunk, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = source.read(chunk.data(), chunk.size());
        if (got < 0) {
            error = source.errorString();
            return QString(); // the copy removes itself
        }
        if (got == 0)
            break;
        if (const int failure = writeAt(copy.handle(), chunk.constData(), got, copied, &copied)) {
            error = systemReason(failure);
            return QString();
        }
    }
    // Written back before the name is given: a late write error is one too.
    if (::fsync(copy.handle()) != 0) {
        error = systemReason(errno);
        return QString();
    }
    copy.setPermissions(source.permissions());
    copy.setAutoRemove(false);
    return copy.fileName();
}

// The next free name from try i on, as the system reaches it; empty when all are taken or the
// folder changed.
QString freeName(const Target &target, const QString &localName, int &i)
{
    for (; i <= MoveRetries; ++i) {
        const QString path = target.reached + QLatin1Char('/') + numberedName(localName, i);
        if (QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != target.canonical)
            return QString();
        // A name held by anything, a dangling link too, is taken.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    return QString();
}

QString moveInto(const QString &tempPath, const QString &folder, const QString &localName,
                 QString &error)
{
    if (localName.isEmpty()) {
        error = QStringLiteral("The file has no name to be stored under");
        return QString();
    }
    if (const std::optional<QString> reason = KeptPath::makeFolder(folder)) {
        error = QStringLiteral("Cannot make the folder %1 (%2)").arg(folder, *reason);
        return QString();
    }
    const QString reached = HeldFolder::reachablePath(folder);
    const bool held = HeldFolder::placeOf(folder).folder != AT_FDCWD;
    Target target;
    target.canonical = canonicalFolder(folder);
    target.reached = held ? reached : target.canonical;
    target.shown = held ? QDir::cleanPath(folder) : target.canonical;
    if (target.canonical.isEmpty()) {
        error = QStringLiteral("Cannot find the folder ") + folder;
        return QString();
    }
    const QString temp = HeldFolder::reachablePath(tempPath);
    // What is renamed into place: the temporary file, or its copy in the folder.
    QString source = temp;
    for (int i = 0;; ++i) {
        const QString path = freeName(target, localName, i);
        if (path.isEmpty())
            break;
        if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) ==
            0) {
            if (source != temp)
                QFile::remove(temp);
            return target.shown + QLatin1Char('/') + numberedName(localName, i);
        }
        const int failure = errno;
        if (failure == EXDEV && source == temp) {
            source = copyIntoFolder(temp, target.reached, error);
            if (source.isEmpty())
                return QString();
            --i; // the same name again, now from the folder itself
            continue;
        }
        if (QFileInfo::exists(path))
            continue; // taken in between
        error = systemReason(failure);
        if (source != temp)
            QFile::remove(source);
        return QString();
    }
    error = QStringLiteral("Every name is taken");
    if (source != temp)
        QFile::remove(source);
    return QString();
}

} // namespace

std::unique_ptr<QFile> createTempFile(const QString &tempFolder, const QString &localName,
                                      QString *path, QString *error)
{
    if (const std::optional<QString> reason = KeptPath::makeFolder(tempFolder)) {
        *error = QStringLiteral("cannot make the folder %1: %2").arg(tempFolder, *reason);
        return nullptr;
    }
    // Numbers are drawn at random; a folder so full that draws keep clashing is walked.
    for (quint32 attempt = 0; attempt < CreateAttempts + NumberRange; ++attempt) {
        const quint32 number = attempt < CreateAttempts
                                   ? QRandomGenerator::global()->bounded(NumberRange)
                                   : attempt - CreateAttempts;
        *path = tempFolder + QLatin1Char('/') + QString::number(number) + localName;
        const QString reached = HeldFolder::reachablePath(*path);
        // Exclusive: never an existing file, nor through a link.
        const int fd = ::open(QFile::encodeName(reached).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fileOf(fd);
        *error = systemReason(errno);
        if (!QFileInfo::exists(reached) && !QFileInfo(reached).isSymLink())
            return nullptr; // not a clash: the folder refuses new files
    }
    return nullptr;
}

bool isTempFileFor(const QString &path, const QString &localName)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = path.mid(slash + 1);
    const qsizetype digits = fileName.size() - localName.size();
    if (slash < 0 || localName.isEmpty() || digits < 1 || !fileName.endsWith(localName))
        return false;
    return std::all_of(fileName.begin(), fileName.begin() + digits,
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool usableTempFile(const QString &path, const QString &tempFolder)
{
    return fileInFolder(path, tempFolder);
}

bool fileInFolder(const QString &path, const QString &inFolder)
{
    const QFileInfo info(HeldFolder::reachablePath(path));
    if (path.isEmpty() || info.isSymLink() || !info.isFile())
        return false;
    const QString folder = canonicalFolder(inFolder);
    return !folder.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == folder &&
           info.canonicalFilePath() == folder + QLatin1Char('/') + info.fileName();
}

std::unique_ptr<QFile> openTempFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(HeldFolder::reachablePath(path)).constData(),
                          O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? nullptr : fileOf(fd);
}

QString numberedName(const QString &localName, int i)
{
    if (i == 0)
        return localName;
    const qsizetype dot = localName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return localName;
    return localName.left(dot) + QStringLiteral("[%1].").arg(i) + localName.mid(dot + 1);
}

int writeAt(int fd, const char *data, qint64 size, qint64 offset, qint64 *written)
{
    qint64 done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t wrote = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += wrote;
    }
    *written += done;
    return error;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString moveIntoFolder(const QString &tempPath, const QString &folder, const QString &localName,
                       QString *error)
{
    QString reason;
    const QString path = moveInto(tempPath, folder, localName, reason);
    if (error)
        *error = reason;
    return path;
}

} // namespace DownloadFiles
