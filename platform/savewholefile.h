#pragma once

#include "heldfolder.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What a save gave: the reason it failed, empty when the file holds the new bytes.
struct FileSave
{
    QString failure;

    bool saved() const { return failure.isEmpty(); }
    explicit operator bool() const { return saved(); }
};

// Replaces the file at path with bytes, all or nothing. The bytes go to a temporary file
// beside it, every one of them is checked to have reached the disk, and only then does the
// temporary file take the old one's place. On any failure the old file stays as it was and a
// line on standard error names the file and the reason.
//
// The path is opened as a kept file (see KeptPath): through the user's own link the bytes go
// beside and over the file it names; another user's link, or anything but a regular file, is
// refused, and so is a file the running user may not write (made read-only): the rename would
// replace it all the same. A new file gets newFileMode less the umask; a replaced one keeps its
// mode within newFileMode (see KeptPath::narrowed) and, where the user may give it, its group,
// each before the first byte is written. The temporary file's name is one UnfinishedSaves knows,
// so that one a killed save leaves is found and removed later.
FileSave saveWholeFile(const QString &path, const QByteArray &bytes, mode_t newFileMode = 0666);
// The same for a name in a folder held open; the path names it in messages.
FileSave saveWholeFile(const HeldFolder::Place &place, const QString &path, const QByteArray &bytes,
                       mode_t newFileMode = 0666);

// Tells a save refused before it began as saveWholeFile tells a failed one, and gives it.
FileSave saveFailed(const QString &path, const QString &reason);
