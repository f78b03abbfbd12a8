#pragma once

#include "cspyresult.h"
#include "listowner.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class ListControl;
class SearchScreen;
class cDownloadHandOver;
class cLVManager;
class cMSG;
class cSearchHitServer;

// The spy: the files of the query hits that pass through for other hosts, one row per file
// and host, in a ring of SpyCacheSize + 1 rows that the newest rows overwrite; filtered by the
// spy tab's boxes as each hit arrives, kept in the sort column's order as rows arrive.
class cSpy : public ListOwner
{
public:
    static constexpr int Columns = 8;
    static constexpr int ServersColumn = 4;
    static constexpr qint32 LargestCache = 100000;

    cSpy(SearchScreen &screen, cLVManager &layout);

    // The filters as the last hit read them from the spy's boxes.
    QString SearchFileType;
    qint32 SearchMinSpeed = 0;
    qint32 SearchMinSize = 0; // bytes
    qint32 SearchHitCount = 0;

    void setDownloads(cDownloadHandOver *downloads) { m_downloads = downloads; }
    void SetIndex(int index) { m_searchIndex = index; }

    void SpyHit(cMSG &hitMessage);
    void SubSearch(const QString &query, const QString &fileTypes, qint32 minSpeed, qint32 minSize);
    // Empties the ring; its size follows the setting SpyCacheSize from here on.
    void ClearResults();
    void SetLabels(quint32 currentTime);
    int capacity() const { return int(m_results.size()); }
    int writePosition() const { return m_writePos; }

    // The row at a display row; null outside the rows held.
    const cSpyResult *GetSpyResult(int row) const;
    // The record in a ring slot; null when the slot is empty.
    const cSpyResult *slot(int slot) const;

    // Row commands: DownloadThisFile takes a ring slot, the other three the slot + 1.
    void DownloadThisFile(int itemNumber);
    void SetSearchStatusToDownloading(int itemNumber);
    void OpenWebSite(int itemNumber);
    void CopyURLToClipBoard(int itemNumber);
    void IgnoreIP(int itemNumber);

    void setListControl(ListControl *list) override { m_list = list; }
    ListControl *listControl() const { return m_list; }
    int SortVal(int row) const override;
    void DoSorting(int column, int direction, int on) override;
    void DoSort();
    void ResetSorts();
    bool sortOn() const { return m_sortOn; }
    int sortColumn() const { return m_sortColumn; }
    int sortDirection() const { return m_sortDir; }
    void InitListView() override;
    void SaveListView() override;

private:
    struct Filters
    {
        QString types;
        QString name;
    };
    Filters readFilters();
    void takeFile(const cSearchHitServer &host, quint32 fileID, quint32 size,
                  const QByteArray &name, const QByteArray &info, const Filters &filters);
    void insert(cSpyResult row);
    // The display position of a new row: after the rows it does not belong before.
    int findPosition(const cSpyResult &row) const;
    bool belongsBefore(const cSpyResult &row, const cSpyResult &shown, bool single) const;
    template <typename Key>
    void quicksort(qsizetype low, qsizetype high, bool ascending, const Key &key);
    const cSpyResult &at(int slot) const;

    SearchScreen &m_screen;
    cLVManager &m_layout;
    cDownloadHandOver *m_downloads = nullptr;
    ListControl *m_list = nullptr;
    int m_searchIndex = 3;
    std::vector<std::optional<cSpyResult>> m_results; // the ring's slots
    QList<qint32> m_sortIndex;                        // display row to slot, one per row held
    int m_writePos = 0;
    bool m_sortOn = false;
    int m_sortColumn = 0;
    int m_sortDir = 0;
};
