/*
 * Holds one search: it takes in query hit messages, merges equal files offered by several hosts
 * into one result, and keeps the order in which the list shows them. Results and hosts are
 * addressed by index, with hashes leading from file key and host ID to those indexes, while
 * m_sortIndex leads from a display row to a result number. SearchHit drives the intake through
 * takeFile to AddNewFile or AddSameFile and then to the placing of the row. Code that renumbers
 * results must rebuild the file hash and the sort index with them, as SubSearch does.
 */
#include "csearch.h"

#include "cdownloadhandover.h"
#include "clvmanager.h"
#include "cmsg.h"
#include "cspamtester.h"
#include "downloadsource.h"
#include "globals.h"
#include "hitkey.h"
#include "listcontrol.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "searchfilters.h"
#include "searchscreen.h"
#include "shellsortorder.h"
#include "tickcount.h"
#include "urlopener.h"
#include "wiretext.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace {

const QString NoFilesFound = QStringLiteral("No files found");

// Half to even, as every midpoint of the binary searches.
int midpoint(int low, int high)
{
    // The half is rounded by the current mode, by default to the even neighbour: 0 and 1 give 0, 1
    // and 2 give 2.
    return int(std::nearbyint((double(low) + double(high)) / 2));
}

// 1 when a belongs after b: direction 1 puts the smaller first, any other the larger.
template <typename T> int byDirection(const T &a, const T &b, int direction)
{
    if (a == b)
        return 0;
    if (direction == 1)
        return a > b ? 1 : -1;
    return a < b ? 1 : -1;
}

// The address before the first ":" as a number whose first octet weighs most; all ones when
// it is no dotted address.
quint32 addressKey(const QString &ipPort)
{
    const QStringList parts = addressOf(ipPort).split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::numeric_limits<quint32>::max();
    quint32 key = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return std::numeric_limits<quint32>::max();
        key = key << 8 | octet;
    }
    return key;
}

} // namespace

cSearch::cSearch(SearchScreen &screen, cLVManager &layout) : m_screen(screen), m_layout(layout)
{
    ClearResults();
}

// True implies that m_list is set, which lets the intake methods use the list without a check of
// their own when shown is true.
bool cSearch::onScreen() const
{
    return m_list && m_list->isShown();
}

void cSearch::writeLabel(const QString &text)
{
    m_screen.setFoundLabel(text);
}

QString cSearch::elapsedText(quint32 from, quint32 to) const
{
    return modMain::FormatSeconds(qint32(std::nearbyint(tickDiff(to, from) / 1000.0)));
}

// State ---------------------------------------------------------------------------------------

void cSearch::SetNewSearch(const QString &query, const QString &fileTypes, qint32 minSpeed,
                           qint32 minSize)
{
    // Old results go first, so that nothing found for the former query counts under the new one.
    // The stop time is dropped too, since SetLabels takes its presence as the sign of a search
    // that has ended.
    ClearResults();
    SearchString = query;
    SearchFileType = fileTypes;
    SearchMinSpeed = minSpeed;
    SearchMinSize = minSize;
    SearchStartTime = GetTickCount();
    m_stopTime.reset();
}

void cSearch::StopSearch()
{
    // An empty SearchGUID marks a search already stopped, so a second call changes neither the
    // label nor the stop time, which later labels use to keep showing the same total.
    if (SearchGUID.isEmpty())
        return;
    SearchGUID.clear();
    SearchString.clear();
    m_stopTime = GetTickCount();
    const QString time = elapsedText(SearchStartTime, *m_stopTime);
    if (m_totalHits <= 0)
        writeLabel(QStringLiteral("No files found, total search time: ") + time);
    else
        writeLabel(QStringLiteral("%1 files found on %2 Servers, %3 files are unique, total "
                                  "search time: %4")
                       .arg(m_totalHits)
                       .arg(serverCount())
                       .arg(UniqueHitCount())
                       .arg(time));
    m_screen.setTypeText(m_searchIndex, QStringLiteral("All"));
    m_screen.setMinSizeText(QStringLiteral("0"));
    m_screen.setMinSpeedText(QStringLiteral("0"));
    emit m_screen.trayRefresh();
}

