#pragma once

#include <QString>

// Copies a file built into the program to target when nothing has that name, whole or not at
// all, readable by all (less the umask) and writable by its owner; the folder it goes in is
// made too, as a folder the program writes in (see KeptPath::makeFolder). A file already there
// may be one the user edited and is kept. A copy that fails is told on standard error and
// leaves nothing behind, so that the next start makes it again: one cut short would be taken
// for the user's own file for good.
//
// True when target is a file to use: the copy, or a file that was there. A name there that
// cannot be read (another user's link, a FIFO, a link to nothing) is told on standard error as
// an unreadable kept file, and left.
bool copyBuiltInWhenMissing(const QString &builtIn, const QString &target);
