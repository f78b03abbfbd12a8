#include "cdirectoryscan.h"

#include "cfiletable.h"
#include "cshareddirectories.h"
#include "heldfolder.h"
#include "modglobalthings.h"
#include "modmp3new.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

QStringList whereNow(const QStringList &directories)
{
    QStringList now;
    for (const QString &directory : directories)
        now.append(cSharedDirectories::whereNow(directory));
    return now;
}

} // namespace

cDirectoryScan::cDirectoryScan(cFileTable &table, const cExtensionFilter &filter,
                               const QStringList &sharedDirectories, modMP3New &mp3,
                               QObject *parent)
    : QObject(parent), m_table(table), m_filter(filter),
      m_sharedDirectories(whereNow(sharedDirectories)), m_mp3(mp3)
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
        if (m_stack.empty()) {
            if (m_roots.isEmpty()) {
                emit finished();
                return;
            }
            // A folder in the data folder is read through the folder the run holds, wherever
            // that is now (see HeldFolder).
            const QString root = m_roots.takeFirst();
            enter(root, QFile::encodeName(HeldFolder::reachablePath(root)));
            continue;
        }
        Frame &frame = m_stack.back();
        if (frame.next == frame.entries.size()) {
            m_stack.pop_back();
            continue;
        }
        visit(frame, frame.next++);
    }
    QTimer::singleShot(0, this, &cDirectoryScan::runSlice);
}

namespace {

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isAscii(const char *name, size_t length)
{
    return std::all_of(name, name + length, [](char c) { return uchar(c) < 0x80; });
}

bool isFileType(unsigned char type)
{
    return type == DT_REG || type == DT_LNK;
}

// A name that is not UTF-8 has no text by which a peer could ask for it: its file or folder
// is left out, and told once in the run, in its folder as the user named it.
void tellNotShared(const QString &directory, const char *localName)
{
    static QSet<QByteArray> told;
    const QByteArray path = QFile::encodeName(directory) + localName;
    if (told.contains(path))
        return;
    told.insert(path);
    std::fprintf(stderr, "corvdb: not shared, its name is not UTF-8: %s\n",
                 qPrintable(QString::fromUtf8(path)));
}

} // namespace

void cDirectoryScan::enter(const QString &directory, const QByteArray &localPath)
{
    Frame frame;
    frame.directory =
        directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    frame.localPath = localPath.endsWith('/') ? localPath : localPath + '/';
    // One read of the folder gives every name with its type; a folder that cannot be read
    // adds nothing.
    frame.listing.reset(opendir(frame.localPath.constData()), [](DIR *listing) {
        if (listing)
            closedir(listing);
    });
    if (DIR *listing = frame.listing.get()) {
        while (const dirent *found = readdir(listing)) {
            const char *localName = found->d_name;
            if (isDotOrDotDot(localName))
                continue;
            const size_t length = strlen(localName);
            Entry entry{qint32(frame.names.size()), quint32(frame.localNames.size()),
                        quint32(length), found->d_type, isAscii(localName, length)};
            // Qt takes file names on this system as UTF-8: what decodeName does, without
            // its detour.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                          QStringDecoder::Flag::ConvertInitialBom);
            QString name = entry.ascii ? QString::fromLatin1(localName, qsizetype(length))
                                       : utf8(QByteArrayView(localName, qsizetype(length)));
            if (utf8.hasError()) {
                tellNotShared(frame.directory, localName);
                continue;
            }
            frame.names.append(std::move(name));
            entry.wanted = isFileType(entry.type) && m_filter.accepts(frame.names.constLast());
            frame.localNames.append(localName, qsizetype(length) + 1); // with its NUL
            frame.entries.push_back(entry);
        }
    }
    // Sorted by name, so that a tree gets the same row numbers on every machine. Where one
    // of two names is ASCII their bytes compare as their texts do.
    std::sort(frame.entries.begin(), frame.entries.end(), [&frame](const Entry &a, const Entry &b) {
        if (a.ascii || b.ascii)
            return std::string_view(frame.localName(a), a.length) <
                   std::string_view(frame.localName(b), b.length);
        return frame.names.at(a.name) < frame.names.at(b.name);
    });
    m_stack.push_back(std::move(frame));
}