// Host keys and hosts are emptied together, as are file keys, results and sort index, because the
// numbers kept in one are indexes into another. The search text, limits and times stay. The list
// control is not told, so a caller with a list on show must empty it, as SubSearch does.
void cSearch::ClearResults()
{
    m_resultCapacity = FirstResultCapacity;
    m_results.clear();
    m_results.reserve(size_t(m_resultCapacity) + 1);
    m_serverKeys.clear();
    m_hits.clear();
    m_sortIndex.clear();
    m_serverCapacity = FirstServerCapacity;
    m_totalHits = 0;
    SearchUnseenHits = false;
    m_servers.clear();
    m_servers.reserve(size_t(m_serverCapacity) + 1);
    DisplayString = NoFilesFound;
}

void cSearch::SaveSettings()
{
    // The limits of a running search came from SetNewSearch and still filter its hits, so the
    // boxes are read only when none is active. A box that yields no number counts as 0.
    if (!SearchString.isEmpty())
        return;
    SearchMinSpeed = SearchFilters::boxNumber(m_screen.minSpeedText()).value_or(0);
    SearchMinSize = SearchFilters::boxBytes(m_screen.minSizeText()).value_or(0);
}

void cSearch::SetLabels(quint32 currentTime)
{
    const bool active = !SearchString.isEmpty();
    bool refresh = false;
    if (m_totalHits > 0) {
        const QString format = active ? QStringLiteral("%1 files found on %2 Servers,  %3 files "
                                                       "are unique, elapsed search time: %4")
                                      : QStringLiteral("%1 files found on %2 Servers, %3 files "
                                                       "are unique, total search time: %4");
        writeLabel(format.arg(m_totalHits)
                       .arg(serverCount())
                       .arg(UniqueHitCount())
                       .arg(elapsedText(SearchStartTime,
                                        active ? currentTime : m_stopTime.value_or(currentTime))));
    } else if (active) {
        writeLabel(QStringLiteral("No files found, elapsed search time: ") +
                   elapsedText(SearchStartTime, currentTime));
        refresh = true;
    } else if (!m_stopTime) {
        writeLabel(NoFilesFound);
        refresh = true;
    } else {
        writeLabel(QStringLiteral("No files found, elapsed search time: ") +
                   elapsedText(SearchStartTime, *m_stopTime));
    }
    if (refresh && onScreen())
        m_list->RedrawVisibleRows();
}

void cSearch::SetDisplayString(const QString &text)
{
    DisplayString = text;
    if (onScreen())
        m_list->RedrawVisibleRows();
}

QString cSearch::GetDisplayString(quint32 currentTime)
{
    // A call can end the search: past StopSeconds without a hit it runs StopSearch. Up to and
    // including HintSeconds the answer is DisplayString, and from there up to StopSeconds it tells
    // the time waited.
    if (SearchString.isEmpty())
        return QStringLiteral("Search not active");
    if (m_totalHits > 0)
        return NoFilesFound;
    const qint32 elapsed = qint32(std::nearbyint(tickDiff(currentTime, SearchStartTime) / 1000.0));
    if (elapsed <= HintSeconds)
        return DisplayString;
    if (elapsed <= StopSeconds)
        return modMain::FormatSeconds(elapsed) +
               QStringLiteral(" have passed with no results, try searching again later");
    StopSearch();
    return QStringLiteral("5 minutes have passed with no results, search stopped");
}

// Drops the hosts slower than minSpeed from one result and returns false when none is left. With a
// limit of 100, a main host of 50 and further hosts of 80, 200 and 300, the 80 is removed, the 200
// becomes the main host and the hit count ends as 2.
bool cSearch::keepBySpeed(cSearchResult &result, qint32 minSpeed) const
{
    if (result.srHits.isEmpty())
        return result.srSpeed >= minSpeed;
    // Walked from the end, so a removal does not shift the entries still to be checked.
    for (qsizetype k = result.srHits.size() - 1; k >= 0; --k) {
        if (server(result.srHits.at(k).shfServerNumber).shsSpeed < minSpeed)
            result.srHits.removeAt(k);
    }
    if (result.srSpeed < minSpeed) {
        if (result.srHits.isEmpty())
            return false;
        const cSearchHitFile first = result.srHits.takeFirst();
        const cSearchHitServer &host = server(first.shfServerNumber);
        result.srFileID = first.shfFileID;
        result.srServerNumber = first.shfServerNumber;
        result.srRank = host.shsRank;
        result.srSpeed = host.shsSpeed;
    }
    result.srHitCount = qint32(result.srHits.size()) + 1;
    return true;
}

