#pragma once

#include "inifile.h"
#include "savewholefile.h"

#include <QList>
#include <QString>

#include <optional>

// A small INI file of secrets (passwords) that only its owner may read: it is made with
// mode 0600 and never written wider, whatever a save goes through; a file found wider is
// narrowed when it is opened. Values are held in clear, so callers never log or show them.
class SecretsFile
{
public:
    explicit SecretsFile(const QString &path);

    QString path() const { return m_path; }

    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };

    // The file as it is now. One that exists but cannot be read (a link to nothing too) gives
    // an empty document whose loadFailure() says why, told on standard error: a reader that
    // needs a password tells that apart from a password that is not set.
    IniFile read() const;
    // nullopt when the file, the section or the key is missing, or the file cannot be read.
    std::optional<QString> value(const QString &section, const QString &key) const;
    FileSave setValue(const QString &section, const QString &key, const QString &value);
    // All of them in one save, or none.
    FileSave setValues(const QList<Entry> &entries);
    FileSave remove(const QString &section, const QString &key);

private:
    void narrowPermissions() const;

    QString m_path;
};
