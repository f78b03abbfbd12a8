#pragma once

#include "savewholefile.h"
#include "titlelist.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The list files of the data folder. A line ends at LF or CR LF; a title is UTF-8, and a
// title that is not valid UTF-8 is read as Latin-1. Files are written whole through a
// temporary file, so a failed write leaves the previous list in place.
namespace ListFiles {

// Titles longer than this many characters are skipped: no title is that long, and one such
// line would be matched against every window on every check pass.
constexpr qsizetype MaxLineLength = 4096;

// What a reader noticed beside the titles it returns.
struct ReadNotes
{
    qsizetype tooLong = 0; // lines skipped for their length
    bool unmarked = false; // a checked-list line without the 0xFF mark and digit was read
    QString unreadable;    // why a file that exists could not be read; it gave no titles
};

// "popups.ini" and "expopups.ini": per line the title, 0xFF, a digit, CR LF; the digit "1" to
// "9" means checked. A line typed by hand without the mark is a checked title as it stands,
// and so is the title before a mark that ends the line; empty lines are skipped. A missing
// file gives an empty list, and so does one that cannot be read, noted in `notes`.
QList<TitleEntry> readChecked(const QString &path, ReadNotes *notes = nullptr);
// The entries of such a file's bytes, read already.
QList<TitleEntry> checkedEntries(const QByteArray &bytes, ReadNotes *notes = nullptr);
// The digit is "1" for checked entries when `withChecks`, else always "0".
FileSave writeChecked(const QString &path, const QList<TitleEntry> &entries, bool withChecks);

// "banned.ini" and "popups.dat": one title per line, empty lines included.
QStringList readPlain(const QString &path, ReadNotes *notes = nullptr);
QByteArray plainText(const QStringList &titles);
FileSave writePlain(const QString &path, const QStringList &titles);

QString decodeTitle(QByteArray bytes);

// Replaces the file by the bytes: a temporary file beside it, renamed over it when complete.
FileSave writeAll(const QString &path, const QByteArray &bytes);

} // namespace ListFiles
