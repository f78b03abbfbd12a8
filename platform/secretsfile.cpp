#include "secretsfile.h"

#include "fileowner.h"
#include "readwholefile.h"

#include <QFile>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

SecretsFile::SecretsFile(const QString &path) : m_path(path)
{
    restrictPermissions();
}

bool SecretsFile::restrictPermissions() const
{
    if (!QFile::exists(m_path))
        return true;
    if ((QFile::permissions(m_path) &
         ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) == 0)
        return true;
    return QFile::setPermissions(m_path, OwnerOnly);
}

// The file exists with mode 0600 before anything is written into it; later saves replace it
// and keep its mode.
QString SecretsFile::prepareFile() const
{
    QFile file(m_path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
            return file.errorString();
        FileOwner::adoptFolderOwner(file.handle(), m_path);
        file.close();
    }
    if (!restrictPermissions())
        return QStringLiteral("it cannot be made readable by its owner only");
    return {};
}

IniFile SecretsFile::read() const
{
    const IniFile file(m_path);
    if (!file.loadFailure().isEmpty())
        tellUnreadable(m_path, file.loadFailure());
    return file;
}

std::optional<QString> SecretsFile::value(const QString &section, const QString &key) const
{
    return read().value(section, key);
}

FileSave SecretsFile::setValue(const QString &section, const QString &key, const QString &value)
{
    return setValues({{section, key, value}});
}

FileSave SecretsFile::setValues(const QList<Entry> &entries)
{
    if (const QString unprepared = prepareFile(); !unprepared.isEmpty())
        return {unprepared};
    IniFile file(m_path);
    for (const Entry &entry : entries)
        file.setValue(entry.section, entry.key, entry.value);
    return file.save();
}

FileSave SecretsFile::remove(const QString &section, const QString &key)
{
    if (!QFile::exists(m_path))
        return {};
    if (const QString unprepared = prepareFile(); !unprepared.isEmpty())
        return {unprepared};
    return writeIniValue(m_path, section, key, std::nullopt);
}
