#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class PopupLog;

// The closed-pop-ups log in its own (sorted) order: title, engine, count, black-list entry, time.
class PopupLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PopupLogModel(PopupLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    PopupLog &m_log;
    QStringList m_movingTitles;
};
