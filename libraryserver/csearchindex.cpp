/*
 * Finds the rows whose names hold given words by intersecting posting lists and then testing the
 * names themselves. A rebuild or updateRow sets a row's name, its record and its entries in the
 * trigram and byte lists, and these must stay in step. A query picks the shortest list for each
 * word, walks the lists with cursors or as bitmaps, and confirms each candidate with holdsAll. A
 * stepped rebuild must run beginRebuild, then rebuildRow, then squeezeSome until it answers false;
 * the list pointers held between those last calls allow no change to the lists.
 */
#include "csearchindex.h"

#include "cfiletable.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <utility>

namespace {

quint32 trigramAt(QByteArrayView text, qsizetype i)
{
    // Through quint8 first: where char is signed, a UTF-8 byte above 127 would otherwise spread
    // its sign over the upper bits. "abc" becomes 0x616263.
    return quint32(quint8(text[i])) << 16 | quint32(quint8(text[i + 1])) << 8 |
           quint32(quint8(text[i + 2]));
}

} // namespace

QList<quint32> cSearchIndex::trigrams(QByteArrayView text)
{
    QList<quint32> keys;
    if (text.size() < TrigramLength)
        return keys;
    keys.reserve(text.size() - TrigramLength + 1);
    for (qsizetype i = 0; i + TrigramLength <= text.size(); ++i)
        keys.append(trigramAt(text, i));
    // Sorted because unique drops only neighbouring duplicates: "aaaa" has the sequence "aaa"
    // twice and yields one key, so a row goes into a list once.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QList<quint8> cSearchIndex::distinctBytes(QByteArrayView text)
{
    std::array<bool, 256> seen{};
    QList<quint8> bytes;
    for (const char c : text) {
        if (!std::exchange(seen[quint8(c)], true))
            bytes.append(quint8(c));
    }
    return bytes;
}

QByteArrayView cSearchIndex::name(qsizetype row) const
{
    const NameSpan &span = m_nameSpans[size_t(row)];
    return QByteArrayView(m_nameBytes.data() + span.start, span.size);
}

// name must not point into m_nameBytes, since the insert may move that buffer. Views obtained
// earlier from name() are no longer valid afterwards.
void cSearchIndex::setName(qint32 row, QByteArrayView name)
{
    NameSpan &span = m_nameSpans[size_t(row)];
    m_replacedNameBytes += span.size;
    span = NameSpan{qsizetype(m_nameBytes.size()), name.size()};
    m_nameBytes.insert(m_nameBytes.end(), name.begin(), name.end());
    // With 100 bytes in the buffer, 51 replaced ones trigger the copy, which leaves 49. Waiting
    // for more than half keeps the copying small against the bytes appended.
    if (m_replacedNameBytes > qsizetype(m_nameBytes.size()) / 2)
        compactNames();
}

void cSearchIndex::compactNames()
{
    std::vector<char> bytes;
    bytes.reserve(m_nameBytes.size() - size_t(m_replacedNameBytes));
    for (NameSpan &span : m_nameSpans) {
        const auto from = m_nameBytes.cbegin() + span.start;
        span.start = qsizetype(bytes.size());
        bytes.insert(bytes.end(), from, from + span.size);
    }
    m_nameBytes = std::move(bytes);
    m_replacedNameBytes = 0;
}

void cSearchIndex::addPostings(qint32 row, QByteArrayView name)
{
    for (const quint32 key : trigrams(name))
        m_trigrams[key].insert(quint32(row));
    for (const quint8 byte : distinctBytes(name))
        m_bytes[byte].insert(quint32(row));
}

// name must be the one the row was indexed under, or entries of the old name stay behind. A
// trigram list that runs empty is erased, which spares the table keys that no name holds any more.
void cSearchIndex::removePostings(qint32 row, QByteArrayView name)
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
    m_nameBytes = {};
    m_nameSpans.assign(size_t(rowCount), NameSpan());
    m_replacedNameBytes = 0;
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
    setName(row, searchName(table.row(row).name));
    m_records[row] = table.row(row).hitRecord;
    addPostings(row, name(row));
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
    const auto rows = quint32(size());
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
    // One count is spent on trigram lists, then byte lists, then records. A count of 10 with 4
    // trigram lists and 1 byte list left frees both kinds and 5 * 64 = 320 records.
    for (auto list = m_trigrams.begin(); count > 0 && list != m_trigrams.end(); --count)
        list = m_trigrams.erase(list);
    for (cPostingList &list : m_bytes) {
        if (count > 0 && !list.isEmpty()) {
            list = {};
            --count;
        }
    }
    const qsizetype rows = std::max<qsizetype>(0, m_records.size() - count * ReleasedRowsPerList);
    m_records.resize(rows);
    if (rows == 0) {
        m_records = {};
        m_nameBytes = {};
        m_nameSpans = {};
        m_replacedNameBytes = 0;
    }
    // These pointers may lead to lists erased above.
    m_toSqueeze.clear();
    return !m_trigrams.isEmpty() || !m_records.isEmpty() || !m_nameSpans.empty() ||
           std::any_of(m_bytes.cbegin(), m_bytes.cend(),
                       [](const cPostingList &list) { return !list.isEmpty(); });
}

