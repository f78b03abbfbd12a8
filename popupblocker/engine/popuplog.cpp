/*
 * Keeps the log rows and reports their changes by signals. A caller gets a row from rowFor, fills
 * its fields through row() and then calls rowWritten, which puts the row back in order. The sort
 * and the search in sortedPlace share the comparison in before, so a changed row needs its
 * rowWritten before the next search.
 */
#include "popuplog.h"

#include <algorithm>

QString PopupLog::text(const PopupLogRow &row, int column)
{
    switch (column) {
    case TitleColumn:
        return row.title;
    case EngineColumn:
        return row.engine;
    case CountColumn:
        return row.count;
    case BlackListEntryColumn:
        return row.blackListEntry;
    case TimeColumn:
        return row.time;
    default:
        return {};
    }
}

qsizetype PopupLog::indexOf(const QString &title) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).title.compare(title, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype PopupLog::rowFor(const QString &title)
{
    const qsizetype found = indexOf(title);
    if (found >= 0)
        return found;
    // Only the title is known yet, so under another sort column the row is placed by an empty
    // text, ahead of the filled ones when ascending, until rowWritten moves it.
    const PopupLogRow row{title, {}, {}, {}, {}};
    const qsizetype index = sortedPlace(row);
    m_rows.insert(index, row);
    emit rowAdded(index);
    return index;
}

void PopupLog::rowWritten(qsizetype index)
{
    emit written(index);
    if (m_sortColumn < 0)
        return;
    // The row is taken out while its place is sought, as its new text may break the order the
    // search needs. With b, c, d and b changed to cc, the search in c, d gives 1, which is also
    // the target index for move.
    const PopupLogRow row = m_rows.at(index);
    m_rows.removeAt(index);
    const qsizetype place = sortedPlace(row);
    // Back in its old place first, so that the old order still stands when aboutToReorder goes
    // out.
    m_rows.insert(index, row);
    if (place == index)
        return;
    emit aboutToReorder();
    m_rows.move(index, place);
    emit reordered();
}

void PopupLog::removeAt(qsizetype index)
{
    m_rows.removeAt(index);
    emit rowRemoved(index);
}

void PopupLog::clear()
{
    m_rows.clear();
    emit cleared();
}

void PopupLog::sortBy(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_descending = column == m_sortColumn && !m_descending;
    m_sortColumn = column;
    emit aboutToReorder();
    // Rows with equal text keep their former order, in both directions.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const PopupLogRow &a, const PopupLogRow &b) { return before(a, b); });
    emit reordered();
}

bool PopupLog::before(const PopupLogRow &a, const PopupLogRow &b) const
{
    // Counts compare as text too: "10" sorts ahead of "9".
    const int order = text(a, m_sortColumn).compare(text(b, m_sortColumn), Qt::CaseInsensitive);
    return m_descending ? order > 0 : order < 0;
}

qsizetype PopupLog::sortedPlace(const PopupLogRow &row) const
{
    if (m_sortColumn < 0)
        return m_rows.size();
    // After the rows that sort equal to it.
    return std::upper_bound(
               m_rows.begin(), m_rows.end(), row,
               [this](const PopupLogRow &a, const PopupLogRow &b) { return before(a, b); }) -
           m_rows.begin();
}
