#pragma once

#include "cfilerow.h"
#include "clvmanager.h"
#include "downloadlibrary.h"
#include "libraryreceiver.h"
#include "listowner.h"
#include "sharedfiles.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>

class MonitorReceiver;
class cFileDBProxy;
class cSocket;
class frmSockets;

// The client's side of the shared-file library: owns the one library server (Sharing),
// queues the network's queries with it, answers its matches with query hits on the
// connection that asked, keeps the totals our pongs announce up to date, looks up the files
// the upload server serves, keeps a copy of the server's table for the library list, and
// answers what a finished download asks.
class cLibrary : public QObject,
                 public LibraryReceiver,
                 public SharedFiles,
                 public ListOwner,
                 public DownloadLibrary
{
    Q_OBJECT

public:
    // Queries whose answer may still come; older ones are forgotten.
    static constexpr int MaximumPendingQueries = 256;

    explicit cLibrary(frmSockets &pool, QObject *parent = nullptr);
    ~cLibrary() override;

    // Starts the library server with home as its program folder and hands it the version and
    // the page header. False with the reason in errorString() when the server is not there.
    bool start(const QString &program, const QString &home);
    QString errorString() const;
    cFileDBProxy &Sharing() const { return *m_sharing; }

    void setMonitor(MonitorReceiver *monitor) { m_monitor = monitor; }

    // Hands the shared folders and extensions of the settings to the server and scans them.
    // Queries go unanswered until the scan is done.
    void RescanFiles();

    void queueSearch(const QByteArray &query, const QByteArray &guid, int socketIndex) override;

    // The library list: the server's table as of its last scan (row 0 its page of shared
    // files), each row's file-type icon once worked out (0 until then), and the number of
    // files the first scan found; rows from there on joined later.
    QList<cFileRow> LibraryRows;
    QList<qint16> LibraryRowIcons;
    qint32 InitialSharedFileCount = 0;
    cLVManager lvManager;
    // Field 0 name, 1 folder, 2 size, 3 description, 4 hit record, 5 "t" when available,
    // 6 extension.
    static QString LibraryField(const cFileRow &row, int field);
    // Reloads the rows from the server and orders them as the list is sorted.
    void RefreshLibrary();
    // A new table in the server's order, every icon unknown.
    void SetLibraryRows(const QList<cFileRow> &rows);

    void setListControl(ListControl *list) override { m_list = list; }
    // The row of LibraryRows shown at a display row; 0 outside the order.
    int SortVal(int row) const override;
    // Column 2 sorts by number, column 4 by the type, the others by their text; direction 0
    // ascending. on other than 1 gives the server's order.
    void DoSorting(int column, int direction, int on) override;
    void ResetSort();
    void InitListView() override;
    void SaveListView() override;

    bool CheckItemNumber(qint32 row) override;
    std::optional<cFile> Item(qint32 row) override;
    qint32 GetFileIDByName(const QString &name) override;

    // What a finished download asks of the library server.
    bool CheckIfDirectoryShared(const QString &folder) override;
    bool WatchMyDirectories() override;
    void setWatchMyDirectories(bool watch) override;
    bool AddNewDownloadToShared(const QString &fileName, const QString &folder) override;
    QString GetMP3Data(const QString &path) override;

signals:
    // The library server reported a finished scan and the totals are up to date.
    void libraryUpdated(int availableFiles);
    void replySent(int socketIndex, const QByteArray &message);
    void replyDropped(int socketIndex, const QString &why);

private:
    struct PendingQuery
    {
        int socketIndex = -1;
        QPointer<cSocket> socket; // the connection that asked, not whatever holds its slot now
    };

    void Sharing_ScanDone();
    void Sharing_SearchHit(const QByteArray &theQuery, const QByteArray &Hit, short NumberofHits,
                           const QByteArray &GUID, short SocketIndex);
    void UpdateLibraryTotals();
    void TwoDimensionArraySort(int direction, int field);
    void TwoDimensionArraySortNum(int direction, int field);
    void remember(const QByteArray &guid, const PendingQuery &query);
    cSocket *askingSocket(const QByteArray &guid, int socketIndex) const;

    frmSockets &m_pool;
    cFileDBProxy *m_sharing;
    MonitorReceiver *m_monitor = nullptr;
    QHash<QByteArray, PendingQuery> m_pending;
    QQueue<QByteArray> m_pendingOrder;
    ListControl *m_list = nullptr;
    QList<qint32> m_sortIndex;
    bool m_sortOn = false;
    int m_sortColumn = 0;
    int m_sortDir = 0;
    int m_rowCount = 0;
};
