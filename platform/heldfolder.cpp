#include "heldfolder.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace HeldFolder {

namespace {

struct Held
{
    QString path;
    int descriptor = -1;
    dev_t device = 0;
    ino_t inode = 0;
    // Other paths found to name the folder.
    QStringList spellings;
};

// Looked up and learnt from wherever a file is reached.
QMutex &heldGuard()
{
    static QMutex guard;
    return guard;
}

Held &held()
{
    static Held folder;
    return folder;
}

// What follows `folder` in `path` when the path lies in it (whole names compared): empty for
// the folder itself.
std::optional<QString> restIn(const QString &path, const QString &folder)
{
    if (!path.startsWith(folder))
        return std::nullopt;
    QString rest = path.mid(folder.size());
    if (!rest.isEmpty() && !rest.startsWith(u'/') && !folder.endsWith(u'/'))
        return std::nullopt;
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}

bool namesHeld(const QString &path, const Held &folder)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_dev == folder.device && status.st_ino == folder.inode;
}

// The part of the absolute, clean path, from its whole down to "/", that names the held folder
// now; learnt as one of its spellings.
std::optional<QString> learntSpelling(const QString &path, Held &folder)
{
    for (QString part = path;; part.truncate(qMax(part.lastIndexOf(u'/'), 1))) {
        if (namesHeld(part, folder)) {
            folder.spellings.append(part);
            return part;
        }
        if (part == QLatin1String("/"))
            return std::nullopt;
    }
}

// The rest of the path within the held folder, by any spelling of it.
std::optional<QString> restInHeld(const QString &path, Held &folder)
{
    if (std::optional<QString> rest = restIn(path, folder.path))
        return rest;
    for (const QString &spelling : std::as_const(folder.spellings)) {
        if (std::optional<QString> rest = restIn(path, spelling))
            return rest;
    }
    if (const std::optional<QString> spelling = learntSpelling(path, folder))
        return restIn(path, *spelling);
    return std::nullopt;
}

} // namespace

void hold(const QString &path, int descriptor)
{
    release();
    struct stat status = {};
    ::fstat(descriptor, &status);
    const QMutexLocker locked(&heldGuard());
    held() = {path, descriptor, status.st_dev, status.st_ino, {}};
}

void release()
{
    const QMutexLocker locked(&heldGuard());
    if (held().descriptor >= 0)
        ::close(held().descriptor);
    held() = {};
}

int descriptorOf(const QString &path)
{
    const QMutexLocker locked(&heldGuard());
    return !held().path.isEmpty() && path == held().path ? held().descriptor : -1;
}

QByteArray Place::folderPart() const
{
    return name.left(name.lastIndexOf('/') + 1);
}

QByteArray Place::fileName() const
{
    return name.mid(name.lastIndexOf('/') + 1);
}

Place Place::beside(const QByteArray &fileName) const
{
    return {folder, folderPart() + fileName};
}

Place placeOf(const QString &path)
{
    const QMutexLocker locked(&heldGuard());
    Held &folder = held();
    if (folder.descriptor < 0 || !path.startsWith(u'/'))
        return {AT_FDCWD, QFile::encodeName(path)};
    // "folder/../elsewhere" is elsewhere: the name is never taken from the held folder up, and
    // elsewhere is the cleaned path the text names, not where the system would lead the raw one
    // (through a link to the folder, or not at all once the folder is renamed).
    const QString clean = QDir::cleanPath(path);
    if (const std::optional<QString> rest = restInHeld(clean, folder))
        return {folder.descriptor, rest->isEmpty() ? QByteArray(".") : QFile::encodeName(*rest)};
    return {AT_FDCWD, QFile::encodeName(clean)};
}

QString reachablePath(const QString &path)
{
    const Place place = placeOf(path);
    if (place.folder == AT_FDCWD)
        return QFile::decodeName(place.name);
    // The process's own number rather than "self": a child made to run the path resolves it too.
    const QString folder = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(place.folder);
    return place.name == "." ? folder : folder + u'/' + QFile::decodeName(place.name);
}

} // namespace HeldFolder
