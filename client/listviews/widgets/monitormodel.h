#pragma once

#include <QAbstractTableModel>

class MonitorRows;

// The monitor list's rows: a count, and the texts asked of the monitor when drawn.
class MonitorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(MonitorRows *rows);
    int count() const { return m_count; }
    void setCount(int count);
    void removeBottomRow();
    void insertTopRow();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    MonitorRows *m_rows = nullptr;
    int m_count = 0;
};
