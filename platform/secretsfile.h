#pragma once

#include <QString>

#include <optional>

// A small INI file of secrets (passwords) that only its owner may read: it is made with
// mode 0600 and never written wider; a file found wider is narrowed when it is opened.
// Values are held in clear, so callers never log or show them.
class SecretsFile
{
public:
    explicit SecretsFile(const QString &path);

    QString path() const { return m_path; }

    // nullopt when the file, the section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    bool setValue(const QString &section, const QString &key, const QString &value);
    bool remove(const QString &section, const QString &key);

    // Mode 0600 for an existing file; false when it cannot be set.
    bool restrictPermissions() const;

private:
    bool prepareFile() const;

    QString m_path;
};
