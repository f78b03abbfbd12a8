#pragma once

#include <QByteArray>
#include <QString>

// A file read whole, or the reason it was not, in the system's words.
struct FileRead
{
    QByteArray bytes;
    int error = 0; // of the call that failed; ENOENT for a missing file

    bool read() const { return error == 0; }
    bool missing() const;
    // It exists, yet what it holds is unknown: a save over it would lose that.
    bool unreadable() const { return !read() && !missing(); }
    QString failure() const;
};

// Reads the file at path, every byte of it or none: a folder in its place, or a read that
// fails half-way, gives the reason and no bytes.
FileRead readWholeFile(const QString &path);

// The same for a file the program keeps and writes back: one that exists but cannot be read is
// told on standard error with the reason, as a failed save is. The caller leaves it as it is.
FileRead readKeptFile(const QString &path);

// The line readKeptFile writes for a kept file that exists but cannot be read.
void tellUnreadable(const QString &path, const QString &reason);
