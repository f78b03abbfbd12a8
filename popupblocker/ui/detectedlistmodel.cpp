/*
 * Shows the engine's detected list to a view without keeping a copy: rows and texts are read from
 * the engine at each call. The engine's two signals, turned into row insertions and removals, are
 * what keep the view in step.
 */
#include "detectedlistmodel.h"

#include "popupengine.h"

DetectedListModel::DetectedListModel(PopupEngine &engine, QObject *parent)
    : QAbstractTableModel(parent), m_engine(engine)
{
    // The list itself belongs to the engine, so nothing stands between the begin and end calls;
    // one signal stands for one row, its index being both first and last.
    connect(&engine, &PopupEngine::detectedAdded, this, [this](qsizetype index) {
        beginInsertRows(QModelIndex(), int(index), int(index));
        endInsertRows();
    });
    connect(&engine, &PopupEngine::detectedRemoved, this, [this](qsizetype index) {
        beginRemoveRows(QModelIndex(), int(index), int(index));
        endRemoveRows();
    });
}

int DetectedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_engine.detected().count());
}

int DetectedListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant DetectedListModel::data(const QModelIndex &index, int role) const
{
    // The engine tells of a removal after it: a row past the end may still be asked for.
    if (!index.isValid() || index.row() >= m_engine.detected().count())
        return {};
    if (role == Qt::DisplayRole)
        return m_engine.detected().at(index.row()).text;
    if (role == Qt::ToolTipRole)
        return QStringLiteral("To add a popup to the black list, just double click it");
    return {};
}

QVariant DetectedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("PopUp's Titles");
    return {};
}