void cSearch::SubSearch(const QString &query, const QString &fileTypes, qint32 minSpeed,
                        qint32 minSize)
{
    // The results that pass are moved here and numbered afresh from 0, so the keys, the total and
    // the sort index are rebuilt to match. The hosts stay as they are, since the kept results
    // still refer to them by number.
    std::vector<cSearchResult> kept;
    kept.reserve(size_t(FirstResultCapacity) + 1);
    int capacity = FirstResultCapacity;
    QHash<QString, int> keys;
    m_totalHits = 0;
    for (cSearchResult &result : m_results) {
        if (!result.srFilename.contains(query, Qt::CaseInsensitive) ||
            result.srFileSize < minSize ||
            !SearchFilters::matchesFileType(fileTypes,
                                            modGlobalThings::GetExtension(result.srFilename)) ||
            !keepBySpeed(result, minSpeed))
            continue;
        const int number = int(keys.size());
        keys.insert(HitKey(result.srFilenameBytes, result.srFileSize), number);
        if (number + 1 >= capacity) {
            capacity *= 2;
            kept.reserve(size_t(capacity) + 1);
        }
        m_totalHits += result.srHitCount;
        kept.push_back(std::move(result));
    }
    if (kept.empty()) {
        ClearResults();
        if (m_list)
            m_list->ClearList();
        return;
    }
    m_hits = keys;
    m_results = std::move(kept);
    m_resultCapacity = capacity;
    // The index is resized first, as ResetSorts fills just the entries it finds. DoSort then
    // starts from an order that holds each result number exactly once.
    m_sortIndex.resize(qsizetype(m_results.size()));
    ResetSorts();
    if (m_sortOn)
        DoSort();
    if (m_list)
        m_list->SetItemCountNoScroll(UniqueHitCount());
}

// Intake --------------------------------------------------------------------------------------

void cSearch::SearchHit(cMSG &hitMessage)
{
    // The length is checked before the getters read the message. Address and speed can then turn
    // the whole message away before a host or file of it is stored.
    if (hitMessage.getMessageLength() < cMSG::MinimumQueryHitLength)
        return;
    const QString address = hitMessage.QueryHit_IP();
    if (cSpamTester::BlackListed(address))
        return;
    const QByteArray serventID = hitMessage.QueryHit_ClientID();
    const qint32 speed = hitMessage.QueryHit_Speed();
    if (speed < SearchMinSpeed)
        return;
    const std::unique_ptr<cSearchHitServer> host =
        hitMessage.QueryHit_ServerStuff(speed, serventID, address);
    if (!SearchFilters::acceptHost(*host, address, hitMessage.QueryHit_Port(),
                                   SearchFilters::HostRules::Search))
        return;
    const int serverNumber = hostNumber(*host);
    const bool shown = onScreen();
    const QString query = SearchString.toLower();

    int accepted = 0;
    for (const cMSG::HitRecord &record : hitMessage.hitRecords())
        takeFile(*host, serverNumber, record.index, record.size, record.name, record.extensions,
                 query, shown, accepted);

    if (accepted == 0) {
        SearchUnseenHits = false;
        return;
    }
    m_totalHits += accepted;
    SearchUnseenHits = !shown;
}

// A host ID seen before gives its old number, and the details stored at its first message stay. A
// new host gets the present count as its number, which must be the index push_back then fills.
// With a capacity of 8, host number 7 doubles it to 16 and reserves 17.
int cSearch::hostNumber(const cSearchHitServer &host)
{
    const QByteArray id = host.shsServerGUID();
    const auto known = m_serverKeys.constFind(id);
    if (known != m_serverKeys.constEnd())
        return *known;
    const int number = serverCount();
    m_serverKeys.insert(id, number);
    if (number + 1 >= m_serverCapacity) {
        m_serverCapacity *= 2;
        m_servers.reserve(size_t(m_serverCapacity) + 1);
    }
    m_servers.push_back(host);
    return number;
}

