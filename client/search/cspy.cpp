/*
 * Keeps a bounded table of the files offered in query hits and shows them as a list that can be
 * sorted. SpyHit judges the message and its host, takeFile judges each record against the screen's
 * boxes, and insert gives the row a slot and a place in the display order. m_results holds the
 * records by slot number, filled from 0 upwards, and m_sortIndex holds the slot shown at each
 * display row, so sorting moves only the index. Commands take slot numbers, some of them plus 1,
 * not display rows.
 */
#include "cspy.h"

#include "cdownloadhandover.h"
#include "clvmanager.h"
#include "cmsg.h"
#include "cspamtester.h"
#include "downloadsource.h"
#include "globals.h"
#include "hitkey.h"
#include "listcontrol.h"
#include "modglobalthings.h"
#include "searchfilters.h"
#include "searchscreen.h"
#include "urlopener.h"
#include "wiretext.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Rank decides and speed only breaks a tie, because pairs compare by their first member before the
// second.
std::pair<qint16, qint32> rankKey(const cSpyResult &row)
{
    return {row.spyRank, row.spySpeed};
}

} // namespace

cSpy::cSpy(SearchScreen &screen, cLVManager &layout) : m_screen(screen), m_layout(layout)
{
    ClearResults();
}

const cSpyResult &cSpy::at(int slot) const
{
    // One shared blank record stands in for an empty or out-of-range slot, so the sorting code can
    // read a key without a test.
    static const cSpyResult empty;
    const cSpyResult *row = this->slot(slot);
    return row ? *row : empty;
}

const cSpyResult *cSpy::slot(int slot) const
{
    if (slot < 0 || slot >= capacity() || !m_results.at(size_t(slot)))
        return nullptr;
    return &*m_results.at(size_t(slot));
}

void cSpy::ClearResults()
{
    // A changed SpyCacheSize reaches the table only here. The extra slot leaves room for one row
    // even with a cache size of 0 or below.
    const qint32 cache = std::clamp(globals().SpyCacheSize, 0, LargestCache);
    m_results.assign(size_t(cache) + 1, std::nullopt);
    m_sortIndex.clear();
    SearchHitCount = 0;
    m_writePos = 0;
}

void cSpy::SetLabels(quint32)
{
    m_screen.setFoundLabel(SearchHitCount <= 0 ? QStringLiteral("No files")
                                               : QStringLiteral("%1 files").arg(SearchHitCount));
}

// Intake --------------------------------------------------------------------------------------

cSpy::Filters cSpy::readFilters()
{
    // Read again for each hit message that gets this far, so an edit of the boxes works from the
    // next message on. The name is lowered because takeFile compares it with a lowered file name;
    // an empty box matches any name.
    Filters filters;
    filters.types = SearchFilters::typeList(m_screen.typeText(SearchScreen::SpyTab));
    const std::optional<qint32> size = SearchFilters::boxBytes(m_screen.minSizeText());
    if (!size)
        m_screen.setMinSizeText(QStringLiteral("0"));
    SearchMinSize = size.value_or(0);
    filters.name = m_screen.queryText(SearchScreen::SpyTab).toLower();
    SearchFileType = filters.types;
    return filters;
}

void cSpy::SpyHit(cMSG &hitMessage)
{
    if (hitMessage.getMessageLength() < cMSG::MinimumQueryHitLength)
        return;
    const QString address = hitMessage.QueryHit_IP();
    if (cSpamTester::BlackListed(address))
        return;
    const QByteArray serventID = hitMessage.QueryHit_ClientID();
    const qint32 speed = hitMessage.QueryHit_Speed();
    const std::optional<qint32> minSpeed = SearchFilters::boxNumber(m_screen.minSpeedText());
    if (!minSpeed)
        m_screen.setMinSpeedText(QStringLiteral("0"));
    SearchMinSpeed = minSpeed.value_or(0);
    if (speed < SearchMinSpeed)
        return;
    const std::unique_ptr<cSearchHitServer> host =
        hitMessage.QueryHit_ServerStuff(speed, serventID, address);
    if (!SearchFilters::acceptHost(*host, address, hitMessage.QueryHit_Port(),
                                   SearchFilters::HostRules::Spy))
        return;
    const Filters filters = readFilters();
    for (const cMSG::HitRecord &record : hitMessage.hitRecords())
        takeFile(*host, record.index, record.size, record.name, record.extensions, filters);
    // The count is passed on once, after all records. A hidden list is left alone; InitListView
    // gives it the count when it is shown.
    if (m_list && m_list->isShown())
        m_list->SetItemCountNoScroll(SearchHitCount);
}

