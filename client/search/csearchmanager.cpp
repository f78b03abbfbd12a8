/*
 * Drives the three search slots and the spy from the search screen: tab numbers 0 to 2 name a
 * slot, SpyTab the spy. A new search passes the flood, connection and length checks, resets its
 * slot, then gets a GUID that goes to the message table, the slot and the broadcast query alike.
 * Hits find their way back by that GUID, through CheckGUID to SearchHit. Row commands turn display
 * rows into record numbers with the tab owner's SortVal before calling the slot or the spy.
 */
#include "csearchmanager.h"

#include "broadcasts.h"
#include "cconnectionmanager.h"
#include "cdownloadhandover.h"
#include "cmessages.h"
#include "globals.h"
#include "listcontrol.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "prompt.h"
#include "searchfilters.h"
#include "tickcount.h"

#include <QLocale>
#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char QueryFunction = char(0x80);

void warn(const QString &title, const QString &text)
{
    Prompt::ask({title, text, Prompt::Buttons::Ok, Prompt::Icon::Warning, std::nullopt});
}

// The layout's saved sort puts the tab's records in order before the list is first shown.
void initializeLayout(cLVManager &manager, ListOwner &owner, ListLayout layout)
{
    manager.InitializeLayout(layout);
    if (manager.SortOn())
        owner.DoSorting(manager.SortColumn(), manager.SortDirection(), 1);
}

} // namespace

cSearchManager::cSearchManager(frmSockets &pool, cConnectionManager &connections, QObject *parent)
    : QObject(parent), m_pool(pool), m_connections(connections)
{
    // The slots and the spy take references to m_screen and the layouts. Both are declared before
    // m_slots and m_spy in the class, so they are built earlier and destroyed later than the
    // objects that use them.
    for (int n = 0; n < Slots; ++n) {
        m_slots.at(size_t(n)) = std::make_unique<cSearch>(m_screen, layout(n));
        m_slots.at(size_t(n))->SetIndex(n);
    }
    m_spy = std::make_unique<cSpy>(m_screen, lvManagerSpy);
    m_spy->SetIndex(SpyTab);
    m_monitor = std::make_unique<cMonitor>(*this);
    initializeLayout(lvManager1, slot(0), ListLayout::Search1);
    initializeLayout(lvManager2, slot(1), ListLayout::Search2);
    initializeLayout(lvManager3, slot(2), ListLayout::Search3);
    initializeLayout(lvManagerSpy, spy(), ListLayout::Spy);
}

cSearchManager::~cSearchManager() = default;

void cSearchManager::setDownloads(cDownloadHandOver *downloads)
{
    m_downloads = downloads;
    for (auto &search : m_slots)
        search->setDownloads(downloads);
    m_spy->setDownloads(downloads);
}

cLVManager &cSearchManager::layout(int tab)
{
    switch (tab) {
    case 0:
        return lvManager1;
    case 1:
        return lvManager2;
    case 2:
        return lvManager3;
    default:
        return lvManagerSpy;
    }
}

// A number outside 0 to SpyTab makes the array's at() in slot() throw std::out_of_range, unlike
// layout(), which answers with the spy's layout.
ListOwner &cSearchManager::owner(int tab)
{
    if (tab == SpyTab)
        return spy();
    return slot(tab);
}

ListControl *cSearchManager::listOf(int tab)
{
    return tab == SpyTab ? spy().listControl() : slot(tab).listControl();
}

void cSearchManager::InitListView(int tab)
{
    owner(tab).InitListView();
}

void cSearchManager::SaveListView(int tab)
{
    owner(tab).SaveListView();
}

// Starting a search ---------------------------------------------------------------------------

bool cSearchManager::refusedByConnections()
{
    // True means the search must not go out. A yes to the question only turns connecting on; the
    // refused search is not kept, and the user has to start it again.
    if (m_connections.ConnectionsEstablished() > 0)
        return false;
    if (m_connections.AutoConnect()) {
        warn(QStringLiteral("Corvalen is Connecting"),
             QStringLiteral("Corvalen is trying to connect right now, please try your search "
                            "again later."));
        return true;
    }
    // Should the answer come after the manager is gone, the QPointer is null by then and the
    // lambda does nothing.
    const QPointer<cSearchManager> self(this);
    Prompt::ask({QStringLiteral("Not Connected"),
                 QStringLiteral("You are not currently connected, would you like Corvalen to "
                                "automatically connect for you?"),
                 Prompt::Buttons::YesNo, Prompt::Icon::Question, std::nullopt},
                [self](Prompt::Answer answer) {
                    if (!self || answer != Prompt::Answer::Yes)
                        return;
                    self->m_connections.setAutoConnect(true);
                    if (!globals().Firewalled)
                        self->m_connections.setAllowIncoming(true);
                    Prompt::ask({QStringLiteral("Auto-Connect Turned On"),
                                 QStringLiteral("Corvalen is automatically connecting for "
                                                "you.\r\nPlease try you search again in a "
                                                "moment."),
                                 Prompt::Buttons::Ok, Prompt::Icon::Information, std::nullopt});
                });
    return true;
}