void cSearch::takeFile(const cSearchHitServer &host, int serverNumber, quint32 fileID, quint32 size,
                       const QByteArray &name, const QByteArray &info, const QString &query,
                       bool shown, int &accepted)
{
    const QString nameText = wireText(name);
    const QString extension = modGlobalThings::GetExtension(nameText);
    if (!SearchFileType.isEmpty() && !SearchFileType.contains(extension))
        return;
    if (SearchFilters::ignoredExtension(extension))
        return;
    // The size is widened to a signed type, as an unsigned comparison would turn a negative limit
    // into a huge one. Empty files are dropped whatever the limit.
    if (qint64(size) < SearchMinSize || size == 0)
        return;
    if (SearchFilters::isWorm(size, extension)) {
        ++cSpamTester::instance().VirusBlocked;
        return;
    }
    if (globals().ShowMatchesOnly && !nameText.toLower().contains(query))
        return;
    const QString hitKey = HitKey(name, size);
    const QString infoText = info.isEmpty() ? extension : wireText(info);
    const auto present = m_hits.constFind(hitKey);
    if (present == m_hits.constEnd()) {
        // Size and ID are stored as signed 32-bit numbers, so values that do not fit are turned
        // away before the key enters m_hits. A key without a result would send later hits to an
        // index that does not exist.
        if (!fitsSigned(size) || !fitsSigned(fileID))
            return;
        // The count read before the insertion is the index AddNewFile then fills. The row is
        // placed last, since finding its position compares the stored result.
        const int number = UniqueHitCount();
        m_hits.insert(hitKey, number);
        AddNewFile(hitKey, qint32(fileID), infoText, name, qint32(size), host, serverNumber);
        ++accepted;
        placeNewResult(number, shown);
        return;
    }
    if (!fitsSigned(fileID))
        return;
    if (AddSameFile(*present, qint32(fileID), infoText, host, serverNumber))
        ++accepted;
    // The row is placed again even when no source was added, since a longer info text may have
    // changed its sort key.
    replaceResult(*present, shown);
}

void cSearch::AddNewFile(const QString &hitKey, qint32 fileID, const QString &info,
                         const QByteArray &name, qint32 size, const cSearchHitServer &host,
                         int serverNumber)
{
    if (UniqueHitCount() + 1 >= m_resultCapacity) {
        m_resultCapacity *= 2;
        m_results.reserve(size_t(m_resultCapacity) + 1);
    }
    cSearchResult result;
    result.srFileID = fileID;
    result.srFileInfoExt = info;
    result.srFilename = wireText(name);
    result.srFilenameBytes = name;
    result.srFileSize = size;
    result.srServerNumber = serverNumber;
    result.srHitCount = 1;
    result.srSpeed = host.shsSpeed;
    result.srRank = host.shsRank;
    // Status 1 is set here when the downloads answer yes, and it makes AddSameFile pass on further
    // sources too. The hand-over reads the name bytes and the size from the result, so they must
    // be filled in by now.
    if (m_downloads && m_downloads->CheckForDownload(hitKey)) {
        result.srFileStatus = 1;
        handOver(result, host, fileID);
    }
    m_results.push_back(std::move(result));
}

bool cSearch::AddSameFile(int number, qint32 fileID, const QString &info,
                          const cSearchHitServer &host, int serverNumber)
{
    // One source is the main one, whose rank and speed the result carries for sorting, and the
    // others wait in srHits. A newcomer of higher rank, or of equal rank and higher speed, takes
    // over: rank 3 at speed 50 gives way to rank 3 at speed 80, but not to rank 2 at speed 500.
    // False comes back when addHit refuses the entry.
    cSearchResult &r = m_results.at(size_t(number));
    if (info.size() > r.srFileInfoExt.size())
        r.srFileInfoExt = info;
    if (host.shsServerGUID() == server(r.srServerNumber).shsServerGUID() && fileID == r.srFileID)
        return true;
    const bool better =
        host.shsRank > r.srRank || (host.shsRank == r.srRank && host.shsSpeed > r.srSpeed);
    bool added = true;
    if (better) {
        if (r.addHit({r.srFileID, r.srServerNumber}))
            ++r.srHitCount;
        else
            added = false;
        r.srFileID = fileID;
        r.srSpeed = host.shsSpeed;
        r.srRank = host.shsRank;
        r.srServerNumber = serverNumber;
    } else {
        if (!r.addHit({fileID, serverNumber}))
            return false;
        ++r.srHitCount;
    }
    if (r.srFileStatus == 1)
        handOver(r, host, fileID);
    return added;
}

