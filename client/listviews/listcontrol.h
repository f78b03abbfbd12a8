#pragma once

#include <QList>
#include <QStringList>

// One list as its manager sees it: a row count and nothing else of the rows, the selection,
// and the columns that the list's column layout rebuilds. Every list (hosts, uploads,
// downloads, search slots, spy, library) has its own; several share one view on screen, and
// isShown() tells whether this list is the one the view shows now. While it is not shown, the
// row count is kept and the selection reads as empty.
class ListControl
{
public:
    // Row states for SetRowState.
    static constexpr int StateFocused = 1;
    static constexpr int StateSelected = 2;

    virtual ~ListControl() = default;

    virtual bool isShown() const = 0;

    // Row count. A change inserts or removes rows at the end; selection, focus and scroll stay.
    virtual void SetItemCount(int count) = 0;
    // The same, and every visible row is drawn again.
    virtual void SetItemCountNoScroll(int count) = 0;
    // An unchanged count redraws the visible rows only.
    virtual void UpdateItemCount(int count) = 0;
    virtual void ClearList() = 0;
    virtual int GetItemCount() const = 0;
    // One row at position 0..count; the rows from there on move down with their selection.
    virtual void InsertVirtualItem(int position) = 0;

    // Selection.
    virtual int GetSelectedCount() const = 0;
    virtual QList<int> GetSelectedRows() const = 0; // ascending
    virtual int GetFocusedRow() const = 0;          // -1 for none
    // row -1 sets every row; state is StateSelected and StateFocused or'ed.
    virtual void SetRowState(int row, int state) = 0;
    virtual void EnsureVisible(int row) = 0;

    // Drawing.
    virtual void RedrawVisibleRows() = 0;
    virtual void RedrawRows(int first, int last) = 0;
    virtual void RedrawRow(int row) = 0;

    // Columns, by column index. A width of 0 is a hidden column.
    virtual void SetColumns(const QStringList &titles) = 0;
    virtual int GetColumnCount() const = 0;
    virtual QList<int> GetColumnWidths() const = 0;
    // Entry p is the column shown at display position p.
    virtual QList<int> GetColumnOrder() const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    virtual void SetColumnOrder(const QList<int> &positions) = 0;
    // Width 0 and first place; a hidden sort column ends the sorting.
    virtual void HideColumn(int column) = 0;
    // 80 pixels and last place.
    virtual void ShowColumn(int column) = 0;

    // The list's sort state: it only holds the state; the owner orders the rows.
    virtual void SetSortState(bool on, int direction, int column) = 0;
    virtual bool Sorted() const = 0;
    virtual int SortKey() const = 0;
    virtual int SortOrder() const = 0;
    virtual void SetHeaderSortArrow(int column, int direction, bool on) = 0;
};
