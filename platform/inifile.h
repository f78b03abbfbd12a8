#pragma once

#include "readwholefile.h"
#include "saveslock.h"
#include "savewholefile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An INI file held in memory: "[section]" lines open a section, "key=value" lines hold a
// value. Section and key names match without regard to letter case. A value comes back
// whole, with the blanks at its ends and one pair of enclosing quotes taken off. Writes
// replace a value in place, add what is missing and leave every other line (unknown
// sections, keys, comments) as it was, byte for byte; save() writes the whole file at once,
// atomically. The file is UTF-8; a line that is not valid UTF-8 is read as Latin-1.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    // Reads the file; a file that does not exist gives an empty document. False when it exists
    // but cannot be read whole: the document is then empty, and no save replaces the file.
    bool load(const QString &path);
    // The same from what was read of the file at path.
    bool load(const QString &path, const FileRead &file);
    // Writes the whole document to the file it was loaded from (or the given path; a new file
    // gets newFileMode, see saveWholeFile). After a failed load nothing is written: what the
    // file holds is unknown, and the save fails with "cannot read it: REASON", told on standard
    // error once per file in the run.
    FileSave save() const { return save(m_path); }
    FileSave save(const QString &path, mode_t newFileMode = 0666) const;
    // The whole document as the file holds it.
    QByteArray bytes() const;
    // Why the document may not be saved (told as save tells it); empty when it may.
    QString saveRefusal() const;

    QString path() const { return m_path; }
    // Why the file could not be read at the last load; empty when it was, or is not there.
    QString loadFailure() const { return m_loadFailure; }

    // nullopt when the section or the key is absent; the empty text for an empty value.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback) const
    {
        return value(section, key).value_or(fallback);
    }
    // The value as the file's bytes hold it, for a value that is bytes rather than text in any
    // encoding; empty when the section or the key is absent.
    QByteArray rawValue(const QString &section, const QString &key) const;
    // Line breaks and NULs in the value become blanks: they would break the file apart.
    void setValue(const QString &section, const QString &key, const QString &value);
    // nullopt removes the key.
    void setValueOrRemove(const QString &section, const QString &key,
                          const std::optional<QString> &value);
    void remove(const QString &section, const QString &key);
    // Drops every line that holds text but neither a section, a "key=value" nor a ";" comment:
    // what is left of a line cut short, which nothing reads.
    void dropLinesWithoutValue();

    QStringList lines() const;

private:
    // The index of the line that value() reads for the key; -1 when the section or the key is
    // absent.
    qsizetype lineOf(const QString &section, const QString &key) const;
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;

    struct Line
    {
        QString text;
        QByteArray bytes; // as the file holds it, without the line feed
    };
    void setLine(qsizetype index, const QString &text);
    void insertLine(qsizetype index, const QString &text);

    QString m_path;
    QString m_loadFailure;
    QByteArray m_marks;  // byte-order marks at the file's start
    QByteArray m_ending; // what ends a line before its line feed: the first line's carriage returns
    QList<Line> m_lines;
};

// Single-key conveniences: each call reads the file, a write also saves it.
QString readIniValue(const QString &path, const QString &section, const QString &key,
                     const QString &fallback);
FileSave writeIniValue(const QString &path, const QString &section, const QString &key,
                       const std::optional<QString> &value);

// A change of a file that another process may change at the same time: the file is read,
// `change` alters the document and says whether to save it, and the whole file is saved, while
// the lock of the saves in the file's folder is held (SavesLock), so that the two take turns.
// Where the lock cannot be had (its holder is held up, or this process is asked to stop), the
// save goes on without it: it puts its file in place only over the one it read, and makes its
// change again on what another process saved meanwhile (rewriteWholeFile), so that neither
// change is lost; `change` may be called more than once. Nothing saved counts as saved.
FileSave changeIniFile(const QString &path, const std::function<bool(IniFile &)> &change,
                       SavesLock::Wait wait = SavesLock::Wait::Bounded);