void cSearch::handOver(const cSearchResult &result, const cSearchHitServer &host, qint32 fileID)
{
    if (!m_downloads)
        return;
    m_downloads->AddNewDownload(result.srFilenameBytes, result.srFileSize,
                                {downloadSource(host.shsServerGUID(), fileID, host.shsIPPort,
                                                host.shsPushFlag, host.shsSpeed)});
}

void cSearch::SwitchServer(int serverHitIndex)
{
    if (!m_list)
        return;
    cSearchResult *r = resultAtRow(m_list->GetFocusedRow());
    if (!r || serverHitIndex < 0 || serverHitIndex >= r->srHits.size())
        return;
    // Taken as a copy, because the changes to srHits below could move the entry under a reference.
    // The two sources trade places, so srHitCount is left alone, and the row is redrawn where it
    // stands without sorting again.
    const cSearchHitFile chosen = r->srHits.at(serverHitIndex);
    r->addHit({r->srFileID, r->srServerNumber});
    r->srHits.removeOne(chosen);
    r->srFileID = chosen.shfFileID;
    r->srServerNumber = chosen.shfServerNumber;
    r->srRank = server(r->srServerNumber).shsRank;
    r->srSpeed = server(r->srServerNumber).shsSpeed;
    m_list->RedrawRow(m_list->GetFocusedRow());
}

// Display order -------------------------------------------------------------------------------

