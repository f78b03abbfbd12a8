/*
 * Maps display rows to collection positions through one index list, m_index, so sorting moves
 * indexes and leaves the records alone. DoSorting stores the column, direction and on state and
 * reorders the whole list; AddNewRow later reads that stored state to place one new record by
 * binary search. Both fetch keys through callbacks that take a collection position. The list has
 * to stay a permutation of 0..count-1, because each append uses the current size as the new
 * record's position.
 */
#include "displayorder.h"

#include "shellsortorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// m_placementKeyOf copies m_keyOf when no placement callback is given, which relies on m_keyOf
// being declared, and so initialised, before it.
DisplayOrder::DisplayOrder(int columnCount, KeyOf keyOf, KeyOf placementKeyOf)
    : m_columnCount(columnCount), m_keyOf(std::move(keyOf)),
      m_placementKeyOf(placementKeyOf ? std::move(placementKeyOf) : m_keyOf)
{
}

int DisplayOrder::compareKeys(const SortKey &a, const SortKey &b)
{
    const QString *textA = std::get_if<QString>(&a);
    const QString *textB = std::get_if<QString>(&b);
    if (textA && textB)
        return QString::compare(*textA, *textB, Qt::CaseSensitive);
    const qint64 *wholeA = std::get_if<qint64>(&a);
    const qint64 *wholeB = std::get_if<qint64>(&b);
    if (wholeA && wholeB)
        return *wholeA < *wholeB ? -1 : (*wholeA > *wholeB ? 1 : 0);
    // Reached for two reals or for mixed kinds, where text counts as 0. Two whole numbers are
    // compared above as integers, since a double cannot hold every value beyond 2^53.
    const auto number = [](const SortKey &key) {
        if (const double *real = std::get_if<double>(&key))
            return *real;
        if (const qint64 *whole = std::get_if<qint64>(&key))
            return double(*whole);
        return 0.0;
    };
    const double left = number(a);
    const double right = number(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

qint32 DisplayOrder::roundHalfEven(double value)
{
    const double whole = std::nearbyint(value);
    if (std::isnan(whole))
        return 0;
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined; 3e9 becomes 2147483647.
    return qint32(std::clamp(whole, double(std::numeric_limits<qint32>::min()),
                             double(std::numeric_limits<qint32>::max())));
}

qint32 DisplayOrder::position(int row) const
{
    return row >= 0 && row < m_index.size() ? m_index.at(row) : -1;
}

int DisplayOrder::SortVal(int row) const
{
    return position(row) + 1;
}

int DisplayOrder::rowOf(qint32 position) const
{
    return int(m_index.indexOf(position));
}

void DisplayOrder::DoSorting(int column, int direction, int on)
{
    // The state is stored before the early returns, so rows added later to a list that is empty
    // now are still placed by it.
    m_sortOn = on != 0;
    m_sortColumn = column;
    m_sortDir = direction;
    if (on == 0) {
        ResetSort();
        return;
    }
    if (m_index.isEmpty() || !hasColumn(column))
        return;
    ShellSortOrder(m_index, [&](qint32 a, qint32 b) -> std::optional<bool> {
        const std::optional<SortKey> keyA = m_keyOf(column, a);
        const std::optional<SortKey> keyB = m_keyOf(column, b);
        if (!keyA || !keyB)
            return std::nullopt;
        const int order = compareKeys(*keyA, *keyB);
        return order == 0 || (direction == 1 ? order < 0 : order > 0);
    });
}

void DisplayOrder::ResetSort()
{
    for (qsizetype row = 0; row < m_index.size(); ++row)
        m_index[row] = qint32(row);
}

int DisplayOrder::AddNewRow()
{
    const qint32 newPosition = qint32(m_index.size());
    int row = newPosition;
    if (m_sortOn) {
        row = 0;
        if (hasColumn(m_sortColumn)) {
            if (std::optional<SortKey> key = m_placementKeyOf(m_sortColumn, newPosition)) {
                if (const double *real = std::get_if<double>(&*key))
                    key = qint64(roundHalfEven(*real));
                row = FindInsertPosition(*key);
            }
        }
    }
    m_index.insert(row, newPosition);
    return row;
}

int DisplayOrder::appendRow()
{
    m_index.append(qint32(m_index.size()));
    return int(m_index.size() - 1);
}

void DisplayOrder::rebuild(int count)
{
    m_index.resize(qMax(count, 0));
    ResetSort();
}

// Over the rows shown: the midpoint rounded half to even, a tie going on after the row, so a
// new record follows the rows with its key; a row that can't be read counts as after it.
int DisplayOrder::FindInsertPosition(const SortKey &key) const
{
    int low = 0;
    int high = int(m_index.size()) - 1;
    while (low <= high) {
        // With ascending keys 10, 20, 20, 30 and a new 20, the midpoint 1.5 rounds to 2, the tie
        // sets low to 3, the 30 sets high to 2, and 3 is returned.
        const int mid = roundHalfEven((double(low) + high) / 2);
        const std::optional<SortKey> rowKey = m_placementKeyOf(m_sortColumn, m_index.at(mid));
        bool before = true;
        if (rowKey) {
            const int order = compareKeys(key, *rowKey);
            before = m_sortDir == 1 ? order < 0 : order > 0;
        }
        if (before)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low;
}