void cSpy::takeFile(const cSearchHitServer &host, quint32 fileID, quint32 size,
                    const QByteArray &name, const QByteArray &info, const Filters &filters)
{
    const QString nameText = wireText(name);
    const QString extension = modGlobalThings::GetExtension(nameText);
    // The row stores both numbers signed, so one above 2147483647 would turn negative; such a
    // record is dropped.
    bool dropped = !fitsSigned(fileID) || !fitsSigned(size);
    if (!filters.types.isEmpty() && !filters.types.contains(extension))
        dropped = true;
    if (SearchFilters::ignoredExtension(extension))
        dropped = true;
    if (qint64(size) < SearchMinSize)
        dropped = true;
    // Comes after the other tests so that VirusBlocked does not count files they have already
    // refused. Files that fail the name test below are still counted.
    if (!dropped && SearchFilters::isWorm(size, extension)) {
        ++cSpamTester::instance().VirusBlocked;
        dropped = true;
    }
    if (dropped || nameText.isEmpty() || !nameText.toLower().contains(filters.name))
        return;

    cSpyResult row;
    row.spyFileID = qint32(fileID);
    row.spyFilename = nameText;
    row.spyFilenameBytes = name;
    row.spyFileSize = qint32(size);
    row.spyFileInfoExt = info.isEmpty() ? extension : wireText(info);
    // A file already in the download list gains this host as a source, and its row is marked. This
    // happens before insert, so the host is handed over even when a full table has no place for
    // the row.
    if (m_downloads && m_downloads->CheckForDownload(HitKey(name, size))) {
        row.spyFileStatus = 1;
        m_downloads->AddNewDownload(
            name, size,
            {downloadSource(host.shsServerGUID(), row.spyFileID, host.shsIPPort, host.shsPushFlag,
                            host.shsSpeed)});
    }
    row.spyIPPort = host.shsIPPort;
    row.spyPushFlag = host.shsPushFlag;
    row.spyRank = host.shsRank;
    row.spyRealSpeed = host.shsRealSpeed;
    row.spyServerGUID = host.shsServerGUID();
    row.spyServerStatus = host.shsServerStatus;
    row.spySpeed = host.shsSpeed;
    row.spyUptime = host.shsUptime;
    row.spyVersion = host.shsVersion;
    row.spyWebServer = host.shsWebServer;
    insert(std::move(row));
}

void cSpy::insert(cSpyResult row)
{
    const int cap = capacity();
    const bool full = SearchHitCount >= cap;
    // Without a sort the newest row goes on top. In a sorted full table a row that belongs after
    // the last one is dropped.
    const int position = m_sortOn ? findPosition(row) : 0;
    if (full && position >= cap)
        return;
    // Filling, the next free slot takes the row; full, the slot of the row shown last, which
    // leaves the list.
    int target = m_writePos;
    if (full) {
        target = m_sortIndex.takeLast();
    } else {
        ++SearchHitCount;
        if (++m_writePos >= cap)
            m_writePos = 0;
    }
    m_results.at(size_t(target)) = std::move(row);
    // With three slots full and the order 2, 0, 1, a row due at position 1 takes slot 1 from the
    // end, and the order becomes 2, 1, 0.
    m_sortIndex.insert(position, target);
}

