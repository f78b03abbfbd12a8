#pragma once

#include "cextensionfilter.h"
#include "cfilerow.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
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
    // the MP3 description when its extension is "mp3". utf8Name and extension, when given,
    // are the name as UTF-8 and its extension as GetExtension gives it, already at hand.
    static cFileRow fileRow(qint32 index, const QString &directory, const QString &name,
                            qint64 size, modMP3New &mp3, QByteArrayView utf8Name = {},
                            const QString &extension = {});

signals:
    void Error(short num, const QString &desc);
    void finished();

private:
    // Files stated in a row before their rows are made: with nothing else between system
    // calls, each costs less.
    static constexpr int StatBatch = 64;

    struct Entry
    {
        qint32 name;        // its text in the frame's names
        quint32 offset;     // its bytes in the frame's localNames, NUL-terminated
        quint32 length;     // the number of those bytes
        unsigned char type; // as the listing gives it (DT_REG, DT_DIR, ...)
        bool ascii;
        bool wanted = false;  // a file the filter takes
        bool stated = false;  // the fields below hold its stat
        bool regular = false; // a regular file, or a link to one
        qint64 size = 0;
        qint64 modified = 0; // ms since the epoch
    };
    struct Frame
    {
        QString directory;            // ends in "/"
        QByteArray localPath;         // the same, as the system reaches it
        std::shared_ptr<DIR> listing; // open while its entries are visited: stat by name
        QStringList names;            // the name of every entry
        QByteArray localNames;        // the same, as the file system holds them
        std::vector<Entry> entries;   // in the order of their names
        size_t next = 0;

        const char *localName(const Entry &entry) const
        {
            return localNames.constData() + entry.offset;
        }
    };

    void runSlice();
    void enter(const QString &directory, const QByteArray &localPath);
    void visit(Frame &frame, size_t index);
    void statAhead(Frame &frame, size_t index);
    // utf8Name: the name's bytes when they are its UTF-8, else empty.
    void take(const QString &directory, const QString &name, QByteArrayView utf8Name, qint64 size,
              qint64 modified);
    bool liesInSharedDirectory(const QString &path) const;
    QString extensionOf(const QString &name);

    cFileTable &m_table;
    const cExtensionFilter m_filter;
    // Where the shared folders are now, as a linked file's target is found.
    const QStringList m_sharedDirectories;
    modMP3New &m_mp3;
    QStringList m_roots;
    std::vector<Frame> m_stack;
    // The extension of the last file taken, as its name holds it and as GetExtension gives
    // it: most files of a folder share one.
    std::optional<QString> m_extensionSeen;
    QString m_extension;
};
