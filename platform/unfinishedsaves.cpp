#include "unfinishedsaves.h"

#include "folderlock.h"
#include "heldfolder.h"

#include <QRandomGenerator>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UnfinishedSaves {

namespace {

constexpr char SavingMark[] = ".saving-";
constexpr int RandomLength = 6;

// Removes the temporary files among the folder's entries; with `depth` above 0, also those in
// its subfolders. Takes the descriptor.
void removeFrom(int folder, int depth)
{
    DIR *entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status = {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            status.st_uid != ::geteuid())
            continue;
        if (S_ISREG(status.st_mode) && isTemporaryName(name)) {
            ::unlinkat(folder, entry->d_name, 0);
        } else if (S_ISDIR(status.st_mode) && depth > 0) {
            const int subfolder =
                ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subfolder >= 0)
                removeFrom(subfolder, depth - 1);
        }
    }
    ::closedir(entries);
}

} // namespace

QByteArray temporaryName(const QByteArray &fileName)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = '.' + fileName + SavingMark;
    for (int n = 0; n < RandomLength; ++n)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

bool isTemporaryName(const QByteArray &name)
{
    const qsizetype mark = name.lastIndexOf(SavingMark);
    const QByteArray randomPart = name.mid(mark + qsizetype(sizeof SavingMark) - 1);
    return name.startsWith('.') && mark > 1 && randomPart.size() == RandomLength &&
           std::all_of(randomPart.begin(), randomPart.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

void removeIn(const QString &folder)
{
    // A later start's request may be saved meanwhile (Swatwing's): its temporary file stays.
    const FolderLock saving(folder);
    const HeldFolder::Place place = HeldFolder::placeOf(folder);
    const int opened =
        ::openat(place.folder, place.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened >= 0)
        removeFrom(opened, 1);
}

} // namespace UnfinishedSaves
