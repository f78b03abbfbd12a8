#pragma once

#include "csearchhitserver.h"
#include "csearchresult.h"
#include "listowner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ListControl;
class SearchScreen;
class cDownloadHandOver;
class cLVManager;
class cMSG;

// One of the three search slots: the query it sent, the hits that come back grouped by file
// into results with a primary host and further hosts, the display order of the results (kept
// sorted as they arrive), its status label and empty-list text with their time-outs, the
// sub-search and the row commands.
class cSearch : public ListOwner
{
public:
    static constexpr int Columns = 8;
    static constexpr int FirstResultCapacity = 1000;
    static constexpr int FirstServerCapacity = 100;
    // Empty-list time-outs, in seconds from the start of the search.
    static constexpr int HintSeconds = 120;
    static constexpr int StopSeconds = 300;

    cSearch(SearchScreen &screen, cLVManager &layout);

    QString SearchString;
    // The extension list results must match; empty for any type.
    QString SearchFileType;
    qint32 SearchMinSpeed = 0;
    qint32 SearchMinSize = 0; // bytes
    quint32 SearchStartTime = 0;
    // The message identifier of the query sent; empty while the slot does not run.
    QByteArray SearchGUID;
    bool SearchUnseenHits = false;
    QString DisplayString;

    void setDownloads(cDownloadHandOver *downloads) { m_downloads = downloads; }
    void SetIndex(int index) { m_searchIndex = index; }
    int index() const { return m_searchIndex; }

    // State.
    void SetNewSearch(const QString &query, const QString &fileTypes, qint32 minSpeed,
                      qint32 minSize);
    void StopSearch();
    void ClearResults();
    // Leaving the tab of an idle slot: it takes the minimum boxes over.
    void SaveSettings();
    void SetLabels(quint32 currentTime);
    void SetDisplayString(const QString &text);
    // The first line of the empty list at a tick count; drives the time-outs (and stops the
    // search after five minutes without results).
    QString GetDisplayString(quint32 currentTime);
    int UniqueHitCount() const { return int(m_results.size()); }
    qint32 totalHits() const { return m_totalHits; }
    int serverCount() const { return int(m_servers.size()); }
    int resultCapacity() const { return m_resultCapacity; }
    int serverCapacity() const { return m_serverCapacity; }
    void SubSearch(const QString &query, const QString &fileTypes, qint32 minSpeed, qint32 minSize);

    // Intake.
    void SearchHit(cMSG &hitMessage);
    // The focused row's further host number serverHitIndex (from 0) becomes its primary.
    void SwitchServer(int serverHitIndex);

    // Records, by result number and host number.
    const cSearchResult &result(int number) const { return m_results.at(size_t(number)); }
    const cSearchHitServer &server(int number) const { return m_servers.at(size_t(number)); }
    // The result at a display row and its primary host; null outside the order.
    const cSearchResult *GetSearchResult(int row, const cSearchHitServer **server) const;

    // Row commands. DownloadThisFile takes a result number; OpenWebSite, CopyURLToClipBoard
    // and IgnoreIP the result number + 1.
    void DownloadThisFile(int itemNumber);
    void SetSearchStatusToDownloading(int itemNumber);
    void OpenWebSite(int itemNumber);
    void CopyURLToClipBoard(int itemNumber);
    void IgnoreIP(int itemNumber);
    // For the context menu of a display row: hosts of its result, and whether the primary
    // host runs a web server.
    void GetSearchHitCountAndWebServerStatus(int row, int &hitCount, bool &webFlag) const;
    // The hosts submenu of a display row: one caption per further host ("&" doubled).
    QStringList LoadMenu(int row) const;
    // Captions of the host status codes 0 to 5; empty for any other.
    static QString HostStatusCaption(int status);

    // Display order.
    void setListControl(ListControl *list) override { m_list = list; }
    ListControl *listControl() const { return m_list; }
    int SortVal(int row) const override;
    void DoSorting(int column, int direction, int on) override;
    void DoSort();
    void ResetSorts();
    bool sortOn() const { return m_sortOn; }
    int sortColumn() const { return m_sortColumn; }
    int sortDirection() const { return m_sortDir; }
    // 1 when the result numbered a belongs after b in the column's order with the direction,
    // -1 before, 0 equal under every tie-break.
    int compare(int column, int a, int b, int direction) const;
    // The first row showing the result; -1 when none does.
    int FindSortPosition(int number) const;
    void InitListView() override;
    void SaveListView() override;

private:
    bool onScreen() const;
    void writeLabel(const QString &text);
    int hostNumber(const cSearchHitServer &host);
    void takeFile(const cSearchHitServer &host, int serverNumber, quint32 fileID, quint32 size,
                  const QByteArray &name, const QByteArray &info, const QString &query,
                  bool onScreen, int &accepted);
    void AddNewFile(const QString &hitKey, qint32 fileID, const QString &info,
                    const QByteArray &name, qint32 size, const cSearchHitServer &host,
                    int serverNumber);
    bool AddSameFile(int number, qint32 fileID, const QString &info, const cSearchHitServer &host,
                     int serverNumber);
    void handOver(const cSearchResult &result, const cSearchHitServer &host, qint32 fileID);
    void placeNewResult(int number, bool onScreen);
    void replaceResult(int number, bool onScreen);
    // The row at which the result belongs among the order's rows, after those equal to it.
    int insertPosition(const QList<qint32> &order, int number) const;
    bool keepBySpeed(cSearchResult &result, qint32 minSpeed) const;
    cSearchResult *resultAtRow(int row);
    const cSearchResult *resultAtRow(int row) const;
    QString elapsedText(quint32 from, quint32 to) const;

    SearchScreen &m_screen;
    cLVManager &m_layout;
    cDownloadHandOver *m_downloads = nullptr;
    ListControl *m_list = nullptr;
    int m_searchIndex = 0;
    std::vector<cSearchResult> m_results;
    std::vector<cSearchHitServer> m_servers;
    QHash<QString, int> m_hits;          // hit key to result number
    QHash<QByteArray, int> m_serverKeys; // servent identifier to host number
    int m_resultCapacity = FirstResultCapacity;
    int m_serverCapacity = FirstServerCapacity;
    qint32 m_totalHits = 0;
    // When the search was stopped; none while it runs or before it ever ran. Tick 0 is a
    // time like any other.
    std::optional<quint32> m_stopTime;
    QList<qint32> m_sortIndex;
    bool m_sortOn = false;
    int m_sortColumn = 0;
    int m_sortDir = 0;
};
