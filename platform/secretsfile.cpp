/*
 * Looks up and changes values in an INI file that each call loads afresh, so nothing parsed is
 * kept between calls. Changes go into that loaded document, which is then saved whole with mode
 * 0600. The constructor narrows a file that is already there.
 */
#include "secretsfile.h"

#include "keptpath.h"
#include "readwholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t OwnerOnly = 0600;

} // namespace

SecretsFile::SecretsFile(const QString &path) : m_path(path)
{
    narrowPermissions();
}

// Through the file opened, never through a name that may be changed in between.
void SecretsFile::narrowPermissions() const
{
    const KeptPath::Opened file = KeptPath::open(m_path, O_RDONLY);
    // A file that is missing or cannot be opened is passed over without a message; read() tells a
    // failed load.
    if (file.fd < 0)
        return;
    struct stat status = {};
    if (::fstat(file.fd, &status) == 0)
        KeptPath::narrow(file.fd, status, OwnerOnly);
    ::close(file.fd);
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
    // The entries are applied in memory first, in list order, and one save follows.
    IniFile file(m_path);
    for (const Entry &entry : entries)
        file.setValue(entry.section, entry.key, entry.value);
    return file.save(m_path, OwnerOnly);
}

FileSave SecretsFile::remove(const QString &section, const QString &key)
{
    IniFile file(m_path);
    // Nothing to take out: the file is left as it is, or not made.
    if (file.loadFailure().isEmpty() && !file.value(section, key))
        return {};
    // A failed load comes here too, so the caller gets what save() gives, not a success.
    file.remove(section, key);
    return file.save(m_path, OwnerOnly);
}
