#pragma once

#include "cfilerow.h"
#include "clvmanager.h"
#include "downloadlibrary.h"
#include "libraryreceiver.h"
#include "listowner.h"
#include "sharedfiles.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>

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
    // A server that ends unexpectedly is started again and given the folders and settings
    // anew, at once, then after restartDelayMs while it keeps dying.
    bool start(const QString &program, const QString &home);
    // The program ends: the server is let go, ends by itself (which is no death) and is not
    // started again.
    void releaseServer();
    QString errorString() const;
    // Whether a library server answers; while none does, pongs announce no shared files.
    bool libraryAvailable() const;
    // The wait before the next start of a server that ended, after restarts starts in a row:
    // none, then 1, 2, 4 ... seconds, at most 60. A server that ran StableRunMs starts the
    // count again.
    static constexpr qint64 StableRunMs = 60000;
    static qint64 restartDelayMs(int restarts);
    cFileDBProxy &Sharing() const { return *m_sharing; }

    void setMonitor(MonitorReceiver *monitor) { m_monitor = monitor; }

    // The shared folders and extensions as the user edits them (the options dialog mirrors
    // them), with the share-all and watch switches. Filled from the settings at creation.
    QStringList lstShare;
    QStringList lstExt;
    bool ScanAllChecked = false;
    bool MonitorFilesChecked = false;
    // The settings texts to the lists, every piece kept (empty ones too), and back: entry 0
    // as it stands, further entries only when not blank.
    void FillSharedDirs();
    void FillSharedExtensions();
    void MakeSharedDirString();
    void MakeSharedExtString();
    static QStringList splitSetting(const QString &setting);
    static QString joinSetting(const QStringList &entries);

    // Hands the folders, extensions and switches to the server and starts its scan. Queries
    // go unanswered and uploads are refused until the scan is done, the server fails or dies.
    void RescanFiles();

    // What the window shows of the library: the totals, the scan state and whether Rescan
    // may be pressed; the extension box is usable when not every type is shared.
    QString FilesSharedText;
    QString SizeSharedText;
    QString FilesScannedText = QStringLiteral("Files scanned: 0");
    bool RescanEnabled = true;
    bool ExtensionBoxEnabled = true;
    // The totals' texts: "###,###,###,##0;;-" for the count, the size with decimal thresholds
    // and binary divisors.
    static QString filesSharedText(qint32 files);
    static QString sizeSharedText(double bytes);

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
    // Appends the server's newest file as the last row, shown last even while sorted.
    void NewDownload() override;
    // The list's commands on its selected rows. Delete asks first and removes only files in
    // a shared folder (a link, never its target); Open hands shared files to the desktop.
    void DeleteSelected();
    void OpenSelected();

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
    // A text or the Rescan button's state above changed.
    void displayChanged();
    void replySent(int socketIndex, const QByteArray &message);
    void replyDropped(int socketIndex, const QString &why);

private:
    struct PendingQuery
    {
        int socketIndex = -1;
        QPointer<cSocket> socket; // the connection that asked, not whatever holds its slot now
    };

    bool startServer();
    void serverDied(const QString &reason);
    void restartServer();
    void Sharing_ScanDone();
    // A scan that cannot end with ScanDone: queries and uploads are served again.
    void abandonScan(const QString &why);
    bool deleteRow(int row);
    // Row 0, the page of shared files, takes the size of the page the server wrote last.
    void RefreshPageRow();
    void Sharing_SearchHit(const QByteArray &theQuery, const QByteArray &Hit, short NumberofHits,
                           const QByteArray &GUID, short SocketIndex);
    void UpdateLibraryTotals();
    void TwoDimensionArraySort(int direction, int field);
    void TwoDimensionArraySortNum(int direction, int field);
    void remember(const QByteArray &guid, const PendingQuery &query);
    cSocket *askingSocket(const QByteArray &guid, int socketIndex) const;

    frmSockets &m_pool;
    cFileDBProxy *m_sharing;
    QString m_program;
    QString m_home;
    QTimer m_restartTimer;
    QElapsedTimer m_runningSince;
    int m_restarts = 0;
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
