#pragma once

#include "cpostinglist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <vector>

class cFileTable;

// What queries are matched against: per row of the file table, the lower-case name and the
// ready-made hit record of an available row (both empty for any other row), and an inverted
// index over the names. Names are UTF-8, so a byte substring test is a character substring
// test. The names lie one after the other in one buffer: a million of them are one block of
// memory to walk and to free, not a million.
//
// The index maps every three-byte sequence of a name to the rows holding it, and every single
// byte to the rows holding that byte (for query words of one or two bytes). A name holds a
// word only when it holds each of the word's sequences, so the rows in the lists of a query's
// words (the shortest list of each word) are the only candidates; each is confirmed by the real
// substring test, so the index never changes an answer, it only skips the names that cannot match.
class cSearchIndex
{
public:
    void RebuildSearchIndex(const cFileTable &table);
    // The same rebuild in steps, so that a caller can spread it over its event loop: begin,
    // every row of the table in order, then squeezeSome until it answers false.
    void beginRebuild(qint32 rowCount);
    void rebuildRow(const cFileTable &table, qint32 row);
    // Puts up to count of the rebuilt lists into their final form; false once none is left.
    bool squeezeSome(qsizetype count);
    // Frees about count lists' and rows' worth of what the index holds, so that a large index
    // can be let go in steps; false once it is empty.
    bool releaseSome(qsizetype count);
    // Follows one row of the table after it was added, changed, made available or withdrawn.
    void updateRow(const cFileTable &table, qint32 row);

    // The rows whose names hold every one of words, in row order, at most limit of them.
    QList<qint32> matchingRows(const QList<QByteArray> &words, qint16 limit) const;
    // The same answer from a test of every name in row order: what the index must agree with.
    QList<qint32> linearMatchingRows(const QList<QByteArray> &words, qint16 limit) const;

    qsizetype size() const { return qsizetype(m_nameSpans.size()); }
    QByteArrayView name(qsizetype row) const;
    const QByteArray &record(qsizetype row) const { return m_records.at(row); }

    // What the index costs beside the names, and the bytes of the names it covers.
    qsizetype indexBytes() const;
    qsizetype nameBytes() const;

    static QByteArray searchName(const QString &fileName) { return fileName.toLower().toUtf8(); }

private:
    static constexpr qsizetype TrigramLength = 3;
    // Rows of records freed in place of one list; the names go at once, being one buffer.
    static constexpr qsizetype ReleasedRowsPerList = 64;

    // Where a row's name lies in m_nameBytes.
    struct NameSpan
    {
        qsizetype start = 0;
        qsizetype size = 0;
    };

    static QList<quint32> trigrams(QByteArrayView text);
    static QList<quint8> distinctBytes(QByteArrayView text);
    void addPostings(qint32 row, QByteArrayView name);
    void removePostings(qint32 row, QByteArrayView name);
    // Gives row the name, leaving the bytes of its old one behind until they are many.
    void setName(qint32 row, QByteArrayView name);
    void compactNames();
    // The shortest of the lists a name must be in to hold word; none for the empty word.
    const cPostingList *smallestListFor(const QByteArray &word) const;
    bool holdsAll(qint32 row, const QList<QByteArray> &words) const;
    // The rows in every one of bitmaps whose names hold words, in row order.
    QList<qint32> bitmapMatchingRows(const std::vector<const cPostingList *> &bitmaps,
                                     const QList<QByteArray> &words, qint16 limit) const;

    std::vector<char> m_nameBytes;
    std::vector<NameSpan> m_nameSpans;
    qsizetype m_replacedNameBytes = 0; // in m_nameBytes, of names no row has now
    QList<QByteArray> m_records;
    QHash<quint32, cPostingList> m_trigrams;
    std::array<cPostingList, 256> m_bytes;
    // A rebuild's lists not yet squeezed, once every row is in.
    std::vector<cPostingList *> m_toSqueeze;
    bool m_rowsDone = false;
};