void cSearchIndex::updateRow(const cFileTable &table, qint32 row)
{
    const bool shared = row < table.FileIDMax() && table.isAvailable(row);
    // A row that is past the table's end or withdrawn gets an empty name, which takes it out of
    // the lists and so out of the answers.
    const QByteArray name = shared ? searchName(table.row(row).name) : QByteArray();
    if (row >= size()) {
        m_nameSpans.resize(size_t(row) + 1);
        m_records.resize(row + 1);
    }
    // An unchanged name leaves the lists alone; the record is still refreshed below, as it can
    // change without the name. Otherwise the old postings go first, while name(row) can still tell
    // the old name.
    if (this->name(row) != name) {
        removePostings(row, this->name(row));
        addPostings(row, name);
        setName(row, name);
    }
    m_records[row] = shared ? table.row(row).hitRecord : QByteArray();
}

const cPostingList *cSearchIndex::smallestListFor(const QByteArray &word) const
{
    // An absent trigram counts as a list of no rows: it becomes the smallest, and matchingRows
    // answers with nothing at once.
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
        // The lists say only that a byte occurs somewhere: "ab" also draws in "bxa", which
        // holdsAll then rejects.
        for (const quint8 byte : distinctBytes(word))
            consider(&m_bytes[byte]);
    }
    return smallest;
}

bool cSearchIndex::holdsAll(qint32 row, const QList<QByteArray> &words) const
{
    const QByteArrayView text = name(row);
    // A row without a name never matches, even when words holds only the empty word.
    return !text.isEmpty() && std::all_of(words.cbegin(), words.cend(),
                                          [&](const QByteArray &w) { return text.contains(w); });
}

QList<qint32> cSearchIndex::linearMatchingRows(const QList<QByteArray> &words, qint16 limit) const
{
    QList<qint32> rows;
    for (qint32 r = 0; r < size() && rows.size() < limit; ++r) {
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
    // With the lists {8, 20} and {3, 8, 20}, the first cursor moves the candidate from 0 to 8, the
    // second agrees, and row 8 is tested. From 9 the first cursor goes to 20, the second agrees
    // again, and at 21 the first is at its end. agreeing counts the cursors in succession that
    // stand on the candidate.
    quint32 candidate = 0;
    size_t agreeing = 0;
    size_t i = 0;
    while (rows.size() < limit) {
        cPostingList::Cursor &cursor = cursors[i];
        cursor.seek(candidate);
        // No later row can be in every list once one of them is used up.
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
            // The row is settled, hit or not, so the search goes on behind it.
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
    std::vector<const quint64 *> bits;
    // bitmaps must not be empty. Rows past the end of the shortest one are missing from it, so no
    // word beyond that needs joining.
    size_t wordCount = bitmaps.front()->bitmap().size();
    for (const cPostingList *bitmap : bitmaps) {
        bits.push_back(bitmap->bitmap().data());
        wordCount = std::min(wordCount, bitmap->bitmap().size());
    }
    // The bitmaps are joined a stretch of rows at a time in loops the compiler turns into
    // vector instructions; a stretch holds few enough rows that joining it past the last hit
    // costs next to nothing.
    constexpr size_t StretchWords = 64;
    std::array<quint64, StretchWords> common;
    QList<qint32> rows;
    for (size_t from = 0; from < wordCount; from += StretchWords) {
        const size_t count = std::min(StretchWords, wordCount - from);
        std::copy_n(bits.front() + from, count, common.begin());
        for (size_t b = 1; b < bits.size(); ++b) {
            for (size_t w = 0; w < count; ++w)
                common[w] &= bits[b][from + w];
        }
        for (size_t w = 0; w < count; ++w) {
            // Clearing the lowest set bit each time brings out bits 2 and 4 of a word in that
            // order, so rows stay ascending. Bit 5 of word 65 is row 65 * 64 + 5 = 4165.
            for (quint64 left = common[w]; left; left &= left - 1) {
                const auto row = qint32((from + w) * 64 + size_t(std::countr_zero(left)));
                if (!holdsAll(row, words))
                    continue;
                rows.append(row);
                if (rows.size() == limit)
                    return rows;
            }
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
    return qsizetype(m_nameBytes.size()) - m_replacedNameBytes;
}
