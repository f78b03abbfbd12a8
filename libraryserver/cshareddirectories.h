#pragma once

#include <QStringList>

// The list of shared directories. Entries are canonical absolute paths ending in "/",
// compared with case; the list never holds a directory together with one beneath it.
class cSharedDirectories
{
public:
    // 0 added, 1 not added (it lies beneath a listed directory, or is not absolute).
    // Listed directories at or beneath the new one are dropped.
    qint16 AddDirectory(const QString &newDirectory);
    // 0 removed, 1 when no entry equals it. Without its closing "/" nothing matches.
    qint16 RemoveDirectory(const QString &oldDirectory);
    void ClearDirectories() { m_directories.clear(); }
    QStringList GetDirectories() const { return m_directories; }
    // Whether exactly this directory is listed ("/" appended when missing).
    bool CheckIfDirectoryShared(const QString &dirToCheck) const;
    // Whether the file at this canonical path lies in a listed directory, where it is now, or
    // beneath one.
    bool holdsFile(const QString &canonicalPath) const;

    // The form a directory is listed in: canonical when it exists, else cleaned; always
    // ending in "/". Empty for a relative or empty path.
    static QString normalized(const QString &directory);
    // The canonical path, ending in "/", of a listed directory where it is now: one in the held
    // data folder wherever that folder is (see HeldFolder). As listed when it cannot be found.
    static QString whereNow(const QString &directory);

private:
    static bool isAtOrBeneath(const QString &directory, const QString &ancestor);

    QStringList m_directories;
};