void cDirectoryScan::visit(Frame &frame, size_t index)
{
    Entry &entry = frame.entries[index];
    const char *localName = frame.localName(entry);
    const QString &name = frame.names.at(entry.name);
    if (entry.type == DT_UNKNOWN) { // file systems that give no type in the listing
        struct stat status;
        if (fstatat(dirfd(frame.listing.get()), localName, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        entry.type = S_ISDIR(status.st_mode)   ? DT_DIR
                     : S_ISREG(status.st_mode) ? DT_REG
                     : S_ISLNK(status.st_mode) ? DT_LNK
                                               : DT_UNKNOWN;
        entry.wanted = isFileType(entry.type) && m_filter.accepts(name);
    }
    if (entry.type == DT_DIR) {
        // Depth first, before the next entry; the frame may move.
        enter(frame.directory + name, frame.localPath + localName + '/');
        return;
    }
    // Devices, pipes and sockets are no files to share; only a file the filter takes is
    // looked at further.
    if (!entry.wanted)
        return;
    if (!entry.stated)
        statAhead(frame, index);
    if (!entry.regular)
        return;
    // Never into a linked folder (no loops); a linked file only with a shared target.
    if (entry.type == DT_LNK &&
        !liesInSharedDirectory(
            QFileInfo(QFile::decodeName(frame.localPath + localName)).canonicalFilePath()))
        return;
    take(frame.directory, name,
         entry.ascii ? QByteArrayView(localName, entry.length) : QByteArrayView(), entry.size,
         entry.modified);
}

void cDirectoryScan::statAhead(Frame &frame, size_t index)
{
    const int folder = dirfd(frame.listing.get());
    int stated = 0;
    for (size_t i = index; i < frame.entries.size() && stated < StatBatch; ++i) {
        Entry &entry = frame.entries[i];
        if (!entry.wanted || entry.stated)
            continue;
        struct stat status;
        entry.stated = true;
        entry.regular =
            fstatat(folder, frame.localName(entry), &status, 0) == 0 && S_ISREG(status.st_mode);
        if (entry.regular) {
            entry.size = status.st_size;
            entry.modified =
                qint64(status.st_mtim.tv_sec) * 1000 + qint64(status.st_mtim.tv_nsec) / 1000000;
        }
        ++stated;
    }
}

bool cDirectoryScan::liesInSharedDirectory(const QString &path) const
{
    if (path.isEmpty())
        return false;
    return std::any_of(m_sharedDirectories.cbegin(), m_sharedDirectories.cend(),
                       [&](const QString &shared) { return path.startsWith(shared); });
}

QString cDirectoryScan::extensionOf(const QString &name)
{
    const QStringView seen = QStringView(name).mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    if (!m_extensionSeen || *m_extensionSeen != seen) {
        m_extensionSeen = seen.toString();
        m_extension = modGlobalThings::GetExtension(name);
    }
    return m_extension;
}

cFileRow cDirectoryScan::fileRow(qint32 index, const QString &directory, const QString &name,
                                 qint64 size, modMP3New &mp3, QByteArrayView utf8Name,
                                 const QString &extension)
{
    cFileRow row;
    row.name = name;
    row.directory = directory;
    row.size = QString::number(size);
    row.extension = extension.isNull() ? modGlobalThings::GetExtension(name) : extension;
    if (row.extension == QLatin1String("mp3"))
        row.description = mp3.GetMP3Info(directory + name, true);
    // A description that tells nothing stays out of the hit, as for files of other kinds:
    // peers read a text between the NULs as an extension of the record.
    const QString carried = row.description == modMP3New::unknown() ? QString() : row.description;
    row.hitRecord = utf8Name.isEmpty()
                        ? cFileTable::hitRecord(index, qint32(size), name, carried)
                        : cFileTable::hitRecord(index, qint32(size), utf8Name, carried.toUtf8());
    row.available = QStringLiteral("t");
    return row;
}

void cDirectoryScan::take(const QString &directory, const QString &name, QByteArrayView utf8Name,
                          qint64 size, qint64 modified)
{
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
        m_table.addRow(
            fileRow(m_table.FileIDMax(), directory, name, size, m_mp3, utf8Name, extensionOf(name)),
            modified);
        return;
    }
    const cFileRow &row = m_table.row(found);
    if (row.size != QString::number(size) || m_table.modifiedWhenMade(found) != modified)
        m_table.rewriteRow(
            found, fileRow(found, directory, name, size, m_mp3, utf8Name, extensionOf(name)),
            modified);
    else
        m_table.setAvailable(found, true);
}