int cSpy::findPosition(const cSpyResult &row) const
{
    if (m_sortColumn == ServersColumn)
        return 0;
    // A binary search that returns 0 to SearchHitCount. With sizes 10, 20, 30 ascending, a 25 is
    // held against 20, then 30, and gets position 2. It relies on the order already being sorted
    // by the same column and direction.
    int low = 0;
    int high = SearchHitCount - 1;
    const bool single = SearchHitCount == 1;
    while (low <= high) {
        const int mid = int(std::nearbyint((double(low) + double(high)) / 2));
        if (belongsBefore(row, at(m_sortIndex.at(mid)), single))
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low;
}

bool cSpy::belongsBefore(const cSpyResult &row, const cSpyResult &shown, bool single) const
{
    const bool ascending = m_sortDir != 0;
    const auto before = [ascending](const auto &a, const auto &b) {
        // Descending swaps the operands instead of negating, so equal keys give false either way
        // and the new row lands after its equals.
        return ascending ? a < b : b < a;
    };
    switch (m_sortColumn) {
    case 0:
        return before(rankKey(row), rankKey(shown));
    case 1:
        return before(row.spyFilename, shown.spyFilename);
    case 2:
        return before(row.spyFileInfoExt, shown.spyFileInfoExt);
    case 3:
        // An equal size goes before the rows of its size, after a single row.
        if (row.spyFileSize == shown.spyFileSize)
            return !single;
        return before(row.spyFileSize, shown.spyFileSize);
    case 5:
        return before(row.spyIPPort, shown.spyIPPort);
    case 6:
        return before(row.spyVersion, shown.spyVersion);
    case 7:
        return before(row.spyUptime, shown.spyUptime);
    default:
        // A column without a key sends the row to the end, where a full table drops it.
        return false;
    }
}

// Display order -------------------------------------------------------------------------------

int cSpy::SortVal(int row) const
{
    return m_sortIndex.value(row, 0);
}

// Direction 0 means descending, any other value ascending. The values are stored first because
// DoSort reads them, and insert goes on using them for later rows.
void cSpy::DoSorting(int column, int direction, int on)
{
    m_sortOn = on != 0;
    m_sortDir = direction;
    m_sortColumn = column;
    if (on == 1)
        DoSort();
    else
        ResetSorts();
}

void cSpy::DoSort()
{
    if (!m_sortOn) {
        ResetSorts();
        return;
    }
    const qsizetype last = m_sortIndex.size() - 1;
    const bool ascending = m_sortDir != 0;
    switch (m_sortColumn) {
    case 0:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return rankKey(r); });
        break;
    case 1:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return r.spyFilename; });
        break;
    case 2:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return r.spyFileInfoExt; });
        break;
    case 3:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return r.spyFileSize; });
        break;
    case 5:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return r.spyIPPort; });
        break;
    case 6:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return r.spyVersion; });
        break;
    case 7:
        quicksort(0, last, ascending, [](const cSpyResult &r) { return r.spyUptime; });
        break;
    default:
        break;
    }
}

// Partitions around the middle row's key; the smaller part is sorted by a call, the larger by
// the loop, so the depth stays below log2 of the rows whatever the keys.
template <typename Key>
void cSpy::quicksort(qsizetype low, qsizetype high, bool ascending, const Key &key)
{
    while (low < high) {
        // The key is copied, since the swaps below may move the row it came from.
        const auto pivot = key(at(m_sortIndex.at(qsizetype(std::nearbyint((low + high) / 2.0)))));
        const auto keyAt = [&](qsizetype position) { return key(at(m_sortIndex.at(position))); };
        qsizetype tmpLow = low;
        qsizetype tmpHigh = high;
        do {
            if (ascending) {
                // Strict comparisons stop on a key equal to the pivot, so the pivot itself keeps
                // the first scans inside the range. With 3, 1, 2 ascending the pivot is 1: the
                // scans stop at 3 and 1, the swap gives 1, 3, 2, and the part 3, 2 is left to
                // sort.
                while (keyAt(tmpLow) < pivot)
                    ++tmpLow;
                while (pivot < keyAt(tmpHigh))
                    --tmpHigh;
            } else {
                while (pivot < keyAt(tmpLow))
                    ++tmpLow;
                while (keyAt(tmpHigh) < pivot)
                    --tmpHigh;
            }
            if (tmpLow > tmpHigh)
                break;
            if (tmpLow != tmpHigh)
                m_sortIndex.swapItemsAt(tmpLow, tmpHigh);
            // Stepping past the pair even when equal keys were swapped ensures that the loop ends.
            ++tmpLow;
            --tmpHigh;
        } while (tmpLow <= tmpHigh);
        if (tmpHigh - low < high - tmpLow) {
            quicksort(low, tmpHigh, ascending, key);
            low = tmpLow;
        } else {
            quicksort(tmpLow, high, ascending, key);
            high = tmpHigh;
        }
    }
}

