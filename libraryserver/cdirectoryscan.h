#pragma once

#include "cextensionfilter.h"
#include "cfilerow.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

class cFileTable;
class modMP3New;

// Walks directory trees into the file table, a slice at a time on the event loop so
// that corvdb keeps answering calls meanwhile. Every shared file found gets its row
// marked available: the row made for the same directory and name when there is one
// (rewritten when the file's size or modification time changed), else a new row.
// Links to directories are not followed; a linked file is shared only when its target
// lies in a shared directory. Empty files are not shared.
class cDirectoryScan : public QObject
{
    Q_OBJECT

public:
    static constexpr qint16 OverflowError = 6;
    static constexpr qint64 SliceMs = 5;

    // sharedDirectories are the canonical shared directories, ending in "/".
    cDirectoryScan(cFileTable &table, const cExtensionFilter &filter,
                   const QStringList &sharedDirectories, modMP3New &mp3, QObject *parent = nullptr);

    // Walks the directories in order, depth first; finished() follows the last entry.
    void start(const QStringList &directories);

    // The available row of a file of size bytes (below 2^31) made for row index, with
    // the MP3 description when its extension is "mp3".
    static cFileRow fileRow(qint32 index, const QString &directory, const QString &name,
                            qint64 size, modMP3New &mp3);

signals:
    void Error(short num, const QString &desc);
    void finished();

private:
    struct Entry
    {
        QString name;
        QByteArray localName; // as the file system holds it
        unsigned char type;   // as the listing gives it (DT_REG, DT_DIR, ...)
    };
    struct Frame
    {
        QString directory;            // ends in "/"
        QByteArray localPath;         // the same, as the file system holds it
        std::shared_ptr<DIR> listing; // open while its entries are visited: stat by name
        std::vector<Entry> entries;
        size_t next = 0;
    };

    void runSlice();
    void enter(const QString &directory, const QByteArray &localPath);
    void visit(const Frame &frame, const Entry &entry);
    void take(const QString &directory, const QString &name, const struct stat &status);
    bool liesInSharedDirectory(const QString &path) const;

    cFileTable &m_table;
    const cExtensionFilter m_filter;
    const QStringList m_sharedDirectories;
    modMP3New &m_mp3;
    QStringList m_roots;
    QList<Frame> m_stack;
};
