/*
 * Shows a title list to Qt's views without a copy: cells are read straight from the list, and the
 * engine's signals say when it has changed. Ticks go the other way, from setData() to the engine.
 * List and engine are held by reference and must outlive the model.
 */
#include "titlelistmodel.h"

#include "literaltooltip.h"
#include "popupengine.h"

TitleListModel::TitleListModel(PopupEngine &engine, const TitleList &list, const QString &header,
                               QObject *parent)
    : QAbstractTableModel(parent), m_engine(engine), m_list(list), m_header(header)
{
    // The engine's signals serve several lists, so each handler first checks that its own is
    // meant.
    connect(&engine, &PopupEngine::listReset, this, [this](const TitleList *changed) {
        if (changed != &m_list)
            return;
        // The list changes outside the model, so nothing stands between begin and end; the pair
        // makes the views read it again.
        beginResetModel();
        endResetModel();
    });
    connect(&engine, &PopupEngine::titleAdded, this,
            [this](const TitleList *changed, qsizetype index) {
                if (changed != &m_list)
                    return;
                beginInsertRows(QModelIndex(), int(index), int(index));
                endInsertRows();
            });
    connect(&engine, &PopupEngine::titleRemoved, this,
            [this](const TitleList *changed, qsizetype index) {
                if (changed != &m_list)
                    return;
                beginRemoveRows(QModelIndex(), int(index), int(index));
                endRemoveRows();
            });
    connect(&engine, &PopupEngine::titleChanged, this,
            [this](const TitleList *changed, qsizetype index) {
                // The parameter hides the index() method, hence this->.
                if (changed == &m_list)
                    emit dataChanged(this->index(int(index), 0), this->index(int(index), 0));
            });
}

int TitleListModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_list.count());
}

int TitleListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TitleListModel::data(const QModelIndex &index, int role) const
{
    // Guards against an index kept from when the list was longer.
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    const TitleEntry &entry = m_list.at(index.row());
    if (role == Qt::DisplayRole)
        return entry.text;
    if (role == Qt::ToolTipRole)
        return literalToolTip(entry.text);
    // Without a value for this role the views draw no check box.
    if (role == Qt::CheckStateRole && m_list.honoursChecks())
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant TitleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_header;
    return {};
}

bool TitleListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_list.count() || role != Qt::CheckStateRole ||
        !m_list.honoursChecks())
        return false;
    // checkTitle() takes a row but no list, so a list without checks must not get this far. A
    // partial check counts as none. Telling the views is left to the titleChanged handler.
    m_engine.checkTitle(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TitleListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_list.honoursChecks())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
