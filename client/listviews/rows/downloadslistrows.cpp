/*
 * Turns download records into what the list draws. GetRowDisplay maps a display row to a record
 * through the manager's SortVal and fills in texts, icon codes and colour; GetBestColumnWidth
 * walks the same records in storage order, since the widest text does not depend on the display
 * order. Both take their texts from cellText, apart from the status cell when drawing and the
 * address cell when measuring. The records belong to the manager and are read afresh on each call,
 * with nothing cached here.
 */
#include "downloadslistrows.h"

#include "cdownload.h"
#include "cdownloadmanager.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "stringtable.h"

namespace {

constexpr int FileColumn = 0;
constexpr int StatusColumn = 1;
constexpr int LocationColumn = 7;
constexpr int IpColumn = 9;

} // namespace

ListOwner &DownloadsListRows::owner()
{
    return m_manager;
}

int DownloadsListRows::columnCount() const
{
    return Columns;
}

// Groups the statuses into the five legend colours; a status without a case falls to black, which
// the legend explains as starting.
quint32 DownloadsListRows::statusColour(int status)
{
    switch (status) {
    case cDownload::StatusDownloading:
        return RowColours::Green;
    case cDownload::StatusQueued:
    case cDownload::StatusBusy:
    case cDownload::StatusRejected:
        return RowColours::Grey;
    case cDownload::StatusCompleted:
        return RowColours::Blue;
    case cDownload::StatusAborted:
    case cDownload::StatusTimedOut:
    case cDownload::StatusNotShared:
    case cDownload::StatusIncomplete:
        return RowColours::Red;
    default:
        return RowColours::Black;
    }
}

bool DownloadsListRows::cellText(const cDownload &record, int column, QString &text)
{
    switch (column) {
    case 0:
        text = record.downExtra + record.displayName();
        return true;
    case 1:
        text = record.GetStatus();
        return true;
    case 2:
        text = QString::number(record.downServerCount);
        return true;
    // With a negative total the text ends after " of ", so the size received so far is still
    // shown.
    case 3:
        // A web link's size is unknown until its reply.
        text =
            modGlobalThings::formatSize(double(record.downCurrentSize)) + QStringLiteral(" of ") +
            (record.downTotalSize < 0 ? QString()
                                      : modGlobalThings::formatSize(double(record.downTotalSize)));
        return true;
    case 4:
        text = modGlobalThings::FormatSpeed(record.downSpeed);
        return true;
    case 5:
        text = modMain::FormatSeconds(record.downTimeToShow);
        return true;
    case 6:
        text = record.downHostAddress;
        return true;
    case 7:
        text = record.downLocationName;
        return true;
    case 8:
        text = record.downVersion;
        return true;
    case 9:
        text = record.CurrentServer.dlsIP + u':' + QString::number(record.CurrentServer.dlsPort);
        return true;
    default:
        return false;
    }
}

RowDisplay DownloadsListRows::GetRowDisplay(int row)
{
    RowDisplay display = RowDisplay::blank(Columns);
    const QList<cDownload *> &records = m_manager.downloads();
    const int position = m_manager.SortVal(row);
    // SortVal is 1-based here: position 3 reads records.at(2), and 0 means no record and leaves
    // the row blank.
    if (position < 1 || position > records.size())
        return display;
    const cDownload &record = *records.at(position - 1);
    for (int column = 0; column < Columns; ++column) {
        // The status column is skipped because its text comes from the GetStatus call below, which
        // is also handed the cell code to fill in.
        if (column != StatusColumn)
            cellText(record, column, display.texts[column]);
    }
    display.texts[StatusColumn] = record.GetStatus(&display.codes[StatusColumn]);
    // A finished file that is not in the download folder is not shown as complete.
    const int shownStatus =
        record.finishedButUnmoved() ? cDownload::StatusIncomplete : record.downStatus();
    // The icon and the colour both use shownStatus, so they agree with each other; status 3 gives
    // strip cell 3 + 19 = 22.
    display.codes[FileColumn] = shownStatus + StatusIconBase;
    // Location number 7070 gives cell 7070 - 7064 = 6, while 7064 itself gives 0, which is text
    // only.
    display.codes[LocationColumn] = record.downLocationID - LocationCellOffset;
    display.colour = statusColour(shownStatus);
    return display;
}

double DownloadsListRows::GetBestColumnWidth(int column, const TextWidth &textWidth)
{
    const QList<cDownload *> &records = m_manager.downloads();
    // bestWidth runs the lambda before it returns, so capturing the column and the list by
    // reference holds.
    return bestWidth(
        LoadResString(TitleBase + column), int(records.size()),
        column == FileColumn || column == LocationColumn,
        [&](int record, QString &text) {
            // The address alone, without its port.
            if (column == IpColumn) {
                text = records.at(record)->CurrentServer.dlsIP;
                return true;
            }
            return cellText(*records.at(record), column, text);
        },
        textWidth);
}

QList<EmptyListLine> DownloadsListRows::emptyListLines()
{
    QList<EmptyListLine> lines = {{"There are currently no downloads", QPoint(4, 4)}};
    // Cells 19 to 29 are StatusIconBase plus statuses 0 to 10, so moving the base or reordering
    // the statuses means changing these lines too.
    lines += legend({{19, "A connection is being attempted"},
                     {20, "Waiting for push response"},
                     {21, "Negotiating transfer"},
                     {22, "Downloading"},
                     {23, "Download is queued"},
                     {24, "Waiting to retry download"},
                     {25, "Download Complete"},
                     {26, "Download aborted"},
                     {27, "Download has timed out"},
                     {28, "They could not find the file"},
                     {29, "The download is incomplete"}},
                    {{RowColours::Black, "Black - the download is starting"},
                     {RowColours::Grey, "Grey - the download is waiting"},
                     {RowColours::Green, "Green - the download is active"},
                     {RowColours::Blue, "Blue - the download is complete"},
                     {RowColours::Red, "Red - the download was not completed"}});
    return lines;
}
