/*
 * Feeds a view with rows fetched one at a time from ListRows and carries out list commands on that
 * view. The model keeps the row count, titles and sort state, but not the rows: data() gets a row
 * through rowDisplay(), which holds the last one fetched. Whoever changes the rows must therefore
 * call a count or redraw method, since these drop that row. Selection, focus and column width or
 * order methods work on the view and have no effect, or return an empty result, unless it
 * currently shows this model. A header click passes through the owner, which does the sorting.
 */
#include "listmodel.h"

#include "listowner.h"
#include "listrows.h"
#include "mainlistview.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

constexpr int ShownColumnWidth = 80;

} // namespace

ListModel::ListModel(ListRows &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows)
{
    m_rows.owner().setListControl(this);
}

ListModel::~ListModel()
{
    // Uses m_rows and its owner once more, so both have to outlive the model.
    m_rows.owner().setListControl(nullptr);
}

void ListModel::setView(MainListView *view)
{
    m_view = view;
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

const RowDisplay *ListModel::rowDisplay(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    // A view asks for one row's text, code and colour column by column; holding the last row saves
    // building it each time. The pointer refers to m_cache, which the next call for another row
    // overwrites.
    if (row != m_cachedRow) {
        m_cache = m_rows.GetRowDisplay(row);
        m_cachedRow = row;
    }
    return &m_cache;
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    const RowDisplay *row = index.isValid() ? rowDisplay(index.row()) : nullptr;
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return row->texts.value(column);
    case CodeRole:
        return row->codes.value(column);
    case ColourRole:
        return row->colour;
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool ListModel::isShown() const
{
    return m_view && m_view->model() == this;
}

void ListModel::columnClicked(int column)
{
    m_sort.columnClicked(column);
    ListOwner &owner = m_rows.owner();
    const int on = m_sort.on ? 1 : 0;
    // Row numbers change meaning in the sort, so the owner deals with the selection both before
    // and after it. The redraw follows so that no row cached earlier is shown.
    if (owner.keepsSelection())
        owner.GetSelected();
    owner.DoSorting(column, m_sort.direction, on);
    if (owner.keepsSelection())
        owner.SetSelected();
    RedrawVisibleRows();
    SetHeaderSortArrow(column, m_sort.direction, m_sort.on);
}

void ListModel::SetItemCount(int count)
{
    count = std::max(count, 0);
    invalidateRowCache();
    // Rows are added or removed at the end, so the selection on the remaining ones stays: from 10
    // to 7, rows 7 to 9 go. m_count must change between the begin and end calls, as Qt requires.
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

void ListModel::SetItemCountNoScroll(int count)
{
    SetItemCount(count);
    RedrawVisibleRows();
}

void ListModel::UpdateItemCount(int count)
{
    // The contents may differ even when the count does not, and SetItemCount() alone would not
    // repaint them.
    if (count == m_count)
        RedrawVisibleRows();
    else
        SetItemCountNoScroll(count);
}

void ListModel::ClearList()
{
    SetItemCount(0);
    RedrawVisibleRows();
}

void ListModel::InsertVirtualItem(int position)
{
    if (position < 0 || position > m_count)
        return;
    // Inserting in place, not at the end, lets Qt move the selection below the new row down by one
    // along with its data; position m_count appends.
    invalidateRowCache();
    beginInsertRows({}, position, position);
    ++m_count;
    endInsertRows();
    RedrawRow(position - 1);
}

int ListModel::GetSelectedCount() const
{
    return int(GetSelectedRows().size());
}

QList<int> ListModel::GetSelectedRows() const
{
    QList<int> rows;
    if (!isShown())
        return rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ListModel::GetFocusedRow() const
{
    if (!isShown())
        return -1;
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListModel::SetRowState(int row, int state)
{
    if (!isShown() || row < -1 || row >= m_count)
        return;
    QItemSelectionModel *selection = m_view->selectionModel();
    // Row -1 means all rows; with none, last is -1 and the method stops. With StateFocused the
    // focus goes to the last row of the range; without it, focus inside the range is cleared.
    // NoUpdate keeps these focus changes from touching the selection.
    const int first = row == -1 ? 0 : row;
    const int last = row == -1 ? m_count - 1 : row;
    if (last < first)
        return;
    const QItemSelection rows(index(first, 0), index(last, std::max(GetColumnCount() - 1, 0)));
    selection->select(rows, (state & StateSelected ? QItemSelectionModel::Select
                                                   : QItemSelectionModel::Deselect) |
                                QItemSelectionModel::Rows);
    const int focused = GetFocusedRow();
    if (state & StateFocused)
        selection->setCurrentIndex(index(last, 0), QItemSelectionModel::NoUpdate);
    else if (focused >= first && focused <= last)
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void ListModel::EnsureVisible(int row)
{
    if (!isShown() || row < 0 || row >= m_count)
        return;
    m_view->ensureRowVisible(row);
}

void ListModel::RedrawVisibleRows()
{
    invalidateRowCache();
    if (isShown())
        m_view->viewport()->update();
}

void ListModel::RedrawRows(int first, int last)
{
    invalidateRowCache();
    if (isShown())
        m_view->updateRows(first, last);
}

void ListModel::RedrawRow(int row)
{
    RedrawRows(row, row);
}

void ListModel::SetColumns(const QStringList &titles)
{
    beginResetModel();
    m_titles = titles;
    invalidateRowCache();
    endResetModel();
}

QList<int> ListModel::GetColumnWidths() const
{
    QList<int> widths;
    if (!isShown())
        return widths;
    const QHeaderView *header = m_view->horizontalHeader();
    // Hidden columns are reported as width 0, which SetColumnWidth() takes as hide, so a saved
    // list can be put back as it is.
    for (int column = 0; column < GetColumnCount(); ++column)
        widths.append(header->isSectionHidden(column) ? 0 : header->sectionSize(column));
    return widths;
}

QList<int> ListModel::GetColumnOrder() const
{
    QList<int> order;
    if (!isShown())
        return order;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int position = 0; position < GetColumnCount(); ++position)
        order.append(header->logicalIndex(position));
    return order;
}

void ListModel::SetColumnWidth(int column, int width)
{
    if (!isShown() || column < 0 || column >= GetColumnCount())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionHidden(column, width <= 0);
    if (width > 0)
        header->resizeSection(column, width);
}

void ListModel::SetColumnOrder(const QList<int> &positions)
{
    if (!isShown())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // Filling positions from the left leaves those already set in place, because each column comes
    // from further right. With three columns in their first order, {2, 0, 1} needs one real move:
    // column 2 to the front.
    for (int position = 0; position < positions.size() && position < GetColumnCount(); ++position) {
        const int column = positions.at(position);
        if (column >= 0 && column < GetColumnCount())
            header->moveSection(header->visualIndex(column), position);
    }
}

void ListModel::HideColumn(int column)
{
    if (!isShown() || column < 0 || column >= GetColumnCount())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionHidden(column, true);
    // Hidden columns gather at the left end, so the shown ones stay side by side. The sort arrow
    // goes with its column, but the rows keep their order.
    header->moveSection(header->visualIndex(column), 0);
    if (m_sort.on && m_sort.column == column) {
        m_sort.on = false;
        SetHeaderSortArrow(m_sort.column, m_sort.direction, false);
    }
    RedrawVisibleRows();
}

void ListModel::ShowColumn(int column)
{
    if (!isShown() || column < 0 || column >= GetColumnCount())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionHidden(column, false);
    header->resizeSection(column, ShownColumnWidth);
    header->moveSection(header->visualIndex(column), GetColumnCount() - 1);
}

void ListModel::SetSortState(bool on, int direction, int column)
{
    // The order here is that of the struct, not of the parameters. Only the record changes; rows
    // and arrow need their own calls.
    m_sort = {on, column, direction};
}

void ListModel::SetHeaderSortArrow(int column, int direction, bool on)
{
    if (!isShown())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // Direction 0 is shown as descending, any other value as ascending; section -1 takes the arrow
    // away.
    if (on && column >= 0 && column < GetColumnCount())
        header->setSortIndicator(column, direction == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
}
