#pragma once

#include <QString>

struct stat;

// Root's run on a user's data folder (a sudo mistake) must leave that folder usable by its
// user: what a program makes in a folder that another user owns takes that folder's owner and
// group, and a file it replaces keeps the owner, group and mode it had. Each is done where the
// system allows it (only root may give a file away) and quietly left where it does not.
namespace FileOwner {

// The file or folder open at fd, made by this process at path, takes the owner and group of
// the folder it is in when another user owns that folder. One this process does not own is
// left as it is.
void adoptFolderOwner(int fd, const QString &path);

// The file open at fd, which takes the place of `replaced`, gets its owner, group and mode.
void keepOwner(int fd, const struct stat &replaced);

} // namespace FileOwner
