#pragma once

#include <QAbstractTableModel>

class PopupEngine;

// The detected list in list order: one column of titles, addresses and dialog texts.
class DetectedListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DetectedListModel(PopupEngine &engine, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    PopupEngine &m_engine;
};
