#pragma once

#include <QString>

// The user's Open and Delete on shared files (uploads and library lists). Both act only on a
// file inside a shared folder; the page of shared files may also be opened.
namespace SharedFileActions {

// Whether the desktop would run the file rather than show it: an exec bit, or a type that
// starts a program.
bool isRunnable(const QString &path);

// Hands the file to the desktop's opener; one that could run as a program only after a yes.
// False when it is not a shared file (nothing is asked then).
bool open(const QString &path, const QString &pagePath);

// Removes the directory entry when its real folder lies inside a shared folder: a link goes,
// never its target. False when nothing was removed.
bool remove(const QString &path);

} // namespace SharedFileActions
