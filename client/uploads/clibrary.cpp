#include "clibrary.h"

#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "csocket.h"
#include "frmsockets.h"
#include "globals.h"
#include "modglobalthings.h"
#include "monitorreceiver.h"
#include "programversion.h"
#include "queryhitreply.h"
#include "tickcount.h"
#include "uploadreceiver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

cLibrary::cLibrary(frmSockets &pool, QObject *parent)
    : QObject(parent), m_pool(pool), m_sharing(new cFileDBProxy(this))
{
    connect(m_sharing, &cFileDBProxy::ScanDone, this, &cLibrary::Sharing_ScanDone);
    connect(m_sharing, &cFileDBProxy::SearchHit, this, &cLibrary::Sharing_SearchHit);
    // The server's errors are its own business: the client neither shows nor logs them.
}

cLibrary::~cLibrary() = default;

bool cLibrary::start(const QString &program, const QString &home)
{
    if (!m_sharing->start(program, home))
        return false;
    cFileDBInterface *db = m_sharing->fileDB();
    db->setVersionNumber(programVersionText());
    db->setWebpageHeader(globals().WebpageHeader);
    return true;
}

QString cLibrary::errorString() const
{
    return m_sharing->errorString();
}

void cLibrary::RescanFiles()
{
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db)
        return;
    const Globals &g = globals();
    db->ClearDirectories();
    db->setScanAll(g.ShareAllFileTypes);
    globals().LibraryScanning = true;
    db->setFileExtensions(g.SharedExtensions);
    db->setMaxHits(g.MaxHitsReturned);
    db->setWatchMyDirectories(g.MonitorFilesForChanges);
    for (const QString &folder : g.SharedDirectories.split(';', Qt::SkipEmptyParts))
        db->AddDirectory(folder);
    db->startScanning();
}

bool cLibrary::CheckIfDirectoryShared(const QString &folder)
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db && db->CheckIfDirectoryShared(folder).value();
}

bool cLibrary::WatchMyDirectories()
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db && db->watchMyDirectories();
}

void cLibrary::setWatchMyDirectories(bool watch)
{
    if (cFileDBInterface *db = m_sharing->fileDB())
        db->setWatchMyDirectories(watch);
}

bool cLibrary::AddNewDownloadToShared(const QString &fileName, const QString &folder)
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db && db->AddNewDownloadToShared(fileName, folder).value();
}

QString cLibrary::GetMP3Data(const QString &path)
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db ? db->GetMP3Data(path).value() : QString();
}

void cLibrary::queueSearch(const QByteArray &query, const QByteArray &guid, int socketIndex)
{
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db)
        return;
    remember(guid, {socketIndex, m_pool.Sockets(socketIndex)});
    db->queueSearch(query, guid, qint16(socketIndex));
}

void cLibrary::remember(const QByteArray &guid, const PendingQuery &query)
{
    if (!m_pending.contains(guid))
        m_pendingOrder.enqueue(guid);
    m_pending.insert(guid, query);
    while (m_pendingOrder.size() > MaximumPendingQueries)
        m_pending.remove(m_pendingOrder.dequeue());
}

cSocket *cLibrary::askingSocket(const QByteArray &guid, int socketIndex) const
{
    const auto pending = m_pending.constFind(guid);
    if (pending == m_pending.constEnd() || pending->socketIndex != socketIndex || !pending->socket)
        return nullptr;
    // A slot that was released since holds a fresh record: that is another connection.
    cSocket *socket = m_pool.Sockets(socketIndex);
    return socket == pending->socket.data() ? socket : nullptr;
}

void cLibrary::Sharing_SearchHit(const QByteArray &theQuery, const QByteArray &Hit,
                                 short NumberofHits, const QByteArray &GUID, short SocketIndex)
{
    const QByteArray guid = GUID.left(16);
    if (cSocket *socket = askingSocket(guid, SocketIndex)) {
        UploadReceiver *uploads = m_pool.uploads();
        const QueryHitIdentity me =
            currentQueryHitIdentity(uploads ? uploads->transferringCount() : 0, GetTickCount());
        const auto reply = MakeQueryHitReply(guid, Hit, NumberofHits, me);
        if (reply && SendQueryHitReply(*socket, *reply)) {
            emit replySent(SocketIndex, *reply);
        } else {
            emit replyDropped(SocketIndex, QStringLiteral("not sent"));
        }
    } else {
        emit replyDropped(SocketIndex, QStringLiteral("the connection that asked is gone"));
    }
    const Globals &g = globals();
    if (m_monitor && m_monitor->monitorShown() && g.MonitorHits && g.MonitorOn)
        m_monitor->NewSearch(theQuery, NumberofHits);
}

void cLibrary::Sharing_ScanDone()
{
    UpdateLibraryTotals();
    globals().LibraryScanning = false;
}

void cLibrary::UpdateLibraryTotals()
{
    cFileDBInterface *db = m_sharing->fileDB();
    const qint32 files = qint32(std::nearbyint(db->availableFileCount()));
    const double bytes = db->totalFileSize();
    Globals &g = globals();
    g.SharedFilesBytes = modGlobalThings::LongToString(files);
    // Pongs carry the kilobytes in 32 bits; a library beyond that announces the most they hold.
    const double kilobytes = std::min(std::nearbyint(bytes / 1024), double(INT32_MAX));
    g.SharedKBBytes = modGlobalThings::LongToString(qint32(kilobytes));
    emit libraryUpdated(files);
}