void cSpy::ResetSorts()
{
    // Row k shows slot k, which is valid because the filled slots run from 0 without gaps.
    for (qsizetype k = 0; k < m_sortIndex.size(); ++k)
        m_sortIndex[k] = qint32(k);
}

// Drops the failing rows for good and moves the survivors down, so slot numbers taken before the
// call no longer hold. If slot 1 of 0, 1 and 2 fails, the record of slot 2 moves to slot 1 and the
// next free slot is 2.
void cSpy::SubSearch(const QString &query, const QString &fileTypes, qint32 minSpeed,
                     qint32 minSize)
{
    std::vector<std::optional<cSpyResult>> kept(m_results.size());
    int k = 0;
    for (int s = 0; s < SearchHitCount; ++s) {
        std::optional<cSpyResult> &row = m_results.at(size_t(s));
        if (!row || row->spyFilename.isEmpty() ||
            !row->spyFilename.contains(query, Qt::CaseInsensitive) || row->spyFileSize < minSize ||
            !SearchFilters::matchesFileType(fileTypes,
                                            modGlobalThings::GetExtension(row->spyFilename)) ||
            row->spySpeed < minSpeed)
            continue;
        kept.at(size_t(k++)) = std::move(row);
    }
    m_results = std::move(kept);
    SearchHitCount = k;
    m_writePos = k >= capacity() ? 0 : k;
    m_sortIndex.resize(k);
    ResetSorts();
    if (m_sortOn)
        DoSort();
    if (m_list)
        m_list->SetItemCountNoScroll(SearchHitCount);
}

void cSpy::InitListView()
{
    if (!m_list)
        return;
    m_layout.ShowTheListview(*m_list);
    m_list->SetItemCount(SearchHitCount);
    m_layout.SetFocusSelection(*m_list);
}

void cSpy::SaveListView()
{
    if (m_list)
        m_layout.SaveSettings(*m_list);
}

// Rows and commands ---------------------------------------------------------------------------

const cSpyResult *cSpy::GetSpyResult(int row) const
{
    // Takes a display row. The pointer leads into the table and stays good only until the row is
    // replaced or the table is rebuilt.
    if (row < 0 || row >= m_sortIndex.size())
        return nullptr;
    return slot(m_sortIndex.at(row));
}

void cSpy::DownloadThisFile(int itemNumber)
{
    const cSpyResult *row = slot(itemNumber);
    if (!row)
        return;
    if (m_downloads)
        m_downloads->AddNewDownload(
            row->spyFilenameBytes, row->spyFileSize,
            {downloadSource(row->spyServerGUID, row->spyFileID, row->spyIPPort, row->spyPushFlag,
                            row->spySpeed)});
    SetSearchStatusToDownloading(itemNumber);
}

void cSpy::SetSearchStatusToDownloading(int itemNumber)
{
    if (slot(itemNumber))
        m_results.at(size_t(itemNumber))->spyFileStatus = 1;
}

void cSpy::OpenWebSite(int itemNumber)
{
    // Items count from 1, so item 0 becomes slot -1 and nothing happens.
    const cSpyResult *row = slot(itemNumber - 1);
    if (!row)
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(addressOf(row->spyIPPort));
    url.setPort(portOf(row->spyIPPort));
    UrlOpener::open(url);
}

void cSpy::CopyURLToClipBoard(int itemNumber)
{
    const cSpyResult *row = slot(itemNumber - 1);
    if (!row)
        return;
    // The name is put in last, so its percent signs are not taken for place markers by a later
    // arg. The hyphen is encoded as well: a-b c becomes a%2Db%20c.
    emit m_screen.clipboardText(
        QStringLiteral("http://%1/get/%2/%3")
            .arg(row->spyIPPort)
            .arg(row->spyFileID)
            .arg(QString::fromLatin1(row->spyFilenameBytes.toPercentEncoding(QByteArray(), "-"))));
}

void cSpy::IgnoreIP(int itemNumber)
{
    const cSpyResult *row = slot(itemNumber - 1);
    if (!row)
        return;
    // The block covers the address without its port; nothing here removes the rows already listed
    // from that host.
    const QString address = addressOf(row->spyIPPort);
    if (globals().BlockedIPList.add(address))
        emit m_screen.hostBlocked(address);
}
