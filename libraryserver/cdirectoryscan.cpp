#include "cdirectoryscan.h"

#include "cfiletable.h"
#include "modglobalthings.h"
#include "modmp3new.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>

#include <algorithm>
#include <limits>

cDirectoryScan::cDirectoryScan(cFileTable &table, const cExtensionFilter &filter,
                               const QStringList &sharedDirectories, modMP3New &mp3,
                               QObject *parent)
    : QObject(parent), m_table(table), m_filter(filter), m_sharedDirectories(sharedDirectories),
      m_mp3(mp3)
{
}

void cDirectoryScan::start(const QStringList &directories)
{
    m_roots = directories;
    QTimer::singleShot(0, this, &cDirectoryScan::runSlice);
}

void cDirectoryScan::runSlice()
{
    QElapsedTimer slice;
    slice.start();
    while (!slice.hasExpired(SliceMs)) {
        if (m_stack.isEmpty()) {
            if (m_roots.isEmpty()) {
                emit finished();
                return;
            }
            const QString root = m_roots.takeFirst();
            enter(root, QFile::encodeName(root));
            continue;
        }
        Frame &frame = m_stack.last();
        if (frame.next == frame.entries.size()) {
            m_stack.removeLast();
            continue;
        }
        // visit may grow the stack: work on a copy of the entry.
        const Entry entry = frame.entries[frame.next++];
        visit(m_stack.last(), entry);
    }
    QTimer::singleShot(0, this, &cDirectoryScan::runSlice);
}

void cDirectoryScan::enter(const QString &directory, const QByteArray &localPath)
{
    Frame frame;
    const bool slash = directory.endsWith(QLatin1Char('/'));
    frame.directory = slash ? directory : directory + QLatin1Char('/');
    frame.localPath = slash ? localPath : localPath + '/';
    // One read of the folder gives every name with its type; a folder that cannot be read
    // adds nothing.
    frame.listing.reset(opendir(frame.localPath.constData()), [](DIR *listing) {
        if (listing)
            closedir(listing);
    });
    if (DIR *listing = frame.listing.get()) {
        while (const dirent *found = readdir(listing)) {
            const QByteArray localName(found->d_name);
            if (localName == "." || localName == "..")
                continue;
            // Qt takes file names on this system as UTF-8: what decodeName does, without its
            // detour.
            frame.entries.push_back({QString::fromUtf8(localName), localName, found->d_type});
        }
    }
    // Sorted by name, so that a tree gets the same row numbers on every machine.
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    m_stack.append(std::move(frame));
}

void cDirectoryScan::visit(const Frame &frame, const Entry &entry)
{
    // Only entries of a folder that could be listed come here.
    const int folder = dirfd(frame.listing.get());
    const char *name = entry.localName.constData();
    unsigned char type = entry.type;
    struct stat status;
    if (type == DT_UNKNOWN) { // file systems that give no type in the listing
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        type = S_ISDIR(status.st_mode)   ? DT_DIR
               : S_ISREG(status.st_mode) ? DT_REG
               : S_ISLNK(status.st_mode) ? DT_LNK
                                         : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
        // Depth first, before the next entry.
        enter(frame.directory + entry.name, frame.localPath + entry.localName);
        return;
    }
    // Devices, pipes and sockets are no files to share; only a file the filter takes is
    // looked at further.
    if ((type != DT_REG && type != DT_LNK) || !m_filter.accepts(entry.name))
        return;
    if (fstatat(folder, name, &status, 0) != 0 || !S_ISREG(status.st_mode))
        return;
    // Never into a linked folder (no loops); a linked file only with a shared target.
    if (type == DT_LNK &&
        !liesInSharedDirectory(QFileInfo(frame.directory + entry.name).canonicalFilePath()))
        return;
    take(frame.directory, entry.name, status);
}

bool cDirectoryScan::liesInSharedDirectory(const QString &path) const
{
    if (path.isEmpty())
        return false;
    return std::any_of(m_sharedDirectories.cbegin(), m_sharedDirectories.cend(),
                       [&](const QString &shared) { return path.startsWith(shared); });
}

cFileRow cDirectoryScan::fileRow(qint32 index, const QString &directory, const QString &name,
                                 qint64 size, modMP3New &mp3)
{
    cFileRow row;
    row.name = name;
    row.directory = directory;
    row.size = QString::number(size);
    row.extension = modGlobalThings::GetExtension(name);
    if (row.extension == QLatin1String("mp3"))
        row.description = mp3.GetMP3Info(directory + name, true);
    row.hitRecord = cFileTable::hitRecord(index, qint32(size), name, row.description);
    row.available = QStringLiteral("t");
    return row;
}

void cDirectoryScan::take(const QString &directory, const QString &name, const struct stat &status)
{
    const qint64 size = status.st_size;
    const qint64 modified =
        qint64(status.st_mtim.tv_sec) * 1000 + qint64(status.st_mtim.tv_nsec) / 1000000;
    if (size == 0)
        return; // an empty file is not shared; a row it had stays unavailable
    const qint32 found = m_table.findRow(directory, name);
    if (size > std::numeric_limits<qint32>::max()) {
        // A hit record holds the size in 32 bits.
        emit Error(OverflowError,
                   QStringLiteral("Add file Overflow: %1 is 2 GB or larger index:%2 array "
                                  "size:%3 ubound:%3")
                       .arg(directory + name)
                       .arg(found < 0 ? m_table.FileIDMax() : found)
                       .arg(m_table.lastRowIndex()));
        return;
    }
    if (found < 0) {
        m_table.addRow(fileRow(m_table.FileIDMax(), directory, name, size, m_mp3), modified);
        return;
    }
    const cFileRow &row = m_table.row(found);
    if (row.size != QString::number(size) || m_table.modifiedWhenMade(found) != modified)
        m_table.rewriteRow(found, fileRow(found, directory, name, size, m_mp3), modified);
    else
        m_table.setAvailable(found, true);
}
