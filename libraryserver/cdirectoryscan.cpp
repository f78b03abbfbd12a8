#include "cdirectoryscan.h"

#include "cfiletable.h"
#include "modglobalthings.h"
#include "modmp3new.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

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
            enter(m_roots.takeFirst());
            continue;
        }
        Frame &frame = m_stack.last();
        if (frame.next == frame.entries.size()) {
            m_stack.removeLast();
            continue;
        }
        const QFileInfo entry = frame.entries.at(frame.next++);
        visit(frame.directory, entry);
    }
    QTimer::singleShot(0, this, &cDirectoryScan::runSlice);
}

void cDirectoryScan::enter(const QString &directory)
{
    Frame frame;
    frame.directory = directory.endsWith(QLatin1Char('/')) ? directory : directory + '/';
    // Sorted by name, so that a tree gets the same row numbers on every machine. A folder
    // that cannot be read adds nothing.
    frame.entries =
        QDir(frame.directory)
            .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name);
    m_stack.append(frame);
}

void cDirectoryScan::visit(const QString &directory, const QFileInfo &entry)
{
    if (entry.isSymLink()) {
        // Never into a linked folder (no loops); a linked file only with a shared target.
        if (entry.isFile() && liesInSharedDirectory(entry.canonicalFilePath()))
            take(directory, entry);
    } else if (entry.isDir()) {
        enter(directory + entry.fileName()); // depth first, before the next entry
    } else if (entry.isFile()) {
        take(directory, entry); // devices, pipes and sockets are no files to share
    }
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

void cDirectoryScan::take(const QString &directory, const QFileInfo &file)
{
    const QString name = file.fileName();
    if (!m_filter.accepts(name))
        return;
    const qint64 size = file.size();
    const qint64 modified = file.lastModified().toMSecsSinceEpoch();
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
