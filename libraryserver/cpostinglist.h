#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

// A sorted set of row numbers, kept small: blocks of up to BlockSize rows, each holding its
// first and last row and the gaps between the rest as variable-length numbers (one byte for
// a gap below 128). A cursor walks the rows in order and skips whole blocks when seeking.
class cPostingList
{
public:
    static constexpr quint32 BlockSize = 128;

    // Rows in ascending order take the quick path at the end.
    void insert(quint32 row);
    void remove(quint32 row);
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Gives back the room kept for appends.
    void squeeze();
    // The heap and inline bytes the list holds.
    qsizetype bytes() const;

    class Cursor
    {
    public:
        explicit Cursor(const cPostingList &list);

        bool atEnd() const { return m_block == m_list->m_blocks.size(); }
        quint32 row() const { return m_row; }
        // Moves to the first row at or after target (or to the end).
        void seek(quint32 target);
        void next();

    private:
        void enterBlock(size_t block);

        const cPostingList *m_list;
        size_t m_block = 0;
        size_t m_offset = 0; // into the block's gaps
        quint32 m_row = 0;
    };

private:
    struct Block
    {
        quint32 first = 0;
        quint32 last = 0;
        quint32 count = 0;
        std::string gaps;
    };

    static Block encode(const std::vector<quint32> &rows, size_t from, size_t to);
    static std::vector<quint32> decode(const Block &block);
    static void appendGap(std::string &gaps, quint32 gap);
    static quint32 readGap(const std::string &gaps, size_t &offset);
    // The first block whose last row is at or after row.
    size_t blockFor(quint32 row) const;
    void replace(size_t block, const std::vector<quint32> &rows);

    std::vector<Block> m_blocks;
    qsizetype m_size = 0;
};
