#pragma once

#include <QString>

// The query monitor's list as the monitor sees it: rows are pushed in at the top, newest
// first; the texts come from the monitor through MonitorRows.
class MonitorControl
{
public:
    virtual ~MonitorControl() = default;

    virtual bool isShown() const = 0;
    virtual void SetMonitorItemCount(int count) = 0;
    // A new row at the top; full (count above 0) the bottom row of count rows goes first, so
    // the list keeps count rows. Selection and focus move down with their rows.
    virtual void PushMonitorRow(int count) = 0;
    // The query of the focused row; empty when no row has the focus.
    virtual QString GetMonitorSelectedText() const = 0;
    // How many rows fit on one page of the list.
    virtual int rowsPerPage() const = 0;
};
