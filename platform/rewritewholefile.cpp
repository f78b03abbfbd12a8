#include "rewritewholefile.h"

#include "keptpath.h"
#include "openfile.h"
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

// What a rewrite is made of: the bytes of the file at the path, and that file, held open so that
// no later file takes its inode number while a save tells by it whether the file is still there.
struct Ground
{
    FileRead read;
    OpenFile held;
};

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
        Changed, // another process saved meanwhile: `ground` is what stands there now
        Failed   // `failure` says why; the file is as it was
    };
    Outcome outcome = Outcome::Failed;
    Ground ground;
    QString failure;
};

Swap done()
{
    return {Swap::Outcome::Done, {}, {}};
}

Swap failed(const QString &failure)
{
    return {Swap::Outcome::Failed, {}, failure};
}

// What stands at the target now, read as the next rewrite's ground.
Swap changedTo(const QString &path)
{
    Swap swap{Swap::Outcome::Changed, {}, {}};
    swap.ground.read = readWholeFile(path, swap.ground.held);
    return swap.ground.read.unreadable() ? failed(swap.ground.read.failure()) : std::move(swap);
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
        return failed(SystemCalls::errorText(error));
    }
    return done();
}

// Where no file was read: the new file takes the name only while it is free; else the file that
// stands there now is read.
Swap putWhereNoneWas(const QString &path, const TemporarySave::Written &made,
                     const HeldFolder::Place &target, const FileRead &read)
{
    if (::renameat2(made.place.folder, made.place.name.constData(), target.folder,
                    target.name.constData(), RENAME_NOREPLACE) == 0)
        return done();
    const int error = errno;
    if (error == EINVAL || error == ENOSYS)
        return replaceAfterLook(path, made, target, read);
    removeName(made.place);
    return error == EEXIST ? changedTo(path) : failed(SystemCalls::errorText(error));
}

// The new file and the one read exchange their names; when what comes back is another's newer
// file, the new one stays in place, to be saved over again with both changes.
Swap exchangeWithRead(const QString &path, TemporarySave::Written &made,
                      const HeldFolder::Place &target, const FileRead &read)
{
    if (::renameat2(made.place.folder, made.place.name.constData(), target.folder,
                    target.name.constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error == EINVAL || error == ENOSYS)
            return replaceAfterLook(path, made, target, read);
        removeName(made.place);
        return error == ENOENT ? changedTo(path) : failed(SystemCalls::errorText(error));
    }
    const HeldFolder::Place &replaced = made.place;
    const int fd = ::openat(replaced.folder, replaced.name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status = {};
    QString unusable;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        unusable = SystemCalls::errorText(errno);
    } else if (isFileRead(status, read)) {
        ::close(fd);
        removeName(replaced);
        return done();
    } else if (!S_ISREG(status.st_mode)) {
        unusable = KeptPath::notRegularFile();
    }
    Swap swap{Swap::Outcome::Changed, {}, {}};
    if (unusable.isEmpty()) {
        swap.ground.read = readOpenFile(fd);
        unusable = swap.ground.read.reason;
    } else if (fd >= 0) {
        ::close(fd);
    }
    if (!unusable.isEmpty()) {
        // Nothing this save can build on: it goes back in place, and the save fails.
        ::renameat2(replaced.folder, replaced.name.constData(), target.folder,
                    target.name.constData(), RENAME_EXCHANGE);
        removeName(replaced);
        return failed(unusable);
    }
    removeName(replaced);
    // The next save replaces this one's file, which holds the name now.
    swap.ground.read.device = made.device;
    swap.ground.read.inode = made.inode;
    swap.ground.held = std::move(made.file);
    return swap;
}

} // namespace

FileSave rewriteWholeFile(const QString &path, const Rewriter &rewrite, mode_t newFileMode)
{
    Ground ground;
    ground.read = readWholeFile(path, ground.held);
    for (int round = 0; round < Rounds; ++round) {
        const Rewrite made = rewrite(ground.read);
        if (!made.failure.isEmpty())
            return {made.failure};
        if (!made.bytes)
            return {};
        const KeptPath::Target target = KeptPath::resolve(path);
        if (const QString refused = TemporarySave::refusal(target); !refused.isEmpty())
            return saveFailed(path, refused);
        TemporarySave::Written written = TemporarySave::write(target, *made.bytes, newFileMode);
        if (!written.failure.isEmpty())
            return saveFailed(path, written.failure);
        Swap swap = ground.read.missing()
                        ? putWhereNoneWas(path, written, target.place, ground.read)
                        : exchangeWithRead(path, written, target.place, ground.read);
        if (swap.outcome == Swap::Outcome::Done)
            return {};
        if (swap.outcome == Swap::Outcome::Failed)
            return saveFailed(path, swap.failure);
        ground = std::move(swap.ground);
    }
    return saveFailed(path, QStringLiteral("another process changed it each time it was saved"));
}
