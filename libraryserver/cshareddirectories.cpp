/*
 * Keeps a list of shared directories in which none lies within another, and tells whether a file
 * is beneath one of them. Paths are stored absolute with a closing slash, links resolved where the
 * directory exists, and whereNow resolves them again when a file is tested.
 */
#include "cshareddirectories.h"

#include "heldfolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString cSharedDirectories::normalized(const QString &directory)
{
    if (directory.isEmpty() || QDir::isRelativePath(directory))
        return {};
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    // A directory that cannot be resolved, such as one deleted since, keeps its cleaned path and
    // can still be compared with the list.
    QString path = canonical.isEmpty() ? QDir::cleanPath(directory) : canonical;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString cSharedDirectories::whereNow(const QString &directory)
{
    const QString canonical = QFileInfo(HeldFolder::reachablePath(directory)).canonicalFilePath();
    if (canonical.isEmpty())
        return directory;
    return canonical.endsWith(QLatin1Char('/')) ? canonical : canonical + QLatin1Char('/');
}

// Both end in "/", so a prefix test compares whole path components.
bool cSharedDirectories::isAtOrBeneath(const QString &directory, const QString &ancestor)
{
    return directory.startsWith(ancestor, Qt::CaseSensitive);
}

qint16 cSharedDirectories::AddDirectory(const QString &newDirectory)
{
    const QString added = normalized(newDirectory);
    if (added.isEmpty())
        return 1;
    // Adding /a/ drops a listed /a/b/, or /a/ itself, which is then appended anew; adding /a/b/
    // under a listed /a/ answers 1.
    m_directories.removeIf([&](const QString &listed) { return isAtOrBeneath(listed, added); });
    for (const QString &listed : std::as_const(m_directories)) {
        if (isAtOrBeneath(added, listed))
            return 1;
    }
    m_directories.append(added);
    return 0;
}

qint16 cSharedDirectories::RemoveDirectory(const QString &oldDirectory)
{
    if (!oldDirectory.endsWith(QLatin1Char('/')))
        return 1;
    return m_directories.removeOne(normalized(oldDirectory)) ? 0 : 1;
}

bool cSharedDirectories::CheckIfDirectoryShared(const QString &dirToCheck) const
{
    const QString checked = normalized(dirToCheck);
    return !checked.isEmpty() && m_directories.contains(checked);
}

bool cSharedDirectories::holdsFile(const QString &canonicalPath) const
{
    return !canonicalPath.isEmpty() &&
           std::any_of(m_directories.cbegin(), m_directories.cend(), [&](const QString &listed) {
               // canonicalPath must be resolved already, as the listed side is resolved here.
               return isAtOrBeneath(canonicalPath, whereNow(listed));
           });
}