qint32 cSearchManager::minSpeedBox()
{
    const std::optional<qint32> speed = SearchFilters::boxNumber(m_screen.minSpeedText());
    if (!speed)
        m_screen.setMinSpeedText(QStringLiteral("0"));
    return speed.value_or(0);
}

qint32 cSearchManager::minSizeBox()
{
    const std::optional<qint32> size = SearchFilters::boxBytes(m_screen.minSizeText());
    if (!size)
        m_screen.setMinSizeText(QStringLiteral("0"));
    return size.value_or(0);
}

QByteArray cSearchManager::queryMessage(const QByteArray &guid, const QByteArray &query,
                                        qint32 minSpeed) const
{
    // Lays out the GUID, function byte, TTL, a zero hop count, a four-byte payload length and the
    // payload: two bytes of speed, the query and its NUL, numbers in little-endian order. For the
    // query mp3 the length is 3 + 3 = 6.
    QByteArray message = guid;
    message.append(QueryFunction);
    // Clamped to fit one byte: 300 becomes 255 instead of wrapping to 44, and 0 becomes 1.
    message.append(char(std::clamp<int>(globals().TTL, 1, 255)));
    message.append('\0');
    char length[4];
    qToLittleEndian<quint32>(quint32(query.size() + 3), length);
    message.append(length, 4);
    char speed[2];
    qToLittleEndian<quint16>(quint16(std::clamp<qint32>(minSpeed, 0, 65535)), speed);
    message.append(speed, 2);
    message.append(query);
    message.append('\0');
    return message;
}

// Each check returns before anything in the slot is changed, so a refused search leaves the
// previous results and the flood timer as they were.
bool cSearchManager::StartSearch(int number, bool timeCheck)
{
    if (number < 0 || number >= Slots)
        return false;
    const quint32 now = GetTickCount();
    // The first search passes because no tick is stored yet. With FloodMs at 2000 a gap of 1999 ms
    // is refused and one of 2000 ms goes through.
    if (timeCheck && m_lastSearchTick &&
        std::abs(qint64(tickDiff(now, *m_lastSearchTick))) < FloodMs) {
        warn(QStringLiteral("Search Flood Detected"),
             QStringLiteral("You may only start one search every 2 seconds, please try your "
                            "search again later."));
        return false;
    }
    if (refusedByConnections())
        return false;
    const QString query = m_screen.queryText(number);
    const QByteArray queryBytes = query.toUtf8();
    // Counted in UTF-8 bytes, as sent: 252 bytes plus 3 for speed and NUL make 255, while 130
    // letters of two bytes each make 260 and are refused.
    if (queryBytes.size() > LongestQuery) {
        warn(QStringLiteral("Search Too Long"),
             QStringLiteral("This search is too long, please shorten it."));
        return false;
    }
    cSearch &search = slot(number);
    if (ListControl *list = search.listControl(); list && list->isShown())
        list->ClearList();
    m_screen.setFoundLabel(QStringLiteral("Searching now..."));
    const qint32 minSpeed = minSpeedBox();
    const qint32 minSize = minSizeBox();
    search.SetNewSearch(query, SearchFilters::typeList(m_screen.typeText(number)), minSpeed,
                        minSize);
    const QByteArray guid = modMain::NewGuidString();
    // The GUID is registered and stored in the slot before the broadcast, so CheckGUID can match
    // the first hit that comes back.
    cMessages::instance().AddQuery(guid, -1);
    search.SearchGUID = guid;
    modMain::BroadcastSearch(m_pool, queryMessage(guid, queryBytes, minSpeed), -1);
    m_lastSearchTick = now;
    return true;
}

void cSearchManager::StartNewSearchFromOtherScreen(const QString &query, qint64 fileSize)
{
    // The last slot is the fallback and the loop looks only at those before it, so slot 2 is taken
    // over even when it holds a search if slots 0 and 1 are in use.
    int number = Slots - 1;
    for (int n = 0; n < Slots - 1; ++n) {
        if (slot(n).SearchString.isEmpty()) {
            number = n;
            break;
        }
    }
    m_screen.setQueryText(number, query);
    if (fileSize > 0) {
        m_screen.setTypeText(number, modGlobalThings::GetExtension(query));
        // Kilobytes with two decimals: 1536 bytes give 1.50. The fixed locale keeps the point as
        // decimal sign whatever the system's settings.
        m_screen.setMinSizeText(
            QLocale(QLocale::English, QLocale::UnitedStates).toString(fileSize / 1024.0, 'f', 2));
    }
    // StartSearch reads its query and limits from the boxes, so they are filled first. The flood
    // guard is off here, and the tab is chosen even when the search is refused.
    StartSearch(number, false);
    emit m_screen.tabChosen(number);
}

