#pragma once

#include "heldfolder.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The files a program keeps in its data folder (settings, lists, logs, secrets, the web page)
// and the folders it writes in there, reached through the held data folder (see HeldFolder).
// Any member of a group folder can put a name there, so a symbolic link is followed only when
// the running user made it (as a dotfile manager does): one made by another user is neither
// read nor written. Only a regular file is opened, and never waited on: an open of a FIFO blocks
// until a writer comes, and a device's may act on it.
namespace KeptPath {

// The reasons given for a name that is not used.
QString otherUsersLink();
QString notRegularFile();

// Where a path leads once the running user's own links are followed.
struct Target
{
    HeldFolder::Place place;  // the path's own, or what the user's links name
    bool throughLink = false; // one of the user's links led there
    bool exists = false;      // a name other than a link is at `place`; `status` is its own
    struct stat status = {};
    QString failure; // why the path is not followed; nothing else is set then
};
Target resolve(const QString &path);
Target resolve(const HeldFolder::Place &place);

// A regular file opened by `flags` (O_CREAT makes a missing one with `newFileMode`, less the
// umask), or why it was not.
struct Opened
{
    int fd = -1;
    bool missing = false; // nothing at all has the name
    QString failure;
};
Opened open(const QString &path, int flags, mode_t newFileMode = 0666);

// A file's mode kept within newFileMode: the read and write bits it does not give are taken
// away, the others left. A secret saved as 0600 so stays 0600 whatever the file was before.
mode_t narrowed(mode_t mode, mode_t newFileMode);

// The file open at fd, whose status is given, narrowed so; false, with errno set, when the
// mode cannot be changed.
bool narrow(int fd, const struct stat &status, mode_t newFileMode);

// Makes a folder the program writes in, and those above it, as makeFolder does; a folder that
// is another user's link is refused with the same words as a file is.
std::optional<QString> makeFolder(const QString &folder);

// Renames a kept file to another name in the same folder; the system's reason when it cannot.
std::optional<QString> rename(const QString &from, const QString &to);

// Removes the name (a link itself, never what it leads to); the system's reason when it cannot.
std::optional<QString> remove(const HeldFolder::Place &place);
std::optional<QString> remove(const QString &path);

} // namespace KeptPath
