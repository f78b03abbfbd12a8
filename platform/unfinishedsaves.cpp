/*
 * Makes the temporary files that saves write to, and clears away those that were left behind. Both
 * sides build the same name prefix from the kept file's name, so a change to the form on one side
 * must be made on the other, or leftovers are no longer recognised. The clearing takes the saves
 * lock first, then resolves each kept file, opens its folder and scans the entries.
 */
#include "unfinishedsaves.h"

#include "keptpath.h"
#include "saveslock.h"

#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UnfinishedSaves {

namespace {

constexpr char SavingMark[] = ".saving-";
constexpr int RandomLength = 6;
// Names of temporary files tried before the folder is taken to refuse new ones.
constexpr int TemporaryNames = 100;

bool isRandomPart(const QByteArray &part)
{
    return part.size() == RandomLength && std::all_of(part.begin(), part.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// The folder a kept file is in, opened as its saves reach it: through the user's own links
// only, never another user's put in a folder's place.
int openFolderOf(const HeldFolder::Place &place)
{
    // A bare file name has no folder part, so its folder is the one the place is relative to.
    const QByteArray name = place.folderPart().isEmpty() ? QByteArray(".") : place.folderPart();
    const KeptPath::Target folder = KeptPath::resolve(HeldFolder::Place{place.folder, name});
    if (!folder.failure.isEmpty() || !folder.exists || !S_ISDIR(folder.status.st_mode))
        return -1;
    return ::openat(folder.place.folder, folder.place.name.constData(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the temporary files of the file at `place` from the folder it is in.
void removeBeside(const HeldFolder::Place &place)
{
    const int folder = openFolderOf(place);
    if (folder < 0)
        return;
    // On success the stream owns the descriptor and closedir closes it; only the failure path
    // closes it by hand.
    DIR *entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return;
    }
    const QByteArray fileName = place.fileName();
    while (const dirent *entry = ::readdir(entries)) {
        struct stat status = {};
        // The status is read without following links, so a link under a matching name is not a
        // regular file and stays.
        if (isTemporaryNameOf(entry->d_name, fileName) &&
            ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace

QByteArray temporaryName(const QByteArray &fileName)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = '.' + fileName + SavingMark;
    // sizeof counts the closing NUL, so the bound is 62 and the highest index drawn is 61.
    for (int n = 0; n < RandomLength; ++n)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

int makeTemporary(const HeldFolder::Place &target, int flags, mode_t mode,
                  HeldFolder::Place &temporary)
{
    // Starting as EEXIST lets the first name be tried. Only a name already taken leads to another
    // draw; any other error ends the loop at once.
    int error = EEXIST;
    for (int i = 0; i < TemporaryNames && error == EEXIST; ++i) {
        temporary = target.beside(temporaryName(target.fileName()));
        const int fd = ::openat(temporary.folder, temporary.name.constData(),
                                flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        error = errno;
    }
    errno = error;
    return -1;
}

bool isTemporaryNameOf(const QByteArray &name, const QByteArray &fileName)
{
    const QByteArray start = '.' + fileName + SavingMark;
    // For "a.txt", ".a.txt.saving-Ab3xY9" matches; a seventh character, or a dash among the six,
    // does not.
    return name.startsWith(start) && isRandomPart(name.mid(start.size()));
}

void removeLeftBy(const QString &folder, const QStringList &keptFiles)
{
    const SavesLock saving(folder);
    if (!saving.held())
        return;
    for (const QString &file : keptFiles) {
        const KeptPath::Target target = KeptPath::resolve(file);
        // Only a failure skips the file: one that does not exist may still have leftovers beside
        // it.
        if (target.failure.isEmpty())
            removeBeside(target.place);
    }
}

} // namespace UnfinishedSaves
