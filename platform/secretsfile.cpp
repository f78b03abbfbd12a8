#include "secretsfile.h"

#include "inifile.h"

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
bool SecretsFile::prepareFile() const
{
    if (QFile::exists(m_path))
        return restrictPermissions();
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        return false;
    file.close();
    return restrictPermissions();
}

std::optional<QString> SecretsFile::value(const QString &section, const QString &key) const
{
    return IniFile(m_path).value(section, key);
}

bool SecretsFile::setValue(const QString &section, const QString &key, const QString &value)
{
    return prepareFile() && writeIniValue(m_path, section, key, value);
}

bool SecretsFile::remove(const QString &section, const QString &key)
{
    if (!QFile::exists(m_path))
        return true;
    return prepareFile() && writeIniValue(m_path, section, key, std::nullopt);
}
