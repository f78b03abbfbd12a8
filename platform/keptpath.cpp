#include "keptpath.h"

#include "makefolder.h"
#include "systemcalls.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace KeptPath {

namespace {

// As many links in a row as the system itself follows.
constexpr int MaxLinks = 40;
// Opens that find another name put in place meanwhile look again, this many times.
constexpr int OpenTries = 10;

QByteArray withoutTrailingSlashes(QByteArray name)
{
    // A trailing slash would have the system follow a link at the end.
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    return name;
}

// Looks at the name open at fd: the text of a link the user made, to be followed; for anything
// else the target is complete.
std::optional<QByteArray> followed(int fd, Target &target)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        target.failure = SystemCalls::errorText(errno);
        return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) {
        target.exists = true;
        target.status = status;
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        target.failure = otherUsersLink();
        return std::nullopt;
    }
    // Read from the same link that was looked at, never from a name put in its place since.
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(fd, "", text, sizeof text);
    if (length < 0 || size_t(length) >= sizeof text) {
        target.failure = SystemCalls::errorText(length < 0 ? errno : ENAMETOOLONG);
        return std::nullopt;
    }
    return QByteArray(text, length);
}

QString notRegular(const struct stat &status)
{
    return S_ISDIR(status.st_mode) ? SystemCalls::errorText(EISDIR) : notRegularFile();
}

// The place a followed link's text names: a relative text names a path from the folder the
// link is in; an absolute one may lead into the held folder again.
HeldFolder::Place linkedPlace(const HeldFolder::Place &link, const QByteArray &text)
{
    if (text.startsWith('/'))
        return HeldFolder::placeOf(QFile::decodeName(text));
    return {link.folder, link.folderPart() + text};
}

} // namespace

QString otherUsersLink()
{
    return QStringLiteral("a link made by another user");
}

QString notRegularFile()
{
    return QStringLiteral("not a regular file");
}

Target resolve(const QString &path)
{
    return resolve(HeldFolder::placeOf(path));
}

Target resolve(const HeldFolder::Place &place)
{
    Target target;
    target.place = {place.folder, withoutTrailingSlashes(place.name)};
    for (int links = 0; links <= MaxLinks; ++links) {
        const int fd = ::openat(target.place.folder, target.place.name.constData(),
                                O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                target.failure = SystemCalls::errorText(errno);
            return target;
        }
        const std::optional<QByteArray> next = followed(fd, target);
        ::close(fd);
        if (!next)
            return target;
        target.place = linkedPlace(target.place, *next);
        target.place.name = withoutTrailingSlashes(target.place.name);
        target.throughLink = true;
    }
    target.failure = SystemCalls::errorText(ELOOP);
    return target;
}

Opened open(const QString &path, int flags, mode_t newFileMode)
{
    int error = 0;
    for (int tries = 0; tries < OpenTries; ++tries) {
        const Target target = resolve(path);
        if (!target.failure.isEmpty())
            return {-1, false, target.failure};
        if (target.exists && !S_ISREG(target.status.st_mode))
            return {-1, false, notRegular(target.status)};
        // A link of the user's that names nothing is a name in the folder all the same.
        if (!target.exists && !(flags & O_CREAT))
            return {-1, !target.throughLink, SystemCalls::errorText(ENOENT)};
        const int fd =
            ::openat(target.place.folder, target.place.name.constData(),
                     flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, newFileMode);
        if (fd < 0) {
            error = errno;
            // A link, a FIFO (no reader: ENXIO) or nothing where a file was: looked at again.
            if (error == ELOOP || error == ENXIO || (error == ENOENT && target.exists))
                continue;
            return {-1, false, SystemCalls::errorText(error)};
        }
        struct stat status = {};
        const int statError = ::fstat(fd, &status) == 0 ? 0 : errno;
        if (statError == 0 && S_ISREG(status.st_mode))
            return {fd, false, {}};
        ::close(fd);
        return {-1, false, statError != 0 ? SystemCalls::errorText(statError) : notRegular(status)};
    }
    return {-1, false, SystemCalls::errorText(error)};
}

mode_t narrowed(mode_t mode, mode_t newFileMode)
{
    return mode & 07777 & ~(0666 & ~newFileMode);
}

bool narrow(int fd, const struct stat &status, mode_t newFileMode)
{
    const mode_t mode = narrowed(status.st_mode, newFileMode);
    return mode == (status.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

std::optional<QString> makeFolder(const QString &folder)
{
    const Target target = resolve(folder);
    if (!target.failure.isEmpty())
        return target.failure;
    return ::makeFolder(folder);
}

std::optional<QString> rename(const QString &from, const QString &to)
{
    const HeldFolder::Place source = HeldFolder::placeOf(from);
    const HeldFolder::Place destination = HeldFolder::placeOf(to);
    if (::renameat2(source.folder, source.name.constData(), destination.folder,
                    destination.name.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS)
        return SystemCalls::errorText(errno);
    // A filesystem that cannot rename without replacing: the name is looked at first.
    struct stat there = {};
    if (::fstatat(destination.folder, destination.name.constData(), &there, AT_SYMLINK_NOFOLLOW) ==
        0)
        return SystemCalls::errorText(EEXIST);
    if (::renameat(source.folder, source.name.constData(), destination.folder,
                   destination.name.constData()) != 0)
        return SystemCalls::errorText(errno);
    return std::nullopt;
}

std::optional<QString> remove(const HeldFolder::Place &place)
{
    if (::unlinkat(place.folder, place.name.constData(), 0) != 0)
        return SystemCalls::errorText(errno);
    return std::nullopt;
}

std::optional<QString> remove(const QString &path)
{
    return remove(HeldFolder::placeOf(path));
}

} // namespace KeptPath
