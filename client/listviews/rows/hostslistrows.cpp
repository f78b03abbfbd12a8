/*
 * Turns connection records into the rows, column widths and empty-list legend of the hosts list.
 * Drawing finds the record through the manager's SortVal, measuring goes through the records in
 * storage order, and both build their texts with cellText, so what is measured is what is drawn. A
 * false return from cellText leaves the text as it was, which drawing relies on for a blank cell
 * and measuring takes as a record to skip.
 */
#include "hostslistrows.h"

#include "cconnectionmanager.h"
#include "modmain.h"
#include "stringtable.h"

#include <cmath>

namespace {

constexpr int TypeNameBase = 4100;
constexpr int TypeNames = 7; // the last one is empty

// mBWProblem is tested first, so a connection with it set is black whatever its status, matching
// the legend's congested line; statuses without a case are red.
quint32 statusColour(const cConnection &record)
{
    if (record.mBWProblem)
        return RowColours::Black;
    switch (record.connStatus) {
    case cConnection::StatusConnected:
        return RowColours::Green;
    case cConnection::StatusHandshaking:
        return RowColours::Blue;
    case cConnection::StatusConnecting:
        return RowColours::Grey;
    default:
        return RowColours::Red;
    }
}

} // namespace

ListOwner &HostsListRows::owner()
{
    return m_manager;
}

int HostsListRows::columnCount() const
{
    return Columns;
}

bool HostsListRows::cellText(const cConnection &record, int column, QString &text)
{
    switch (column) {
    case 0:
        // The host stands in for an unknown location: the Host column is hidden by default,
        // and a row, a failed one above all, must say which host it is.
        text =
            record.connLocationName.isEmpty() ? record.connConnectionAddy : record.connLocationName;
        return true;
    case 1:
        text = record.connConnectionAddy;
        return true;
    case 2:
        // Types 0 to 6 map to strings 4100 to 4106; anything else is refused before the lookup, so
        // the cell stays empty.
        if (record.connType < 0 || record.connType >= TypeNames)
            return false;
        text = LoadResString(TypeNameBase + record.connType);
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        // Columns 3 to 7 ask for messages 0 to 4, so column 5 reads getMessage(2).
        text = QString::number(record.getMessage(column - 3));
        return true;
    case 8:
        text = record.connKey;
        return true;
    case 9:
    case 10:
    case 11:
        text = record.getBWString(column - 9);
        return true;
    case 12:
        text = QString::number(record.connHosts);
        return true;
    case 13:
        // Rounds to whole seconds, a half going to the even one in the default rounding mode: 90.5
        // gives 90.
        text = modMain::FormatSeconds(qint32(std::nearbyint(record.connUptime)));
        return true;
    case 14:
        text = record.connShared;
        return true;
    case 15:
        text = QString::number(record.connHits);
        return true;
    default:
        return false;
    }
}

RowDisplay HostsListRows::GetRowDisplay(int row)
{
    RowDisplay display = RowDisplay::blank(Columns);
    const QList<const cConnection *> records = m_manager.connections();
    const int position = m_manager.SortVal(row);
    // The position is 1-based, and the check has to come before at(position - 1), which needs an
    // index within the list.
    if (position < 1 || position > records.size())
        return display;
    const cConnection &record = *records.at(position - 1);
    for (int column = 0; column < Columns; ++column)
        cellText(record, column, display.texts[column]);
    // Without a location the cell shows the host, as text only.
    display.codes[0] = record.connLocationID > 0 ? record.connLocationID - LocationCellOffset : 0;
    // Status 0 gives cell 1, because code 0 would draw no icon at all.
    display.codes[2] = record.connStatus + 1;
    display.colour = statusColour(record);
    return display;
}

double HostsListRows::GetBestColumnWidth(int column, const TextWidth &textWidth)
{
    const QList<const cConnection *> records = m_manager.connections();
    // Columns 0 and 2 are the ones that GetRowDisplay gives icon codes, so only they get the icon
    // margin.
    return bestWidth(
        LoadResString(TitleBase + column), int(records.size()), column == 0 || column == 2,
        [&](int record, QString &text) { return cellText(*records.at(record), column, text); },
        textWidth);
}

QList<EmptyListLine> HostsListRows::emptyListLines()
{
    QList<EmptyListLine> lines = {{"You are not connected", QPoint(4, 4)}};
    lines += legend({{1, "A connection is established"},
                     {2, "A connection is handshaking"},
                     {3, "A connection is being attempted"},
                     {4, "A connection is disconnecting"},
                     {5, "A connection has been rejected"},
                     {6, "A connection has timed out"}},
                    {{RowColours::Grey, "Grey - the connection is being opened"},
                     {RowColours::Blue, "Blue - the connection is handshaking"},
                     {RowColours::Green, "Green - the connection is good"},
                     {RowColours::Black, "Black - the connection is congested"},
                     {RowColours::Red, "Red - the connection is closed"}});
    return lines;
}
