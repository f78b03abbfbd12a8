#include "rewritewholefile.h"

#include "keptpath.h"
#include "systemcalls.h"
#include "temporarysave.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rewrites made again because another process saved meanwhile, before the save gives up.
constexpr int Rounds = 20;

bool isFileRead(const struct stat &status, const FileRead &read)
{
    return status.st_dev == read.device && status.st_ino == read.inode;
}

void removeName(const HeldFolder::Place &place)
{
    ::unlinkat(place.folder, place.name.constData(), 0);
}

// How putting the temporary file in place went.
struct Swap
{
    enum class Outcome
    {
        Done,    // the new file is in place of the one read
        Changed, // another process saved meanwhile: `current` is what it saved
        Failed   // `failure` says why; the file is as it was
    };
    Outcome outcome = Outcome::Failed;
    FileRead current;
    QString failure;
};

Swap failedSwap(int error)
{
    return {Swap::Outcome::Failed, {}, SystemCalls::errorText(error)};
}

// What stands at the target now, read as the next rewrite's ground.
Swap changedTo(const QString &path)
{
    FileRead now = readWholeFile(path);
    if (now.unreadable())
        return {Swap::Outcome::Failed, {}, now.failure()};
    return {Swap::Outcome::Changed, now, {}};
}

// Where the filesystem cannot exchange two names: the name is looked at, then replaced.
Swap replaceAfterLook(const QString &path, const TemporarySave::Written &made,
                      const HeldFolder::Place &target, const FileRead &read)
{
    struct stat there = {};
    const bool exists =
        ::fstatat(target.folder, target.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (read.missing() ? exists : !exists || !isFileRead(there, read)) {
        removeName(made.place);
        return changedTo(path);
    }
    if (::renameat(made.place.folder, made.place.name.constData(), target.folder,
                   target.name.constData()) != 0) {
        const int error = errno;
        removeName(made.place);
        return failedSwap(error);
    }
    return {Swap::Outcome::Done, {}, {}};
}

// A file that stands where none was read: the new file goes nowhere, the one there is read.
Swap putWhereNoneWas(const QString &path, const TemporarySave::Written &made,
                     const HeldFolder::Place &target, const FileRead &read)
{
    if (::renameat2(made.place.folder, made.place.name.constData(), target.folder,
                    target.name.constData(), RENAME_NOREPLACE) == 0)
        return {Swap::Outcome::Done, {}, {}};
    const int error = errno;
    if (error == EINVAL || error == ENOSYS)
        return replaceAfterLook(path, made, target, read);
    removeName(made.place);
    return error == EEXIST ? changedTo(path) : failedSwap(error);
}

// The new file and the one read exchange their names; when what comes back is another's
// newer file, the new one stays in place, to be saved over again with both changes.
Swap exchangeWithRead(const QString &path, const TemporarySave::Written &made,
                      const HeldFolder::Place &target, const FileRead &read)
{
    if (::renameat2(made.place.folder, made.place.name.constData(), target.folder,
                    target.name.constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error == EINVAL || error == ENOSYS)
            return replaceAfterLook(path, made, target, read);
        removeName(made.place);
        return error == ENOENT ? changedTo(path) : failedSwap(error);
    }
    const HeldFolder::Place &replaced = made.place;
    const int fd = ::openat(replaced.folder, replaced.name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status = {};
    QString unusable;
    if (fd < 0 || ::fstat(fd, &status) != 0)
        unusable = SystemCalls::errorText(errno);
    else if (isFileRead(status, read)) {
        ::close(fd);
        removeName(replaced);
        return {Swap::Outcome::Done, {}, {}};
    } else if (!S_ISREG(status.st_mode))
        unusable = KeptPath::notRegularFile();
    FileRead newer;
    if (unusable.isEmpty()) {
        newer = readOpenFile(fd);
        unusable = newer.reason;
    } else if (fd >= 0) {
        ::close(fd);
    }
    if (!unusable.isEmpty()) {
        // Nothing this save can build on: it goes back in place, and the save fails.
        ::renameat2(replaced.folder, replaced.name.constData(), target.folder,
                    target.name.constData(), RENAME_EXCHANGE);
        removeName(replaced);
        return {Swap::Outcome::Failed, {}, unusable};
    }
    removeName(replaced);
    // The next save replaces this one's file, which holds the name now.
    newer.device = made.device;
    newer.inode = made.inode;
    return {Swap::Outcome::Changed, newer, {}};
}

} // namespace

FileSave rewriteWholeFile(const QString &path, const Rewriter &rewrite, mode_t newFileMode)
{
    FileRead current = readWholeFile(path);
    for (int round = 0; round < Rounds; ++round) {
        const Rewrite made = rewrite(current);
        if (!made.failure.isEmpty())
            return {made.failure};
        if (!made.bytes)
            return {};
        const KeptPath::Target target = KeptPath::resolve(path);
        if (const QString refused = TemporarySave::refusal(target); !refused.isEmpty())
            return saveFailed(path, refused);
        const TemporarySave::Written written =
            TemporarySave::write(target, *made.bytes, newFileMode);
        if (!written.failure.isEmpty())
            return saveFailed(path, written.failure);
        const Swap swap = current.missing()
                              ? putWhereNoneWas(path, written, target.place, current)
                              : exchangeWithRead(path, written, target.place, current);
        if (swap.outcome == Swap::Outcome::Done)
            return {};
        if (swap.outcome == Swap::Outcome::Failed)
            return saveFailed(path, swap.failure);
        current = swap.current;
    }
    return saveFailed(path, QStringLiteral("another process changed it each time it was saved"));
}
