/*
 * Draws the upload records as list rows. A display row is mapped to a record through the manager's
 * sort order, cellText() makes the text of each cell, and GetRowDisplay() adds the icon codes and
 * the colour. Column sizing uses cellText() too, but visits the records in their stored order,
 * since sorting does not change the widest text.
 */
#include "uploadslistrows.h"

#include "cupload.h"
#include "cuploadmanager.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "stringtable.h"

namespace {

// Added to a record's upStatusIcon: 0 gives icon 7 and 5 gives icon 12, the range the empty list's
// legend explains.
constexpr int StatusIconBase = 7;

} // namespace

ListOwner &UploadsListRows::owner()
{
    return m_manager;
}

int UploadsListRows::columnCount() const
{
    return Columns;
}

quint32 UploadsListRows::statusColour(qint32 state)
{
    // Refusals are sorted out first, so a state that isRefusal() accepts is grey whatever the
    // switch below says.
    if (cUpload::isRefusal(state))
        return RowColours::Grey;
    switch (state) {
    case cUpload::EndedBeforeTransfer:
    case 11:
    case cUpload::Incomplete:
        return RowColours::Red;
    case cUpload::Sending:
        return RowColours::Green;
    case cUpload::Complete:
        return RowColours::Blue;
    default:
        return RowColours::Black;
    }
}

bool UploadsListRows::cellText(const cUpload &record, int column, QString &text)
{
    switch (column) {
    case 0:
        text = record.upFilename;
        return true;
    case 1: {
        // GetStatus() also returns a code, which only GetRowDisplay() needs; here it is dropped.
        qint32 code = 0;
        text = record.GetStatus(code);
        return true;
    }
    case 2:
        text = modGlobalThings::formatSize(double(record.upCurrentPosition)) +
               QStringLiteral(" of ") + modGlobalThings::formatSize(double(record.upTotalSize));
        return true;
    case 3:
        text = modGlobalThings::FormatSpeed(record.AveSpeed);
        return true;
    case 4:
        text = modMain::FormatSeconds(record.upTimeToShow);
        return true;
    case 5:
        text = record.upHostAddress;
        return true;
    case 6:
        text = record.upLocationName;
        return true;
    case 7:
        text = record.upVersion;
        return true;
    case 8:
        text = record.upIP;
        return true;
    default:
        return false;
    }
}

RowDisplay UploadsListRows::GetRowDisplay(int row)
{
    RowDisplay display = RowDisplay::blank(Columns);
    // SortVal() turns the display row into the record's number. A row without a record is returned
    // blank, with no text or colour of its own.
    const cUpload *record = m_manager.Item(m_manager.SortVal(row));
    if (!record)
        return display;
    for (int column = 0; column < Columns; ++column)
        cellText(*record, column, display.texts[column]);
    display.codes[0] = record->upStatusIcon + StatusIconBase;
    qint32 statusCode = 0;
    // A second call to GetStatus(), this time for the code: cellText() has already stored the
    // status text in column 1.
    record->GetStatus(statusCode);
    display.codes[1] = statusCode;
    // The offset is taken off here so that whoever draws the cell can tell a location's code from
    // the other codes by its range.
    display.codes[6] = record->upLocationID - LocationCellOffset;
    display.colour = statusColour(record->upStatus);
    return display;
}

double UploadsListRows::GetBestColumnWidth(int column, const TextWidth &textWidth)
{
    // The flag is set for columns 0 and 6, which both get a code beside their text in
    // GetRowDisplay(). Column 1 has a code as well but is not flagged.
    return bestWidth(
        LoadResString(TitleBase + column), m_manager.count(), column == 0 || column == 6,
        [&](int record, QString &text) {
            // The callback's records count from 0 and Item() from 1, so record 0 measures Item(1).
            // A missing record returns false and gives no text to measure.
            const cUpload *upload = m_manager.Item(record + 1);
            return upload && cellText(*upload, column, text);
        },
        textWidth);
}

QList<EmptyListLine> UploadsListRows::emptyListLines()
{
    QList<EmptyListLine> lines = {{"There are currently no uploads", QPoint(4, 4)}};
    lines += legend({{7, "An upload is in progress"},
                     {8, "An upload is complete"},
                     {9, "Responding to push request"},
                     {10, "Server full, upload denied"},
                     {11, "File not found, upload denied"},
                     {12, "An upload did not complete successfully"}},
                    {{RowColours::Black, "Black - the upload is starting"},
                     {RowColours::Grey, "Grey - the upload was denied"},
                     {RowColours::Green, "Green - the upload is active"},
                     {RowColours::Blue, "Blue - the upload is complete"},
                     {RowColours::Red, "Red - the upload was not completed"}});
    return lines;
}
