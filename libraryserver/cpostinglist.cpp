/*
 * Holds a set of row numbers in ascending order, either as blocks of byte-coded gaps or as a
 * bitmap. A block records its first and last row, its count and where its gaps start in the shared
 * string m_gaps. Appending extends the last block, while other changes decode one block and write
 * it back through replace. squeeze turns a dense list into a bitmap, and insert and remove then
 * work on bits. Cursor walks the block form forwards.
 */
#include "cpostinglist.h"

#include <algorithm>

// Writes seven bits per byte, lowest first, with the top bit set on all but the last byte: 300
// becomes 0xAC 0x02.
void cPostingList::appendGap(std::string &gaps, quint32 gap)
{
    while (gap >= 0x80) {
        gaps.push_back(char(0x80 | (gap & 0x7f)));
        gap >>= 7;
    }
    gaps.push_back(char(gap));
}

// Moves offset past the gap it reads, so repeated calls walk the string. 0xAC 0x02 gives 44 + (2
// << 7) = 300.
quint32 cPostingList::readGap(const std::string &gaps, size_t &offset)
{
    quint32 gap = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 byte = quint8(gaps[offset++]);
        gap |= quint32(byte & 0x7f) << shift;
        if (byte < 0x80)
            return gap;
    }
}

// Gaps lie in block order without holes, so a block's gaps end where the next block's begin.
size_t cPostingList::gapsEnd(size_t block) const
{
    return block + 1 < m_blocks.size() ? m_blocks[block + 1].offset : m_gaps.size();
}

// A first row of 10 with gaps 5 and 1 gives 10, 15, 16. The room reserved beyond the count lets
// insert add a row without reallocating.
std::vector<quint32> cPostingList::decode(size_t block) const
{
    std::vector<quint32> rows;
    rows.reserve(m_blocks[block].count + 1);
    rows.push_back(m_blocks[block].first);
    for (size_t offset = m_blocks[block].offset, end = gapsEnd(block); offset < end;)
        rows.push_back(rows.back() + readGap(m_gaps, offset));
    return rows;
}

// Finds the first block whose last row is not below row, or the number of blocks when row lies
// past them all. The row may still fall before that block's first one.
size_t cPostingList::blockFor(quint32 row) const
{
    return size_t(std::partition_point(m_blocks.begin(), m_blocks.end(),
                                       [row](const Block &block) { return block.last < row; }) -
                  m_blocks.begin());
}

// Rows must be ascending and without duplicates, as gaps are unsigned differences. An empty list
// drops the block.
void cPostingList::replace(size_t block, const std::vector<quint32> &rows)
{
    const size_t from = m_blocks[block].offset;
    const size_t to = gapsEnd(block);
    // A block grown by inserts is split so that a change never re-encodes much.
    const size_t parts = rows.empty() ? 0 : rows.size() <= 2 * BlockSize ? 1 : 2;
    std::vector<Block> blocks;
    std::string gaps;
    for (size_t part = 0; part < parts; ++part) {
        const size_t begin = rows.size() * part / parts;
        const size_t end = rows.size() * (part + 1) / parts;
        blocks.push_back(
            Block{rows[begin], rows[end - 1], quint32(end - begin), from + gaps.size()});
        for (size_t i = begin + 1; i < end; ++i)
            appendGap(gaps, rows[i] - rows[i - 1]);
    }
    m_gaps.replace(from, to - from, gaps);
    // Later blocks move by the change in length: when 10 bytes become 12, an offset of 50 becomes
    // 52.
    for (size_t later = block + 1; later < m_blocks.size(); ++later)
        m_blocks[later].offset = m_blocks[later].offset - (to - from) + gaps.size();
    const auto at = m_blocks.begin() + qsizetype(block);
    m_blocks.insert(m_blocks.erase(at), blocks.begin(), blocks.end());
}

