#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An INI file held in memory: "[section]" lines open a section, "key=value" lines hold a
// value. Section and key names match without regard to letter case. A value comes back
// whole, with the blanks at its ends and one pair of enclosing quotes taken off. Writes
// replace a value in place, add what is missing and leave every other line (unknown
// sections, keys, comments) as it was; save() writes the whole file at once, atomically.
// The file is UTF-8; a line that is not valid UTF-8 is read as Latin-1.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    // Reads the file; a file that does not exist gives an empty document.
    bool load(const QString &path);
    // Writes the whole document to the file it was loaded from (or the given path).
    bool save() const { return save(m_path); }
    bool save(const QString &path) const;

    QString path() const { return m_path; }

    // nullopt when the section or the key is absent; the empty text for an empty value.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback) const
    {
        return value(section, key).value_or(fallback);
    }
    // Line breaks and NULs in the value become blanks: they would break the file apart.
    void setValue(const QString &section, const QString &key, const QString &value);
    // nullopt removes the key.
    void setValueOrRemove(const QString &section, const QString &key,
                          const std::optional<QString> &value);
    void remove(const QString &section, const QString &key);
    // Drops every line that holds text but neither a section, a "key=value" nor a ";" comment:
    // what is left of a line cut short, which nothing reads.
    void dropLinesWithoutValue();

    QStringList lines() const { return m_lines; }
    // The index of the line that value() reads for the key (the file's line number counted
    // from 0, marks at its start left out); -1 when the section or the key is absent.
    qsizetype lineOf(const QString &section, const QString &key) const;

private:
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;

    QString m_path;
    QStringList m_lines;
};

// Single-key conveniences: each call reads the file, a write also saves it.
QString readIniValue(const QString &path, const QString &section, const QString &key,
                     const QString &fallback);
bool writeIniValue(const QString &path, const QString &section, const QString &key,
                   const std::optional<QString> &value);
