#pragma once

#include "downloadlibrary.h"
#include "libraryreceiver.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>

class MonitorReceiver;
class cFileDBProxy;
class cSocket;
class frmSockets;

// The client's side of the shared-file library: owns the one library server (Sharing),
// queues the network's queries with it, answers its matches with query hits on the
// connection that asked, and keeps the totals our pongs announce up to date.
class cLibrary : public QObject, public LibraryReceiver, public DownloadLibrary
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
    void remember(const QByteArray &guid, const PendingQuery &query);
    cSocket *askingSocket(const QByteArray &guid, int socketIndex) const;

    frmSockets &m_pool;
    cFileDBProxy *m_sharing;
    MonitorReceiver *m_monitor = nullptr;
    QHash<QByteArray, PendingQuery> m_pending;
    QQueue<QByteArray> m_pendingOrder;
};
