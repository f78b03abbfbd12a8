#include "popuplogmodel.h"

#include "popuplog.h"

namespace {

constexpr int ColumnCount = 5;

} // namespace

PopupLogModel::PopupLogModel(PopupLog &log, QObject *parent)
    : QAbstractTableModel(parent), m_log(log)
{
    connect(&log, &PopupLog::rowAdded, this, [this](qsizetype index) {
        beginInsertRows(QModelIndex(), int(index), int(index));
        endInsertRows();
    });
    connect(&log, &PopupLog::written, this, [this](qsizetype index) {
        emit dataChanged(this->index(int(index), 0), this->index(int(index), ColumnCount - 1));
    });
    connect(&log, &PopupLog::cleared, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int PopupLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_log.count());
}

int PopupLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PopupLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_log.count() || role != Qt::DisplayRole)
        return {};
    const PopupLogRow &row = m_log.at(index.row());
    switch (index.column()) {
    case 0:
        return row.title;
    case 1:
        return row.engine;
    case 2:
        return row.count;
    case 3:
        return row.blackListEntry;
    default:
        return row.time;
    }
}

QVariant PopupLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const headers[ColumnCount] = {"Title", "Engine", "Count", "Black List Entry",
                                                     "Time"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    return QString::fromLatin1(headers[section]);
}
