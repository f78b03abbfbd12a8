/*
 * Turns one search slot's results into list cells, column widths and the lines of an empty list.
 * Both drawing and measuring first flatten a result and its host into a Fields value, then go
 * through the static display(), so a cell's measured text comes from the same code as its drawn
 * text, apart from the speed. Those static helpers take no slot, which lets another list with the
 * same columns reuse them by filling in Fields itself.
 */
#include "searchlistrows.h"

#include "csearch.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "stringtable.h"
#include "tickcount.h"

namespace {

// Only file status 1 counts as downloading and turns the row blue; other values leave it black.
SearchListRows::Fields fieldsOf(const cSearchResult &result, const cSearchHitServer &host)
{
    SearchListRows::Fields fields;
    fields.speed = result.srSpeed;
    fields.realSpeed = host.shsRealSpeed;
    fields.status = host.shsServerStatus;
    fields.name = result.srFilename;
    fields.info = result.srFileInfoExt;
    fields.size = result.srFileSize;
    fields.hosts = result.srHitCount;
    fields.ipPort = host.shsIPPort;
    fields.version = host.shsVersion;
    fields.uptime = host.shsUptime;
    fields.downloading = result.srFileStatus == 1;
    return fields;
}

} // namespace

ListOwner &SearchListRows::owner()
{
    return m_search;
}

int SearchListRows::columnCount() const
{
    return Columns;
}

RowDisplay SearchListRows::display(const Fields &fields)
{
    // The row has one cell more than columnCount() reports: texts 0 to 7 are filled here and the
    // ninth cell stays as blank() left it. The empty rows of GetRowDisplay() must keep the same
    // size.
    RowDisplay row = RowDisplay::blank(Columns + 1);
    row.texts[0] = QString::number(fields.speed) +
                   (fields.realSpeed ? QLatin1String(" Kbps*") : QLatin1String(" Kbps"));
    // Status 0 gives icon 13 and status 5 gives icon 18, the same range the legend in
    // searchLines() explains, so the two must change together.
    row.codes[0] = fields.status + FirstStatusIcon;
    row.texts[1] = fields.name;
    row.texts[2] = fields.info;
    row.texts[3] = modGlobalThings::formatSize(fields.size);
    row.texts[4] = QString::number(fields.hosts);
    row.texts[5] = fields.ipPort;
    row.texts[6] = fields.version;
    row.texts[7] = modMain::FormatMinutes(fields.uptime);
    row.colour = fields.downloading ? RowColours::Blue : RowColours::Black;
    return row;
}

RowDisplay SearchListRows::GetRowDisplay(int row)
{
    const cSearchHitServer *host = nullptr;
    const cSearchResult *result = m_search.GetSearchResult(row, &host);
    // The host is dereferenced only after this test, so a lookup that returns a result must also
    // have set its host.
    if (!result)
        return RowDisplay::blank(Columns + 1);
    return display(fieldsOf(*result, *host));
}

bool SearchListRows::widthText(const Fields &fields, int column, QString &text)
{
    if (column == 0) {
        // The star is measured even for speeds without one, so the column stays wide enough when a
        // row's speed becomes a measured one.
        text = QString::number(fields.speed) + QLatin1String(" Kbps*");
        return true;
    }
    // This range check must come before display(), whose texts are then read by the column's
    // index.
    if (column < 1 || column >= Columns)
        return false;
    text = display(fields).texts.at(column);
    return true;
}

double SearchListRows::columnWidth(int column, int records,
                                   const std::function<Fields(int record)> &fields,
                                   const TextWidth &textWidth)
{
    return bestWidth(
        LoadResString(TitleBase + column), records, column == 0,
        [&](int record, QString &text) { return widthText(fields(record), column, text); },
        textWidth);
}

double SearchListRows::GetBestColumnWidth(int column, const TextWidth &textWidth)
{
    // Goes through the unique hits by record, not by display row: the widest text is the same in
    // any sort order. The host is found through the server number each result stores.
    return columnWidth(
        column, m_search.UniqueHitCount(),
        [this](int record) {
            const cSearchResult &result = m_search.result(record);
            return fieldsOf(result, m_search.server(result.srServerNumber));
        },
        textWidth);
}

QList<EmptyListLine> SearchListRows::searchLines(const QString &firstLine)
{
    QList<EmptyListLine> lines{
        {firstLine, QPoint(4, 4), RowColours::Black},
        {QStringLiteral("Sub-search by shift+enter or right-click the search button"),
         QPoint(4, 20), RowColours::Black}};
    // Icons 13 to 18 are FirstStatusIcon plus states 0 to 5, in that order.
    lines += legend(
        {{13, QStringLiteral("The server is available and has successfully completed at least 1 "
                             "upload")},
         {14, QStringLiteral("The server status is unknown ")},
         {15, QStringLiteral("The server is currently full")},
         {16, QStringLiteral("The server is available and has successfully completed at least 1 "
                             "upload and is firewalled")},
         {17, QStringLiteral("The server status is unknown and is firewalled")},
         {18, QStringLiteral("The server is currently full and firewalled")}},
        {});
    lines.append({QStringLiteral("If the speed has a * it is a real measured upload speed"),
                  QPoint(4, 174), RowColours::Black, 0, true});
    lines.append({QStringLiteral("Blue files are currently being downloaded"), QPoint(4, 204),
                  RowColours::Blue, 0, true});
    return lines;
}

QList<EmptyListLine> SearchListRows::emptyListLines()
{
    return searchLines(m_search.GetDisplayString(GetTickCount()));
}
