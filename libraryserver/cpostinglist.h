#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

// A sorted set of row numbers, kept small: blocks of up to BlockSize rows, each holding its
// first and last row, the gaps between the rest being variable-length numbers (one byte for
// a gap below 128) in one buffer shared by every block of the list. A cursor walks the rows
// in order and skips whole blocks when seeking. A list is two allocations however long it
// grows, so that a large index is a few big blocks of memory, not a swarm of small ones that
// the allocator would still be sorting out when the next queries come after it is freed.
//
// A list that holds a large share of the rows is better kept as a bitmap, one bit per row:
// at that density it is hardly larger than the gaps, a row is tested in one step, and two
// such lists intersect 64 rows at a time. squeeze() chooses the form.
class cPostingList
{
public:
    static constexpr quint32 BlockSize = 128;
    // At one row in this many or more a list becomes a bitmap (at most 1.25 times the gaps).
    static constexpr quint32 BitmapDensity = 10;

    // Rows in ascending order take the quick path at the end.
    void insert(quint32 row);
    void remove(quint32 row);
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Gives back the room kept for appends, and turns the list into a bitmap when it holds at
    // least one in BitmapDensity of rowCount rows.
    void squeeze(quint32 rowCount);
    bool isBitmap() const { return m_isBitmap; }
    // A bitmap's rows: bit r % 64 of word r / 64.
    const std::vector<quint64> &bitmap() const { return m_bitmap; }
    bool bitmapContains(quint32 row) const;
    // The heap and inline bytes the list holds.
    qsizetype bytes() const;

    // Walks a list kept as blocks (not a bitmap).
    class Cursor
    {
    public:
        explicit Cursor(const cPostingList &list);

        bool atEnd() const { return m_block == m_list->m_blocks.size(); }
        quint32 row() const { return m_row; }
        // Moves to the first row at or after target (or to the end).
        void seek(quint32 target);

    private:
        void enterBlock(size_t block);

        const cPostingList *m_list;
        size_t m_block = 0;
        size_t m_offset = 0; // into the list's gaps
        quint32 m_row = 0;
    };

private:
    // A block's gaps start at offset in m_gaps and end where the next block's start.
    struct Block
    {
        quint32 first = 0;
        quint32 last = 0;
        quint32 count = 0;
        size_t offset = 0;
    };

    static void appendGap(std::string &gaps, quint32 gap);
    static quint32 readGap(const std::string &gaps, size_t &offset);
    size_t gapsEnd(size_t block) const;
    std::vector<quint32> decode(size_t block) const;
    // The first block whose last row is at or after row.
    size_t blockFor(quint32 row) const;
    // Puts rows in the place of the block's, in two blocks when they have grown too many.
    void replace(size_t block, const std::vector<quint32> &rows);
    void makeBitmap(quint32 rowCount);

    std::vector<Block> m_blocks;
    std::string m_gaps;
    std::vector<quint64> m_bitmap;
    bool m_isBitmap = false;
    qsizetype m_size = 0;
};
