/*
 * Presents the popup log as a flat, read-only table and turns the log's signals into the
 * notifications that views expect from a model. Only the titles of moving rows are kept here,
 * between the two reorder signals; cell texts are read from the log when asked for, so the log
 * must outlive that use.
 */
#include "popuplogmodel.h"

#include "popuplog.h"

PopupLogModel::PopupLogModel(PopupLog &log, QObject *parent)
    : QAbstractTableModel(parent), m_log(log)
{
    connect(&log, &PopupLog::rowAdded, this, [this](qsizetype index) {
        beginInsertRows(QModelIndex(), int(index), int(index));
        endInsertRows();
    });
    connect(&log, &PopupLog::written, this, [this](qsizetype index) {
        emit dataChanged(this->index(int(index), 0),
                         this->index(int(index), PopupLog::ColumnCount - 1));
    });
    connect(&log, &PopupLog::rowRemoved, this, [this](qsizetype index) {
        beginRemoveRows(QModelIndex(), int(index), int(index));
        endRemoveRows();
    });
    connect(&log, &PopupLog::cleared, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&log, &PopupLog::aboutToReorder, this, [this] {
        // Sent first, because selection models answer it by storing their ranges as persistent
        // indexes; the list read below then includes those.
        emit layoutAboutToBeChanged();
        // Titles are unique in the log: they find the moved rows again.
        m_movingTitles.clear();
        for (const QModelIndex &index : persistentIndexList())
            m_movingTitles.append(m_log.at(index.row()).title);
    });
    connect(&log, &PopupLog::reordered, this, [this] {
        const QModelIndexList moving = persistentIndexList();
        // Titles and indexes are paired by position, so both lists must come in the same order. If
        // the row titled A moves from 3 to 0, its index at column 2 goes from (3, 2) to (0, 2),
        // and the selection stays on A.
        for (qsizetype i = 0; i < moving.size() && i < m_movingTitles.size(); ++i) {
            const QModelIndex &from = moving.at(i);
            changePersistentIndex(from,
                                  index(int(m_log.indexOf(m_movingTitles.at(i))), from.column()));
        }
        m_movingTitles.clear();
        emit layoutChanged();
    });
}

int PopupLogModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(m_log.count());
}

int PopupLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : PopupLog::ColumnCount;
}

QVariant PopupLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_log.count() || role != Qt::DisplayRole)
        return {};
    return PopupLog::text(m_log.at(index.row()), index.column());
}

QVariant PopupLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const headers[PopupLog::ColumnCount] = {"Title", "Engine", "Count",
                                                               "Black List Entry", "Time"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= PopupLog::ColumnCount)
        return {};
    return QString::fromLatin1(headers[section]);
}