void cPostingList::insert(quint32 row)
{
    if (m_isBitmap) {
        if (row / 64 >= m_bitmap.size())
            m_bitmap.resize(row / 64 + 1);
        quint64 &word = m_bitmap[row / 64];
        const quint64 bit = quint64(1) << (row % 64);
        // Only a bit that was clear counts, so inserting a row twice leaves m_size right.
        if (!(word & bit)) {
            word |= bit;
            ++m_size;
        }
        return;
    }
    if (m_blocks.empty() || m_blocks.back().last < row) {
        if (m_blocks.empty() || m_blocks.back().count >= BlockSize) {
            // The first row is kept in the block itself, so a new block starts with no gaps, at
            // the end of the string.
            m_blocks.push_back(Block{row, row, 1, m_gaps.size()});
        } else {
            Block &last = m_blocks.back();
            appendGap(m_gaps, row - last.last);
            last.last = row;
            ++last.count;
        }
        ++m_size;
        return;
    }
    // The append case is done, so the last block ends at or after row and the search is sure to
    // find a block.
    size_t block = blockFor(row);
    // Between two blocks: the earlier one takes it when it has room.
    if (m_blocks[block].first > row && block > 0 && m_blocks[block - 1].count < BlockSize)
        --block;
    std::vector<quint32> rows = decode(block);
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at != rows.end() && *at == row)
        return;
    rows.insert(at, row);
    replace(block, rows);
    ++m_size;
}

void cPostingList::remove(quint32 row)
{
    if (m_isBitmap) {
        if (bitmapContains(row)) {
            m_bitmap[row / 64] &= ~(quint64(1) << (row % 64));
            --m_size;
        }
        return;
    }
    const size_t block = blockFor(row);
    // The row lies past the last block or in the space before this one, so it is not in the list.
    if (block == m_blocks.size() || m_blocks[block].first > row)
        return;
    std::vector<quint32> rows = decode(block);
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at == rows.end() || *at != row)
        return;
    rows.erase(at);
    replace(block, rows);
    --m_size;
}

bool cPostingList::bitmapContains(quint32 row) const
{
    return row / 64 < m_bitmap.size() && (m_bitmap[row / 64] >> (row % 64) & 1);
}

void cPostingList::makeBitmap(quint32 rowCount)
{
    // Rounds up to whole words: 65 rows take two.
    m_bitmap.assign((rowCount + 63) / 64, 0);
    for (size_t block = 0; block < m_blocks.size(); ++block) {
        for (const quint32 row : decode(block)) {
            if (row / 64 >= m_bitmap.size())
                m_bitmap.resize(row / 64 + 1);
            m_bitmap[row / 64] |= quint64(1) << (row % 64);
        }
    }
    m_blocks = {};
    m_gaps = {};
    m_isBitmap = true;
}

void cPostingList::squeeze(quint32 rowCount)
{
    // The product is taken in 64 bits so that it cannot overflow. An empty list stays as it is
    // even when rowCount is 0, where 0 >= 0 would hold.
    if (!m_isBitmap && m_size > 0 && quint64(m_size) * BitmapDensity >= rowCount)
        makeBitmap(rowCount);
    m_bitmap.shrink_to_fit();
    m_blocks.shrink_to_fit();
    m_gaps.shrink_to_fit();
}

qsizetype cPostingList::bytes() const
{
    qsizetype total = qsizetype(m_bitmap.capacity() * sizeof(quint64)) +
                      qsizetype(m_blocks.capacity() * sizeof(Block));
    if (m_gaps.capacity() > std::string().capacity()) // beyond the inline buffer
        total += qsizetype(m_gaps.capacity()) + 1;
    return total;
}

// Keeps only a pointer, so the list must outlive the cursor and stay unchanged while it is in use.
cPostingList::Cursor::Cursor(const cPostingList &list) : m_list(&list)
{
    if (!atEnd())
        enterBlock(0);
}

void cPostingList::Cursor::enterBlock(size_t block)
{
    m_block = block;
    if (!atEnd()) {
        m_offset = m_list->m_blocks[block].offset;
        m_row = m_list->m_blocks[block].first;
    }
}

// Moves to the first row at or after target and never backwards. Blocks that end before target are
// skipped without reading their gaps.
void cPostingList::Cursor::seek(quint32 target)
{
    if (atEnd() || m_row >= target)
        return;
    const std::vector<Block> &blocks = m_list->m_blocks;
    if (blocks[m_block].last < target) {
        const auto later =
            std::partition_point(blocks.begin() + qsizetype(m_block) + 1, blocks.end(),
                                 [target](const Block &block) { return block.last < target; });
        enterBlock(size_t(later - blocks.begin()));
        if (atEnd())
            return;
    }
    // The block's last row is at or after target, so the walk stops inside it.
    while (m_row < target)
        m_row += readGap(m_list->m_gaps, m_offset);
}
