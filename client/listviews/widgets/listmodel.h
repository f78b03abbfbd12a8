#pragma once

#include "listcontrol.h"
#include "rowdisplay.h"
#include "sortstate.h"

#include <QAbstractTableModel>
#include <QPointer>

class ListRows;
class MainListView;

// One list (hosts, uploads, downloads, a search slot, the spy, the library): its row count as
// its owner last gave it, its columns and sort state, and its rows drawn from the owner's
// records. The main list view shows one at a time; the selection lives in the view, so a list
// that is not shown reads as having none.
class ListModel : public QAbstractTableModel, public ListControl
{
    Q_OBJECT

public:
    enum Role
    {
        CodeRole = Qt::UserRole + 1,
        ColourRole
    };

    explicit ListModel(ListRows &rows, QObject *parent = nullptr);
    ~ListModel() override;

    ListRows &rows() const { return m_rows; }
    // Set by the view that shows the list; null while it is not shown.
    void setView(MainListView *view);
    // The next data() asks the rows again: every paint draws the records as they are now.
    void invalidateRowCache() const { m_cachedRow = -1; }
    // The column click: the sort cycle, the owner's calls, the header's arrow.
    void columnClicked(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool isShown() const override;
    void SetItemCount(int count) override;
    void SetItemCountNoScroll(int count) override;
    void UpdateItemCount(int count) override;
    void ClearList() override;
    int GetItemCount() const override { return m_count; }
    void InsertVirtualItem(int position) override;
    int GetSelectedCount() const override;
    QList<int> GetSelectedRows() const override;
    int GetFocusedRow() const override;
    void SetRowState(int row, int state) override;
    void EnsureVisible(int row) override;
    void RedrawVisibleRows() override;
    void RedrawRows(int first, int last) override;
    void RedrawRow(int row) override;
    void SetColumns(const QStringList &titles) override;
    int GetColumnCount() const override { return int(m_titles.size()); }
    QList<int> GetColumnWidths() const override;
    QList<int> GetColumnOrder() const override;
    void SetColumnWidth(int column, int width) override;
    void SetColumnOrder(const QList<int> &positions) override;
    void HideColumn(int column) override;
    void ShowColumn(int column) override;
    void SetSortState(bool on, int direction, int column) override;
    bool Sorted() const override { return m_sort.on; }
    int SortKey() const override { return m_sort.column; }
    int SortOrder() const override { return m_sort.direction; }
    void SetHeaderSortArrow(int column, int direction, bool on) override;

private:
    const RowDisplay *rowDisplay(int row) const;

    ListRows &m_rows;
    QPointer<MainListView> m_view;
    int m_count = 0;
    QStringList m_titles;
    SortState m_sort;
    mutable int m_cachedRow = -1;
    mutable RowDisplay m_cache;
};
