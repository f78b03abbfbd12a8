#include "csearchindex.h"

#include "cfiletable.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <utility>

namespace {

quint32 trigramAt(const QByteArray &text, qsizetype i)
{
    return quint32(quint8(text[i])) << 16 | quint32(quint8(text[i + 1])) << 8 |
           quint32(quint8(text[i + 2]));
}

} // namespace

QList<quint32> cSearchIndex::trigrams(const QByteArray &text)
{
    QList<quint32> keys;
    if (text.size() < TrigramLength)
        return keys;
    keys.reserve(text.size() - TrigramLength + 1);
    for (qsizetype i = 0; i + TrigramLength <= text.size(); ++i)
        keys.append(trigramAt(text, i));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QList<quint8> cSearchIndex::distinctBytes(const QByteArray &text)
{
    std::array<bool, 256> seen{};
    QList<quint8> bytes;
    for (const char c : text) {
        if (!std::exchange(seen[quint8(c)], true))
            bytes.append(quint8(c));
    }
    return bytes;
}

void cSearchIndex::addPostings(qint32 row, const QByteArray &name)
{
    for (const quint32 key : trigrams(name))
        m_trigrams[key].insert(quint32(row));
    for (const quint8 byte : distinctBytes(name))
        m_bytes[byte].insert(quint32(row));
}

void cSearchIndex::removePostings(qint32 row, const QByteArray &name)
{
    for (const quint32 key : trigrams(name)) {
        const auto list = m_trigrams.find(key);
        if (list == m_trigrams.end())
            continue;
        list->remove(quint32(row));
        if (list->isEmpty())
            m_trigrams.erase(list);
    }
    for (const quint8 byte : distinctBytes(name))
        m_bytes[byte].remove(quint32(row));
}

void cSearchIndex::RebuildSearchIndex(const cFileTable &table)
{
    beginRebuild(table.FileIDMax());
    for (qint32 r = 0; r < table.FileIDMax(); ++r)
        rebuildRow(table, r);
    while (squeezeSome(std::numeric_limits<qsizetype>::max())) {
    }
}

void cSearchIndex::beginRebuild(qint32 rowCount)
{
    m_names = QList<QByteArray>(rowCount);
    m_records = QList<QByteArray>(rowCount);
    m_trigrams.clear();
    m_bytes = {};
    m_toSqueeze.clear();
    m_rowsDone = false;
}

void cSearchIndex::rebuildRow(const cFileTable &table, qint32 row)
{
    if (!table.isAvailable(row))
        return;
    m_names[row] = searchName(table.row(row).name);
    m_records[row] = table.row(row).hitRecord;
    addPostings(row, m_names.at(row));
}

bool cSearchIndex::squeezeSome(qsizetype count)
{
    // The lists stay where they are until the rebuild ends: nothing is added or removed now.
    if (!std::exchange(m_rowsDone, true)) {
        m_toSqueeze.reserve(size_t(m_trigrams.size()) + m_bytes.size());
        for (cPostingList &list : m_trigrams)
            m_toSqueeze.push_back(&list);
        for (cPostingList &list : m_bytes)
            m_toSqueeze.push_back(&list);
    }
    const auto rows = quint32(m_names.size());
    for (; count > 0 && !m_toSqueeze.empty(); --count) {
        m_toSqueeze.back()->squeeze(rows);
        m_toSqueeze.pop_back();
    }
    if (m_toSqueeze.empty())
        m_toSqueeze.shrink_to_fit();
    return !m_toSqueeze.empty();
}

bool cSearchIndex::releaseSome(qsizetype count)
{
    for (auto list = m_trigrams.begin(); count > 0 && list != m_trigrams.end(); --count)
        list = m_trigrams.erase(list);
    for (cPostingList &list : m_bytes) {
        if (count > 0 && !list.isEmpty()) {
            list = {};
            --count;
        }
    }
    const qsizetype rows = std::max<qsizetype>(0, m_names.size() - count * ReleasedRowsPerList);
    m_names.resize(rows);
    m_records.resize(std::min(rows, m_records.size()));
    m_toSqueeze.clear();
    return !m_trigrams.isEmpty() || !m_names.isEmpty() ||
           std::any_of(m_bytes.cbegin(), m_bytes.cend(),
                       [](const cPostingList &list) { return !list.isEmpty(); });
}

void cSearchIndex::updateRow(const cFileTable &table, qint32 row)
{
    const bool shared = row < table.FileIDMax() && table.isAvailable(row);
    const QByteArray name = shared ? searchName(table.row(row).name) : QByteArray();
    if (row >= m_names.size()) {
        m_names.resize(row + 1);
        m_records.resize(row + 1);
    }
    if (m_names.at(row) != name) {
        removePostings(row, m_names.at(row));
        addPostings(row, name);
        m_names[row] = name;
    }
    m_records[row] = shared ? table.row(row).hitRecord : QByteArray();
}

const cPostingList *cSearchIndex::smallestListFor(const QByteArray &word) const
{
    static const cPostingList none;
    const cPostingList *smallest = nullptr;
    const auto consider = [&](const cPostingList *list) {
        if (!smallest || list->size() < smallest->size())
            smallest = list;
    };
    if (word.size() >= TrigramLength) {
        for (const quint32 key : trigrams(word)) {
            const auto list = m_trigrams.constFind(key);
            consider(list == m_trigrams.cend() ? &none : &*list);
        }
    } else {
        for (const quint8 byte : distinctBytes(word))
            consider(&m_bytes[byte]);
    }
    return smallest;
}

bool cSearchIndex::holdsAll(qint32 row, const QList<QByteArray> &words) const
{
    const QByteArray &name = m_names.at(row);
    return !name.isEmpty() && std::all_of(words.cbegin(), words.cend(),
                                          [&](const QByteArray &w) { return name.contains(w); });
}

QList<qint32> cSearchIndex::linearMatchingRows(const QList<QByteArray> &words, qint16 limit) const
{
    QList<qint32> rows;
    for (qint32 r = 0; r < m_names.size() && rows.size() < limit; ++r) {
        if (holdsAll(r, words))
            rows.append(r);
    }
    return rows;
}

QList<qint32> cSearchIndex::matchingRows(const QList<QByteArray> &words, qint16 limit) const
{
    // The words' smallest lists; the other lists of a word would mostly repeat them.
    QList<const cPostingList *> lists;
    for (const QByteArray &word : words) {
        const cPostingList *list = smallestListFor(word);
        if (list && list->isEmpty())
            return {};
        if (list)
            lists.append(list);
    }
    // Only empty words: every name holds them.
    if (lists.isEmpty())
        return linearMatchingRows(words, limit);
    // Smallest first; a list two words share once (the tie on the address puts twins together).
    std::sort(lists.begin(), lists.end(), [](const cPostingList *a, const cPostingList *b) {
        return a->size() != b->size() ? a->size() < b->size()
                                      : std::less<const cPostingList *>()(a, b);
    });
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::vector<const cPostingList *> bitmaps;
    std::vector<cPostingList::Cursor> cursors;
    for (const cPostingList *list : std::as_const(lists)) {
        if (list->isBitmap())
            bitmaps.push_back(list);
        else
            cursors.emplace_back(*list);
    }
    if (cursors.empty())
        return bitmapMatchingRows(bitmaps, words, limit);

    // The cursors in turn move to the candidate row; one that passes it names the next
    // candidate. A row that every cursor reached is in every list once the bitmaps hold it
    // too: the substring test decides.
    QList<qint32> rows;
    quint32 candidate = 0;
    size_t agreeing = 0;
    size_t i = 0;
    while (rows.size() < limit) {
        cPostingList::Cursor &cursor = cursors[i];
        cursor.seek(candidate);
        if (cursor.atEnd())
            break;
        if (cursor.row() != candidate) {
            candidate = cursor.row();
            agreeing = 0;
        }
        if (++agreeing == cursors.size()) {
            const bool inBitmaps =
                std::all_of(bitmaps.cbegin(), bitmaps.cend(), [candidate](const cPostingList *b) {
                    return b->bitmapContains(candidate);
                });
            if (inBitmaps && holdsAll(qint32(candidate), words))
                rows.append(qint32(candidate));
            ++candidate;
            agreeing = 0;
        }
        i = (i + 1) % cursors.size();
    }
    return rows;
}

QList<qint32> cSearchIndex::bitmapMatchingRows(const std::vector<const cPostingList *> &bitmaps,
                                               const QList<QByteArray> &words, qint16 limit) const
{
    size_t wordCount = bitmaps.front()->bitmap().size();
    for (const cPostingList *bitmap : bitmaps)
        wordCount = std::min(wordCount, bitmap->bitmap().size());
    QList<qint32> rows;
    for (size_t w = 0; w < wordCount; ++w) {
        quint64 common = ~quint64(0);
        for (const cPostingList *bitmap : bitmaps)
            common &= bitmap->bitmap()[w];
        for (; common; common &= common - 1) {
            const auto row = qint32(w * 64 + size_t(std::countr_zero(common)));
            if (!holdsAll(row, words))
                continue;
            rows.append(row);
            if (rows.size() == limit)
                return rows;
        }
    }
    return rows;
}

qsizetype cSearchIndex::indexBytes() const
{
    qsizetype total =
        qsizetype(m_trigrams.capacity()) * qsizetype(sizeof(quint32) + sizeof(cPostingList));
    for (const cPostingList &list : m_trigrams)
        total += list.bytes();
    for (const cPostingList &list : m_bytes)
        total += qsizetype(sizeof(cPostingList)) + list.bytes();
    return total;
}

qsizetype cSearchIndex::nameBytes() const
{
    qsizetype total = 0;
    for (const QByteArray &name : m_names)
        total += name.size();
    return total;
}
