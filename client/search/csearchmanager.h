#pragma once

#include "clvmanager.h"
#include "cmonitor.h"
#include "csearch.h"
#include "cspy.h"
#include "searchreceiver.h"
#include "searchscreen.h"
#include "spyreceiver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class ListControl;
class ListOwner;
class cConnectionManager;
class cDownloadHandOver;
class frmSockets;

// The search screen's manager: its three search slots and the spy, the query monitor, the
// column layouts of the four tabs, and the way the user's query enters the network. It tells
// the query-hit handler which slot a hit answers, feeds the spy, and works out the tray icon
// from the searches' state.
class cSearchManager : public QObject, public SearchReceiver, public SpyReceiver
{
    Q_OBJECT

public:
    static constexpr int Slots = 3;
    static constexpr int SpyTab = SearchScreen::SpyTab;
    static constexpr int SearchScreenNumber = 3;
    static constexpr int FloodMs = 2000;
    // Two bytes of minimum speed, the query and its NUL within a one-byte payload length.
    static constexpr int LongestQuery = 252;

    cSearchManager(frmSockets &pool, cConnectionManager &connections, QObject *parent = nullptr);
    ~cSearchManager() override;

    cLVManager lvManager1;
    cLVManager lvManager2;
    cLVManager lvManager3;
    cLVManager lvManagerSpy;

    void setDownloads(cDownloadHandOver *downloads);
    SearchScreen &screen() { return m_screen; }
    cSearch &slot(int number) { return *m_slots.at(size_t(number)); }
    cSpy &spy() { return *m_spy; }
    cMonitor &monitor() { return *m_monitor; }
    // The list owner of a tab: a search slot, or the spy for tab 3.
    ListOwner &owner(int tab);

    // True while at least half the configured connections are established; written by the
    // connection manager and by the network light.
    bool SearchGood() const { return m_searchGood; }
    void setSearchGood(bool good) { m_searchGood = good; }
    // Set while the search screen shows the spy tab and its pause box is clear.
    void setSpyActive(bool active) { m_spyActive = active; }

    void InitListView(int tab);
    void SaveListView(int tab);
    // Checks and sends a new search from the slot's boxes; false when it was refused.
    bool StartSearch(int number, bool timeCheck);
    // A search in the first idle slot (else slot 2), for another screen: fileSize above 0 also
    // sets the slot's type box to the name's extension and the minimum size to the size.
    void StartNewSearchFromOtherScreen(const QString &query, qint64 fileSize);
    void SubSearch(int tab);
    // The search screen's Search command on a tab whose query box is not empty: refilter (or
    // any search on the spy tab) filters the listed results again, otherwise a new search
    // starts under the flood guard. An empty query box does nothing.
    void searchOrRefilter(int tab, bool refilter);
    void StopSearch(int number);
    void DownloadSelected(int tab);
    void ClearResults(int tab);
    void IgnoreSelected(int tab);
    void ViewWebsiteSelected(int tab);
    void CopyToClipboardSelected(int tab);
    // The tray icon's number, 0 to 15; each call moves the blinking one step.
    int GetIconNumber();

    int CheckGUID(const QByteArray &guid) const override;
    void SearchHit(int slot, cMSG &hitMessage) override;
    bool SpyActive() const override { return m_spyActive; }
    void SpyHit(cMSG &hitMessage) override;

private:
    bool refusedByConnections();
    QByteArray queryMessage(const QByteArray &guid, const QByteArray &query, qint32 minSpeed) const;
    qint32 minSpeedBox();
    qint32 minSizeBox();
    cLVManager &layout(int tab);
    ListControl *listOf(int tab);
    // The focused row's item (from 1) on a tab, 0 when nothing is focused.
    int focusedItem(int tab);

    frmSockets &m_pool;
    cConnectionManager &m_connections;
    cDownloadHandOver *m_downloads = nullptr;
    SearchScreen m_screen;
    std::array<std::unique_ptr<cSearch>, Slots> m_slots;
    std::unique_ptr<cSpy> m_spy;
    std::unique_ptr<cMonitor> m_monitor;
    std::optional<quint32> m_lastSearchTick;
    bool m_blinkPhase = false;
    bool m_searchGood = false;
    bool m_spyActive = false;
};
