/*
 * Shows the spy's rows by converting each one to SearchListRows::Fields and handing it to the
 * search list's static display and width code. Columns, colours and icons therefore follow the
 * search list, and a change there changes this list too. Only the data source, the host count and
 * the first line of the empty list differ.
 */
#include "spylistrows.h"

#include "cspy.h"

ListOwner &SpyListRows::owner()
{
    return m_spy;
}

int SpyListRows::columnCount() const
{
    return SearchListRows::Columns;
}

SearchListRows::Fields SpyListRows::fieldsOf(const cSpyResult &row)
{
    SearchListRows::Fields fields;
    fields.speed = row.spySpeed;
    fields.realSpeed = row.spyRealSpeed;
    fields.status = row.spyServerStatus;
    fields.name = row.spyFilename;
    fields.info = row.spyFileInfoExt;
    fields.size = row.spyFileSize;
    // A spy row stands for one file on one host, so the count is fixed.
    fields.hosts = 1;
    fields.ipPort = row.spyIPPort;
    fields.version = row.spyVersion;
    fields.uptime = row.spyUptime;
    fields.downloading = row.spyFileStatus == 1;
    return fields;
}

RowDisplay SpyListRows::GetRowDisplay(int row)
{
    const cSpyResult *result = m_spy.GetSpyResult(row);
    if (!result)
        return RowDisplay::blank(SearchListRows::Columns + 1);
    return SearchListRows::display(fieldsOf(*result));
}

double SpyListRows::GetBestColumnWidth(int column, const TextWidth &textWidth)
{
    // The Servers column holds no row text of its own to measure.
    const int records = column == 4 ? 0 : m_spy.SearchHitCount;
    // Each slot below SearchHitCount must hold a row, as its pointer is dereferenced directly;
    // GetRowDisplay() instead checks for null and draws a blank row.
    return SearchListRows::columnWidth(
        column, records, [this](int record) { return fieldsOf(*m_spy.slot(record)); }, textWidth);
}

QList<EmptyListLine> SpyListRows::emptyListLines()
{
    return SearchListRows::searchLines(QStringLiteral("No search results routed"));
}
