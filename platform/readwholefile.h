#pragma once

#include "openfile.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A file read whole, or the reason it was not, in the system's words.
struct FileRead
{
    QByteArray bytes;
    bool isMissing = false; // nothing has the name
    QString reason;         // why it was not read; empty when it was or is missing
    // The file read, for a save that replaces it only while it is still the one read.
    dev_t device = 0;
    ino_t inode = 0;

    bool read() const { return !isMissing && reason.isEmpty(); }
    bool missing() const { return isMissing; }
    // It exists, yet what it holds is unknown: a save over it would lose that. A name that
    // cannot be opened (a link to nothing, another user's link, a FIFO) is one too.
    bool unreadable() const { return !reason.isEmpty(); }
    QString failure() const;
};

// Reads the file at path, every byte of it or none, as a kept file is opened (see KeptPath):
// anything but a regular file in its place, or a read that fails half-way, gives the reason and
// no bytes.
FileRead readWholeFile(const QString &path);
// The same, and the file read (nothing when none was) stays open in `keptOpen`.
FileRead readWholeFile(const QString &path, OpenFile &keptOpen);

// The same for a file the program keeps and writes back: one that exists but cannot be read is
// told on standard error with the reason, as a failed save is. The caller leaves it as it is.
FileRead readKeptFile(const QString &path);

// Reads the regular file open at fd from where it stands to its end, and closes it.
FileRead readOpenFile(int fd);

// The line readKeptFile writes for a kept file that exists but cannot be read.
void tellUnreadable(const QString &path, const QString &reason);
