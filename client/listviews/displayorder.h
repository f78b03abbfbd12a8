#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// A sort key: text compares ordinally (UTF-16 code unit, case-sensitive), numbers numerically.
using SortKey = std::variant<QString, qint64, double>;

// The display order of a list whose records stay where they are in their collection: entry r
// is the 0-based collection position of the record shown in row r. Records are appended to the
// collection; a new one is placed by a binary search over the rows shown (which need not be in
// order any more), a column click re-sorts from the current order by the lists' Shell sort, and
// a removal rebuilds the order in arrival order. Direction 1 is ascending, any other
// descending.
class DisplayOrder
{
public:
    // The key of a column for the record at a collection position; none when it can't be read.
    using KeyOf = std::function<std::optional<SortKey>(int column, qint32 position)>;

    // keyOf orders the re-sort; placementKeyOf (keyOf when not given) is what the search for a
    // new record's row compares, the new record's real-number key taken at the nearest whole
    // number.
    DisplayOrder(int columnCount, KeyOf keyOf, KeyOf placementKeyOf = {});

    // Three-way comparison of two keys: negative, 0 or positive.
    static int compareKeys(const SortKey &a, const SortKey &b);
    // The nearest 32-bit whole number, an exact half going to the even neighbour.
    static qint32 roundHalfEven(double value);

    bool sortOn() const { return m_sortOn; }
    int sortColumn() const { return m_sortColumn; }
    int sortDirection() const { return m_sortDir; }

    int count() const { return int(m_index.size()); }
    // The collection position of row, -1 outside the order.
    qint32 position(int row) const;
    // The 1-based collection position of row; 0 outside the order.
    int SortVal(int row) const;
    // The row showing the record at a collection position, -1 for none.
    int rowOf(qint32 position) const;

    // Stores the state, then on 1 re-sorts from the current order (nothing for an empty list or
    // a column the list doesn't have), anything else puts the rows in arrival order.
    void DoSorting(int column, int direction, int on);
    // Arrival order, without changing the number of rows.
    void ResetSort();

    // The record just appended at the collection's end gets its row: found by the search
    // while sorting is on (row 0 for a column the list doesn't have), the last row otherwise.
    // Returns the row.
    int AddNewRow();
    // The record just appended goes to the last row, sorted or not.
    int appendRow();
    // After removals: count rows in arrival order (none for 0); the caller re-sorts.
    void rebuild(int count);

private:
    bool hasColumn(int column) const { return column >= 0 && column < m_columnCount; }
    int FindInsertPosition(const SortKey &key) const;

    int m_columnCount;
    KeyOf m_keyOf;
    KeyOf m_placementKeyOf;
    QList<qint32> m_index;
    bool m_sortOn = false;
    int m_sortColumn = 0;
    int m_sortDir = 0;
};