int cSearch::insertPosition(const QList<qint32> &order, int number) const
{
    // Needs an order already sorted by the current column and direction. Only an entry that
    // belongs later lowers the upper end, so the number lands behind its equals: among sizes 10,
    // 20, 20, 30 of equal rank and speed, in direction 1, a new 20 is checked against entries 2
    // and 3 and goes to position 3.
    int low = 0;
    int high = int(order.size()) - 1;
    while (low <= high) {
        const int mid = midpoint(low, high);
        if (compare(m_sortColumn, order.at(mid), number, m_sortDir) == 1)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low;
}

void cSearch::placeNewResult(int number, bool shown)
{
    int row = int(m_sortIndex.size());
    if (m_sortOn && m_sortColumn >= 0 && m_sortColumn < Columns)
        row = insertPosition(m_sortIndex, number);
    // The index is changed before the list hears of the row, so that a row drawn at once finds its
    // result.
    m_sortIndex.insert(row, number);
    if (shown)
        m_list->InsertVirtualItem(row);
}

void cSearch::replaceResult(int number, bool shown)
{
    // Unsorted, the display order is the arrival order.
    if (!m_sortOn || m_sortColumn < 0 || m_sortColumn >= Columns) {
        if (shown)
            m_list->RedrawRow(number);
        return;
    }
    // The old place is found by a plain search, since the changed result may no longer fit its
    // position and would mislead a binary one. It is taken out before the new place is sought, so
    // that insertPosition sees a sorted order. A move from row 7 to row 2 shifts rows 2 to 7, and
    // these are redrawn.
    const int current = FindSortPosition(number);
    if (current < 0)
        return;
    m_sortIndex.removeAt(current);
    const int row = insertPosition(m_sortIndex, number);
    m_sortIndex.insert(row, number);
    if (shown)
        m_list->RedrawRows(std::min(row, current), std::max(row, current));
}

int cSearch::FindSortPosition(int number) const
{
    return int(m_sortIndex.indexOf(number));
}

int cSearch::compare(int column, int a, int b, int direction) const
{
    // Gives 1 when a belongs after b, -1 when before and 0 on a tie. In column 0 the direction
    // applies to rank and speed alike, in the others to the column's value alone.
    const cSearchResult &p = result(a);
    const cSearchResult &q = result(b);
    if (column == 0) {
        if (p.srRank != q.srRank)
            return byDirection(p.srRank, q.srRank, direction);
        return byDirection(p.srSpeed, q.srSpeed, direction);
    }
    int keys = 0;
    switch (column) {
    case 1:
        keys = byDirection(p.srFilename, q.srFilename, direction);
        break;
    case 2:
        keys = byDirection(p.srFileInfoExt, q.srFileInfoExt, direction);
        break;
    case 3:
        keys = byDirection(p.srFileSize, q.srFileSize, direction);
        break;
    case 4:
        keys = byDirection(p.srHitCount, q.srHitCount, direction);
        break;
    case 5:
        keys = byDirection(addressKey(server(p.srServerNumber).shsIPPort),
                           addressKey(server(q.srServerNumber).shsIPPort), direction);
        break;
    case 6:
        keys = byDirection(server(p.srServerNumber).shsVersion, server(q.srServerNumber).shsVersion,
                           direction);
        break;
    case 7:
        keys = byDirection(server(p.srServerNumber).shsUptime, server(q.srServerNumber).shsUptime,
                           direction);
        break;
    default:
        return 0;
    }
    if (keys != 0)
        return keys;
    // Among equal keys the best-ranked, then the fastest, comes first in either direction.
    if (p.srRank != q.srRank)
        return p.srRank > q.srRank ? -1 : 1;
    if (p.srSpeed != q.srSpeed)
        return p.srSpeed > q.srSpeed ? -1 : 1;
    return 0;
}

int cSearch::SortVal(int row) const
{
    // A row out of range gives 0, which can also be the number of a real result, so the answer
    // does not tell the two apart.
    return m_sortIndex.value(row, 0);
}

void cSearch::DoSorting(int column, int direction, int on)
{
    m_sortOn = on != 0;
    m_sortDir = direction;
    m_sortColumn = column;
    DoSort();
}

void cSearch::DoSort()
{
    // Switching the sort off restores the arrival order, which replaceResult relies on when it
    // takes a result's number as its row. An unknown column leaves the order as it stands.
    if (!m_sortOn) {
        ResetSorts();
        return;
    }
    if (m_sortColumn < 0 || m_sortColumn >= Columns)
        return;
    ShellSortOrder(m_sortIndex, [this](qint32 a, qint32 b) -> std::optional<bool> {
        return compare(m_sortColumn, a, b, m_sortDir) <= 0;
    });
}

void cSearch::ResetSorts()
{
    for (qsizetype k = 0; k < m_sortIndex.size(); ++k)
        m_sortIndex[k] = qint32(k);
}

void cSearch::InitListView()
{
    if (!m_list)
        return;
    m_layout.ShowTheListview(*m_list);
    m_list->SetItemCount(UniqueHitCount());
    m_layout.SetFocusSelection(*m_list);
}

void cSearch::SaveListView()
{
    if (m_list)
        m_layout.SaveSettings(*m_list);
    SaveSettings();
}

// Rows and commands ---------------------------------------------------------------------------

cSearchResult *cSearch::resultAtRow(int row)
{
    // The pointer returned lasts only until the results grow or are replaced, as a growing vector
    // moves its elements.
    if (row < 0 || row >= m_sortIndex.size())
        return nullptr;
    return &m_results.at(size_t(m_sortIndex.at(row)));
}

const cSearchResult *cSearch::resultAtRow(int row) const
{
    if (row < 0 || row >= m_sortIndex.size())
        return nullptr;
    return &m_results.at(size_t(m_sortIndex.at(row)));
}

const cSearchResult *cSearch::GetSearchResult(int row, const cSearchHitServer **host) const
{
    const cSearchResult *r = resultAtRow(row);
    if (r && host)
        *host = &server(r->srServerNumber);
    return r;
}

void cSearch::DownloadThisFile(int itemNumber)
{
    // Takes a result number counted from 0, not a display row. The main source heads the list and
    // the further ones follow in srHits order. The status set at the end makes AddSameFile pass on
    // sources that arrive later.
    if (itemNumber < 0 || itemNumber >= UniqueHitCount())
        return;
    const cSearchResult &r = result(itemNumber);
    const cSearchHitServer &primary = server(r.srServerNumber);
    QList<cDownloadServer> sources{downloadSource(primary.shsServerGUID(), r.srFileID,
                                                  primary.shsIPPort, primary.shsPushFlag,
                                                  primary.shsSpeed)};
    for (const cSearchHitFile &further : r.srHits) {
        const cSearchHitServer &host = server(further.shfServerNumber);
        sources.append(downloadSource(host.shsServerGUID(), further.shfFileID, host.shsIPPort,
                                      host.shsPushFlag, host.shsSpeed));
    }
    if (m_downloads)
        m_downloads->AddNewDownload(r.srFilenameBytes, r.srFileSize, sources);
    SetSearchStatusToDownloading(itemNumber);
}

void cSearch::SetSearchStatusToDownloading(int itemNumber)
{
    if (itemNumber >= 0 && itemNumber < UniqueHitCount())
        m_results.at(size_t(itemNumber)).srFileStatus = 1;
}

void cSearch::OpenWebSite(int itemNumber)
{
    // Here the number counts from 1, unlike in DownloadThisFile: result 0 is asked for as 1, and 0
    // is refused.
    if (itemNumber < 1 || itemNumber > UniqueHitCount())
        return;
    const QString ipPort = server(result(itemNumber - 1).srServerNumber).shsIPPort;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(addressOf(ipPort));
    url.setPort(portOf(ipPort));
    UrlOpener::open(url);
}

void cSearch::CopyURLToClipBoard(int itemNumber)
{
    if (itemNumber < 1 || itemNumber > UniqueHitCount())
        return;
    const cSearchResult &r = result(itemNumber - 1);
    // The name comes from the raw bytes, not the decoded text, and the dash is encoded as well:
    // "a-b c" becomes "a%2Db%20c". It is filled in last, because a later arg would take the "%2"
    // in it for a place marker.
    emit m_screen.clipboardText(
        QStringLiteral("http://%1/get/%2/%3")
            .arg(server(r.srServerNumber).shsIPPort)
            .arg(r.srFileID)
            .arg(QString::fromLatin1(r.srFilenameBytes.toPercentEncoding(QByteArray(), "-"))));
}

void cSearch::IgnoreIP(int itemNumber)
{
    if (itemNumber < 1 || itemNumber > UniqueHitCount())
        return;
    const QString address = addressOf(server(result(itemNumber - 1).srServerNumber).shsIPPort);
    if (globals().BlockedIPList.add(address))
        emit m_screen.hostBlocked(address);
}

void cSearch::GetSearchHitCountAndWebServerStatus(int row, int &hitCount, bool &webFlag) const
{
    // For a row out of range both outputs keep their old values, so the caller must set them
    // beforehand.
    const cSearchResult *r = resultAtRow(row);
    if (!r)
        return;
    hitCount = r->srHitCount;
    webFlag = server(r->srServerNumber).shsWebServer;
}

QString cSearch::HostStatusCaption(int status)
{
    static const char *const captions[] = {"Status: Good",
                                           "Status: Unknown",
                                           "Status: Full",
                                           "Status: Good-Firewalled",
                                           "Status: Unknown-Firewalled",
                                           "Status: Full-Firewalled"};
    // Captions 3 to 5 are the firewalled forms of 0 to 2, so status 4 is that of status 1. The
    // bound must follow the length of the array.
    if (status < 0 || status > 5)
        return QString();
    return QString::fromLatin1(captions[status]);
}

QStringList cSearch::LoadMenu(int row) const
{
    QStringList captions;
    const cSearchResult *r = resultAtRow(row);
    if (!r)
        return captions;
    // Caption k stands for entry k of srHits, the index SwitchServer takes, so none may be skipped
    // or reordered. The main source is not among them.
    for (const cSearchHitFile &further : r->srHits) {
        const cSearchHitServer &host = server(further.shfServerNumber);
        QString caption = QStringLiteral("%1 Kbps\t%2 %3")
                              .arg(host.shsSpeed)
                              .arg(HostStatusCaption(host.shsServerStatus), host.shsIPPort);
        // A menu takes a single "&" as the mark of a shortcut letter, so each one is doubled to
        // show as itself.
        captions.append(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
    }
    return captions;
}