void cSearchManager::SubSearch(int tab)
{
    if (tab < 0 || tab > SpyTab)
        return;
    const QString query = m_screen.queryText(tab);
    const QString types = SearchFilters::typeList(m_screen.typeText(tab));
    const qint32 minSpeed = minSpeedBox();
    const qint32 minSize = minSizeBox();
    if (tab == SpyTab)
        spy().SubSearch(query, types, minSpeed, minSize);
    else
        slot(tab).SubSearch(query, types, minSpeed, minSize);
}

void cSearchManager::searchOrRefilter(int tab, bool refilter)
{
    if (tab < 0 || tab > SpyTab || m_screen.queryText(tab).isEmpty())
        return;
    if (refilter || tab == SpyTab)
        SubSearch(tab);
    else
        StartSearch(tab, true);
}

void cSearchManager::StopSearch(int number)
{
    if (number >= 0 && number < Slots)
        slot(number).StopSearch();
}

// Commands on the selected rows ---------------------------------------------------------------

void cSearchManager::DownloadSelected(int tab)
{
    if (tab >= 0 && tab <= SpyTab) {
        ListOwner &tabOwner = owner(tab);
        ListControl *list = listOf(tab);
        const QList<int> rows = list ? list->GetSelectedRows() : QList<int>();
        for (const int row : rows) {
            if (tab == SpyTab)
                spy().DownloadThisFile(tabOwner.SortVal(row));
            else
                slot(tab).DownloadThisFile(tabOwner.SortVal(row));
        }
    }
    // Runs for a bad tab or an empty selection too, so each call saves the downloads once a
    // hand-over is set.
    if (m_downloads)
        m_downloads->SaveDownloadsForNextSession();
}

void cSearchManager::ClearResults(int tab)
{
    if (tab < 0 || tab > SpyTab)
        return;
    ListControl *list = listOf(tab);
    if (list)
        list->ClearList();
    m_screen.setFoundLabel(QStringLiteral("Results Cleared"));
    if (tab == SpyTab)
        spy().ClearResults();
    else
        slot(tab).ClearResults();
}

void cSearchManager::IgnoreSelected(int tab)
{
    if (tab < 0 || tab > SpyTab)
        return;
    ListControl *list = listOf(tab);
    if (!list)
        return;
    for (const int row : list->GetSelectedRows()) {
        // Items count from 1: a row showing record 7 is passed as 8. DownloadThisFile differs and
        // takes the record number itself.
        const int item = owner(tab).SortVal(row) + 1;
        if (tab == SpyTab)
            spy().IgnoreIP(item);
        else
            slot(tab).IgnoreIP(item);
    }
}

int cSearchManager::focusedItem(int tab)
{
    // 0 stands for no item, whether the tab is out of range, has no list or has no focused row;
    // record 0 is therefore returned as 1. Callers need only test for 0.
    if (tab < 0 || tab > SpyTab)
        return 0;
    ListControl *list = listOf(tab);
    const int row = list ? list->GetFocusedRow() : -1;
    return row < 0 ? 0 : owner(tab).SortVal(row) + 1;
}

void cSearchManager::ViewWebsiteSelected(int tab)
{
    const int item = focusedItem(tab);
    if (item == 0)
        return;
    if (tab == SpyTab)
        spy().OpenWebSite(item);
    else
        slot(tab).OpenWebSite(item);
}

void cSearchManager::CopyToClipboardSelected(int tab)
{
    const int item = focusedItem(tab);
    if (item == 0)
        return;
    if (tab == SpyTab)
        spy().CopyURLToClipBoard(item);
    else
        slot(tab).CopyURLToClipBoard(item);
}

// The network's side ---------------------------------------------------------------------------

int cSearchManager::CheckGUID(const QByteArray &guid) const
{
    for (int n = 0; n < Slots; ++n) {
        const QByteArray &own = m_slots.at(size_t(n))->SearchGUID;
        // An idle slot has an empty GUID and is passed over, so an empty GUID in a message cannot
        // match it.
        if (!own.isEmpty() && own == guid)
            return n;
    }
    return -1;
}

void cSearchManager::SearchHit(int number, cMSG &hitMessage)
{
    if (number >= 0 && number < Slots)
        slot(number).SearchHit(hitMessage);
}

void cSearchManager::SpyHit(cMSG &hitMessage)
{
    spy().SpyHit(hitMessage);
}

int cSearchManager::GetIconNumber()
{
    // Bit 0 blinks while the connections are good; bits 1 to 3 stand for slots 0 to 2, steady for
    // a search without unseen hits and blinking with them. With good connections, slot 0 seen and
    // slot 2 unseen, the calls alternate between 1 + 2 + 8 = 11 and 2. As every call flips the
    // phase, an extra call upsets the rhythm.
    m_blinkPhase = !m_blinkPhase;
    int icon = m_searchGood && m_blinkPhase ? 1 : 0;
    for (int n = 0; n < Slots; ++n) {
        const cSearch &search = *m_slots.at(size_t(n));
        if (!search.SearchString.isEmpty() && (!search.SearchUnseenHits || m_blinkPhase))
            icon += 2 << n;
    }
    return icon;
}
