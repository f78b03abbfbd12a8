#pragma once

#include "listlayout.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ListControl;

// The column layout of one list: widths, order, sort state and the focused row, applied to
// the list when it is shown and read back when it is left. A layout made from the settings
// (InitializeLayout) writes what it reads back into the settings' globals, from which the
// settings store writes the file.
class cLVManager
{
public:
    // Splits the ";"-joined widths and order into one number per column. Too few entries, a
    // non-number, a negative width, or an order that is not a permutation of 0..n-1 gives
    // the default text instead; extra entries are ignored.
    void InitializeSettings(int columns, const QString &widths, const QString &order,
                            int sortColumn, int sortDirection, bool sortOn, int headerBase,
                            int iconCount, int iconBase, const QString &defaultWidths,
                            const QString &defaultOrder);
    // The layout's five values as the settings store loaded them into the globals.
    void InitializeLayout(ListLayout layout);

    // Columns, titles, widths, order, sort arrow and sort state onto the list.
    void ShowTheListview(ListControl &list) const;
    // Scrolls the focused row of the last save into view; selects nothing.
    void SetFocusSelection(ListControl &list) const;
    // Widths, order, sort state and focused row back from the list.
    void SaveSettings(const ListControl &list);

    QString GetColumnPositionsString() const;
    QString GetColumnWidthsString() const;
    bool SortOn() const { return m_sortOn; }
    void setSortOn(bool on) { m_sortOn = on; }
    int SortDirection() const { return m_sortDirection; }
    void setSortDirection(int direction) { m_sortDirection = qint16(direction); }
    int SortColumn() const { return m_sortColumn; }
    void setSortColumn(int column) { m_sortColumn = qint16(column); }
    int GetColumnWidth(int column) const { return m_widths.value(column); }
    int GetColumnPosition(int position) const { return m_positions.value(position); }
    int focusedRow() const { return m_focusedRow; }
    int columnCount() const { return int(m_widths.size()); }
    QStringList titles() const;

private:
    void writeLayout() const;

    qint16 m_sortColumn = 0;
    qint16 m_sortDirection = 0;
    bool m_sortOn = false;
    int m_focusedRow = 0;
    QList<int> m_widths;
    QList<int> m_positions;
    int m_headerBase = 0;
    int m_iconCount = 0;
    int m_iconBase = 0;
    std::optional<ListLayout> m_layout;
};
