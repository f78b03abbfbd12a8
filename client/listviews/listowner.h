#pragma once

class ListControl;

// The manager behind a list: it keeps the display order of its records and the layout of its
// columns (a cLVManager), and learns of the list through setListControl (null without a
// window).
class ListOwner
{
public:
    virtual ~ListOwner() = default;

    virtual void setListControl(ListControl *list) = 0;

    // The record shown at a display row, in the owner's own numbering; 0 outside the order.
    virtual int SortVal(int row) const = 0;
    // Stores the sort state and orders the records: on 1 sorts, anything else gives the
    // natural order.
    virtual void DoSorting(int column, int direction, int on) = 0;

    // Owners whose records carry the selection across a re-sort (hosts, uploads, downloads)
    // get GetSelected before and SetSelected after a column click's DoSorting.
    virtual bool keepsSelection() const { return false; }
    virtual void GetSelected() {}
    virtual void SetSelected() {}

    // The list is about to be shown: columns, row count, selection.
    virtual void InitListView() = 0;
    // The list is about to be left: read the layout back.
    virtual void SaveListView() = 0;
};
