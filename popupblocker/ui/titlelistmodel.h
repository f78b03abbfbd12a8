#pragma once

#include <QAbstractTableModel>

class PopupEngine;
class TitleList;

// One of the engine's title lists (black, exclusion, banned) in list order, one column. The
// black list shows its check boxes, and the user's checks go to the engine.
class TitleListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    TitleListModel(PopupEngine &engine, const TitleList &list, const QString &header,
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    PopupEngine &m_engine;
    const TitleList &m_list;
    QString m_header;
};
