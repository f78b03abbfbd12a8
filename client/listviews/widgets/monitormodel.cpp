/*
 * Holds only a row count and fetches each text from MonitorRows when the view asks. Each change of
 * the count is wrapped in Qt's begin and end calls, which let attached views keep their selection
 * in step.
 */
#include "monitormodel.h"

#include "globals.h"
#include "monitorrows.h"

void MonitorModel::setRows(MonitorRows *rows)
{
    // The reset makes views drop what they hold from the former source; the count stays as it was.
    // The model does not own the rows.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void MonitorModel::setCount(int count)
{
    count = std::max(count, 0);
    // Rows come and go at the bottom: 3 to 5 inserts rows 3 and 4, while 5 to 2 removes rows 2 to
    // 4. An equal count sends no signal.
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

void MonitorModel::removeBottomRow()
{
    if (m_count == 0)
        return;
    beginRemoveRows({}, m_count - 1, m_count - 1);
    --m_count;
    endRemoveRows();
}

void MonitorModel::insertTopRow()
{
    // Announced at row 0, so views shift their existing rows down by one.
    beginInsertRows({}, 0, 0);
    ++m_count;
    endInsertRows();
}

int MonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int MonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant MonitorModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !m_rows || !index.isValid() || index.row() >= m_count)
        return {};
    return m_rows->MonitorText(index.row(), index.column());
}

QVariant MonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Search");
    // The flag is read at each call, so the title follows it when the header is next drawn.
    return globals().MonitorHits ? QStringLiteral("Hit Count") : QStringLiteral("Min Speed");
}
