#pragma once

#include <QByteArray>
#include <QString>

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
FileSave saveWholeFile(const QString &path, const QByteArray &bytes);
