/*
 * Holds the collection of downloads and carries each one from a search hit or a saved session to a
 * finished file. New records join a queue, and FloodDownloads starts them from its head while the
 * count of running downloads is under the limit. A started download gets a socket, or sends a push
 * and waits for the peer to connect. Then the request, the reply check and the writes to a
 * temporary file follow each other. Stops, successful completion included, go through
 * KillADownload, whose code picks the next step. Records are looked up by key, since one may have
 * left the list between two events.
 */
#include "cdownloadmanager.h"

#include "broadcasts.h"
#include "cdownload.h"
#include "cinifile.h"
#include "csocket.h"
#include "cstat.h"
#include "downloadfiles.h"
#include "downloadreply.h"
#include "downloadrequest.h"
#include "downloadsfile.h"
#include "frmsockets.h"
#include "globals.h"
#include "heldfolder.h"
#include "hitkey.h"
#include "listcontrol.h"
#include "localname.h"
#include "modmain.h"
#include "opentargets.h"
#include "prompt.h"
#include "pushrequest.h"
#include "readwholefile.h"
#include "savewholefile.h"
#include "socketcontrol.h"
#include "tickcount.h"
#include "urlopener.h"

#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// Light colours of the downloads light.
constexpr int LightIdle = 0;
constexpr int LightActive = 1;
constexpr int LightFull = 2;
constexpr int LightBusy = 3;
constexpr int LightTrouble = 4;
// Shares its value with LightTrouble. The blinking flag tells the two apart: trouble is set
// blinking, off is set steady.
constexpr int LightOff = 4;

// Tests a range, so it depends on the numeric order of the statuses: one added between
// StatusConnecting and StatusDownloading would count as live, be skipped by the clearing commands
// and be stopped when the disk is full.
bool isActive(int status)
{
    return status >= cDownload::StatusConnecting && status <= cDownload::StatusDownloading;
}

// Stopped or waiting to retry: neither live, queued nor completed.
bool isStopped(int status)
{
    // StatusBusy is tested by itself; the others are again a range that depends on the order of
    // the status values.
    return status == cDownload::StatusBusy ||
           (status >= cDownload::StatusAborted && status <= cDownload::StatusNoResume);
}

// ENOSPC means the volume has no room left, EDQUOT that the user's quota is used up. In both cases
// other downloads would fail in the same way, so writeData stops them all instead of only the one
// that met the error.
bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

// The sort order works on positions in m_downloads and fetches its keys through this callback.
// Those positions are plain indexes, so the order has to be rebuilt whenever a record is taken out
// of the list.
cDownloadManager::cDownloadManager(frmSockets &pool, QObject *parent)
    : QObject(parent), m_pool(pool), m_order(ListColumns, [this](int column, qint32 position) {
          return sortKey(column, position);
      })
{
}

cDownloadManager::~cDownloadManager() = default;

// Walks the list and compares keys exactly. Keys stay unique because both methods that add records
// look here first. Null means the download is unknown or has been removed, which callers holding a
// key from an earlier event must expect.
cDownload *cDownloadManager::download(const QString &key) const
{
    for (cDownload *d : m_downloads) {
        if (d->downKey == key)
            return d;
    }
    return nullptr;
}

// Only stores the values and sets the light: no signal goes out and no queued download starts,
// unlike a later change through setMaximumDownloadsTotal.
void cDownloadManager::InitializeDownloadStuff(bool clearCompleted, bool retryFailed,
                                               qint32 maxDownloadsTotal, qint32 maxDownloadsPerson,
                                               qint32 maxDownloadSpeed, bool clearFailed)
{
    m_autoClearCompleted = clearCompleted;
    m_autoRetryFailed = retryFailed;
    m_maximumDownloadsTotal = maxDownloadsTotal;
    m_maximumDownloadsPerHost = maxDownloadsPerson;
    m_maximumDownloadSpeed = maxDownloadSpeed;
    m_autoClearFailed = clearFailed;
    setLight(m_maximumDownloadsTotal < 1 ? LightOff : LightIdle, false);
}

void cDownloadManager::initializeFromSettings()
{
    const Globals &g = globals();
    InitializeDownloadStuff(g.ClearCompletedDownloads, g.RetryFailedDownloads,
                            g.MaximumTotalDownloads, g.MaximumPerHostDownloads,
                            g.MaximumDownloadSpeed, g.ClearFailedDownloads);
    // The members, not the globals, hold the current values while the program runs. This callback
    // copies them back when the settings are written, so a change made through a setter is kept.
    cIniFile::instance().addWriteSource(this, [this] {
        Globals &g = globals();
        g.MaximumTotalDownloads = m_maximumDownloadsTotal;
        g.MaximumPerHostDownloads = m_maximumDownloadsPerHost;
        g.ClearCompletedDownloads = m_autoClearCompleted;
        g.MaximumDownloadSpeed = m_maximumDownloadSpeed;
        g.RetryFailedDownloads = m_autoRetryFailed;
        g.ClearFailedDownloads = m_autoClearFailed;
    });
}

// Switching the option on also applies it to what is already in the list. The clearing it runs
// takes aborted downloads along with completed ones.
void cDownloadManager::setAutoClearCompleted(bool clearWhenDone)
{
    m_autoClearCompleted = clearWhenDone;
    if (clearWhenDone)
        ClearCompletedDownloads();
}

// A lower limit stops nothing that already runs; it only keeps queued downloads waiting until the
// count falls below it. A higher one starts queued downloads at once. The signal is sent for a
// real change only, while the light and the queue are brought up to date on each call.
void cDownloadManager::setMaximumDownloadsTotal(qint32 maximum)
{
    const bool changed = maximum != m_maximumDownloadsTotal;
    m_maximumDownloadsTotal = maximum;
    SetDownloadStatusIcon();
    if (changed)
        emit maximumDownloadsTotalChanged(maximum);
    FloodDownloads();
}

// Derives the steady light from the count. With a limit of 3, no download gives idle, 1 or 2 give
// active, and 3 or more give full. With nothing running and a limit of 0 the light is off.
void cDownloadManager::SetDownloadStatusIcon()
{
    const qint64 active = cStat::instance().DownloadCount;
    if (active <= 0)
        setLight(m_maximumDownloadsTotal <= 0 ? LightOff : LightIdle, false);
    else if (active < m_maximumDownloadsTotal)
        setLight(LightActive, false);
    else
        setLight(LightFull, false);
}

// Emits even when colour and blinking stay the same, so a listener sees each new event, such as a
// second failure in a row.
void cDownloadManager::setLight(int colour, bool blinking)
{
    m_lightColour = colour;
    m_lightBlinking = blinking;
    emit lightChanged(colour, blinking);
}

void cDownloadManager::statusChanged(cDownload &download)
{
    emit downloadStatusChanged(download.downKey, download.downStatus(), download.GetStatus());
}

void cDownloadManager::fileMoved(cDownload &download, const QString &path)
{
    emit downloadFinished(download.downKey, path);
}

// --- Adding, queueing and starting -------------------------------------------------------

bool cDownloadManager::CheckForDownload(const QString &hitKey) const
{
    return download(hitKey) != nullptr;
}

void cDownloadManager::AddNewDownload(const QByteArray &name, qint64 size,
                                      const QList<cDownloadServer> &offered)
{
    // A name or an address (a web link's whole text) that would break a request line or
    // downloads.txt is not taken in: no line break or NUL, and no ";" in a peer's address,
    // where the file would read it as the field after the address.
    QList<cDownloadServer> sources;
    for (const cDownloadServer &source : offered) {
        const QString &address = source.dlsIP;
        // A default QChar is the NUL character, so the third test looks for a NUL inside the
        // address. A web link may hold a semicolon, a peer's address may not.
        if (!address.contains(u'\r') && !address.contains(u'\n') && !address.contains(QChar()) &&
            (source.isWebLink() || !address.contains(u';')))
            sources.append(source);
    }
    // A size of -1 stands for unknown and is the lowest value let through. A name from which no
    // local file name can be made is refused, as the temporary file is named after it.
    if (sources.isEmpty() || LocalName::make(name).isEmpty() || size < -1)
        return;
    // The key is built from name and size together, so the same name with another size becomes a
    // download of its own.
    const QString key = HitKey(name, size);
    cDownload *existing = download(key);
    if (existing) {
        existing->AddAlternateServer(sources.first());
    } else {
        auto *fresh = new cDownload(*this);
        fresh->downFilename = name;
        fresh->downTotalSize = size;
        fresh->downTime = GetTickCount();
        fresh->downKey = key;
        fresh->CurrentServer = sources.first();
        fresh->downHostAddress = fresh->CurrentServer.dlsIP;
        fresh->InitInfoLine(QStringLiteral("Added to downloads"));
        // The record has to be in m_downloads before its row is placed, because the sort key is
        // read from there by position. It is queued first too, so the row is sorted by its queued
        // status.
        m_downloads.append(fresh);
        QueueMe(*fresh);
        // Placed with one source: the further ones join after.
        placeNewDownload(true);
        existing = fresh;
    }
    // Starts at 1 because the first source was used above, either as the current server of a new
    // record or as an alternate of an existing one.
    for (qsizetype i = 1; i < sources.size(); ++i)
        existing->AddAlternateServer(sources[i]);
    if (cStat::instance().DownloadCount < m_maximumDownloadsTotal)
        FloodDownloads();
}

// Puts the download at the end of the queue. One that is already waiting keeps its place, its
// status and its time, so asking twice does no harm.
void cDownloadManager::QueueMe(cDownload &download)
{
    if (m_queue.contains(&download))
        return;
    m_queue.append(&download);
    // Numbering comes before the info line, which prints the position just given.
    RenumberQueue();
    download.setDownStatus(cDownload::StatusQueued);
    download.downTime = GetTickCount();
    download.InitInfoLine(QStringLiteral("Queued to position ") +
                          QString::number(download.QueuePosition));
}

// Positions shown to the user count from 1, so the head at index 0 gets 1. Run it after a change
// to the queue, or the stored numbers no longer match the real order.
void cDownloadManager::RenumberQueue()
{
    for (qsizetype i = 0; i < m_queue.size(); ++i)
        m_queue[i]->QueuePosition = qint32(i + 1);
}

void cDownloadManager::removeFromQueue(cDownload &download)
{
    if (m_queue.removeOne(&download))
        RenumberQueue();
}

// Starts waiting downloads until the limit is reached or the queue has been gone through once.
// With a limit of 3, one running and five waiting, two successful starts bring the count to 3 and
// the next pass breaks off, leaving three in the queue.
void cDownloadManager::FloodDownloads()
{
    if (m_flooding || m_queue.isEmpty() || m_shuttingDown || globals().ShuttingDown)
        return;
    // A start can fail at once and end in KillADownload, which calls this method again. The flag
    // turns that inner call into a no-op, so the loop below stays the only one taking heads off
    // the queue.
    m_flooding = true;
    // The number of passes is fixed beforehand. A download that fails and is queued again during
    // the loop therefore cannot keep it running without end.
    const qsizetype runs = m_queue.size();
    for (qsizetype i = 0; i < runs; ++i) {
        if (cStat::instance().DownloadCount >= m_maximumDownloadsTotal || m_queue.isEmpty())
            break;
        cDownload *head = m_queue.takeFirst();
        StartQueuedDownload(*head);
    }
    RenumberQueue();
    m_flooding = false;
}

// Starts one download, by push or by direct connection. It does not look at the limit:
// FloodDownloads checks that before calling, while a forced start or a restart from KillADownload
// goes ahead regardless.
void cDownloadManager::StartQueuedDownload(cDownload &download)
{
    // Nothing starts once the program shuts down.
    if (m_shuttingDown || globals().ShuttingDown)
        return;
    // FloodDownloads has already taken its download off the queue, but a forced one may still be
    // waiting there. Left in, it would be started a second time later.
    removeFromQueue(download);
    download.AddInfoLine(QStringLiteral("Beginning Download"));
    const cDownloadServer &source = download.CurrentServer;
    if (source.dlsPushFlag) {
        if (!globals().TryPushes) {
            KillADownload(download.downKey, 15,
                          QStringLiteral("Server firewalled, download cancelled"));
            return;
        }
        setLight(LightActive, true);
        SendAPush(download);
        return;
    }
    const int slot = m_pool.GetNewSocket();
    if (slot < 0) {
        KillADownload(download.downKey, 3, QStringLiteral("No socket free"));
        return;
    }
    cSocket *socket = m_pool.Sockets(slot);
    download.downSocketNumber = slot;
    download.downActiveCSocket = true;
    // The slot number alone does not identify an attempt, because a released slot can be given to
    // another connection. Later steps compare the slot's socket with this pointer before they
    // touch it.
    download.attemptSocket = socket;
    download.setDownStatus(cDownload::StatusConnecting);
    download.downPushCount = 0;
    socket->mvarListKey = download.downKey;
    socket->mvarSockIndex = qint16(slot);
    socket->setSocketType(cSocket::KindDownload);
    socket->mvarTransferFileName = download.displayName();
    // For a web link dlsIP holds the text of the whole link and not a peer's address, so it is not
    // looked up.
    if (globals().GetHostnames && !source.isWebLink())
        socket->LookupName(source.dlsIP);
    // The flag lets a download be counted once however many attempts it makes. KillADownload
    // clears it and takes the download off the count again, so the two must change together.
    if (!download.downTransferFileCounter) {
        download.downTransferFileCounter = true;
        cStat::instance().AddDownload();
    }
    setLight(LightActive, true);
    // A web link has to be cut down to its host name before connecting; a peer's address is used
    // as it stands.
    const QString host =
        source.isWebLink() ? DownloadRequest::linkHostName(source.dlsIP) : source.dlsIP;
    download.downTime = GetTickCount();
    m_pool.connectSocket(slot, host, quint16(source.dlsPort));
    if (SocketControl *control = m_pool.Sock(slot)) {
        control->setTellResets(true);
    }
}

// Sends the first request on an open connection, once the slot is confirmed to belong to this
// attempt still. If a usable temporary file exists, it asks for the rest of the file plus a short
// overlap, which DownloadToFile compares with the bytes on disk.
void cDownloadManager::SendDownloadRequest(const QString &downloadKey)
{
    cDownload *d = download(downloadKey);
    if (!d || d->downSocketNumber < 0 || !d->attemptSocket ||
        m_pool.Sockets(d->downSocketNumber) != d->attemptSocket)
        return;
    d->setDownStatus(cDownload::StatusHandshaking);
    // -1 asks without a range, from the beginning of the file.
    qint64 rangeStart = -1;
    d->downStartSize = 0;
    if (!d->downTempFileName.isEmpty()) {
        // A path that does not qualify as one of our temporary files is forgotten, so openTempFile
        // will create a new one.
        if (!DownloadFiles::usableTempFile(d->downTempFileName, globals().TempDirectory)) {
            d->downTempFileName.clear();
        } else {
            const qint64 length = QFileInfo(HeldFolder::reachablePath(d->downTempFileName)).size();
            // A file longer than the known size is not this file's prefix: start over.
            if (length > ResumeOverlap && (d->downTotalSize < 0 || length <= d->downTotalSize)) {
                // With an overlap of 10 and 5000 bytes on disk, the request starts at 4990 and
                // bytes 4990 to 4999 are sent again for the comparison. A file that already has
                // its full length is asked for in the same way, so the source confirms its end
                // before it counts as complete.
                rangeStart = length - ResumeOverlap;
                d->downStartSize = rangeStart;
            }
        }
    }
    sendRequest(*d, rangeStart);
}

void cDownloadManager::sendRequest(cDownload &download, qint64 rangeStart)
{
    const QByteArray request = DownloadRequest::build(download.CurrentServer, download.downFilename,
                                                      rangeStart, globals().Version);
    download.downTime = GetTickCount();
    download.AddInfoLine(QStringLiteral("Sent Request\r\n") + QString::fromUtf8(request));
    if (SocketControl *control = m_pool.Sock(download.downSocketNumber))
        control->sendData(request);
    cStat::instance().SentBytes(request.size());
}

// Runs when a reply is used up but the file is not. If the source keeps the connection open, the
// next range is asked for on it; otherwise code 14 drops the socket and starts a new attempt at
// once, without going through the queue.
void cDownloadManager::askForTheRest(cDownload &download, cSocket &socket)
{
    if (!download.replyKeepsConnection) {
        KillADownload(download.downKey, 14,
                      QStringLiteral("Reply ended, asking for the rest on a new connection"));
        return;
    }
    // The same connection: what it sends next is the head of the next reply.
    socket.mvarNegotiated = false;
    download.setDownStatus(cDownload::StatusHandshaking);
    // The temporary file is still open and its content came over this very connection, so the next
    // range begins exactly at the current size, with no overlap to compare. After a reply that
    // ended at 4000 of 10000 bytes, the request starts at 4000.
    download.downStartSize = download.downCurrentSize;
    sendRequest(download, download.downCurrentSize);
}

// --- Push downloads ------------------------------------------------------------------------

void cDownloadManager::SendAPush(cDownload &download)
{
    // A firewalled peer cannot be connected to, so it is asked through the network to connect to
    // us. The download then holds no socket and waits in StatusSentPush until PushConnectionOpened
    // matches an incoming connection to it.
    const QByteArray message = PushRequest::build(
        modMain::NewGuidString(), globals().TTL, download.CurrentServer.dlsClientID,
        download.CurrentServer.dlsFileID, globals().MyIPBytes, globals().MyPortBytes);
    if (message.isEmpty()) {
        KillADownload(download.downKey, 15,
                      QStringLiteral("Server firewalled without a servent identifier, download "
                                     "cancelled"));
        return;
    }
    download.setDownStatus(cDownload::StatusSentPush);
    // A download waiting for its push counts as running and so takes up one place under the limit.
    if (!download.downTransferFileCounter) {
        download.downTransferFileCounter = true;
        cStat::instance().AddDownload();
    }
    ++download.downPushCount;
    download.downTime = GetTickCount();
    download.AddInfoLine(QStringLiteral("Push Sent"));
    modMain::BroadcastPush(m_pool, message);
}

// Joins an incoming connection to the download that asked for it by push. Returns false when the
// request cannot be parsed, the socket is unknown or no download is waiting for it; the socket's
// fields are then left untouched.
bool cDownloadManager::PushConnectionOpened(const QByteArray &givRequest, int socketNumber)
{
    const std::optional<PushRequest::Giv> giv = PushRequest::parseGiv(givRequest);
    cSocket *socket = m_pool.Sockets(socketNumber);
    if (!giv || !socket)
        return false;
    const QString servent = QString::fromLatin1(giv->serventHex);
    cDownload *found = nullptr;
    // File name and servent identifier must both agree, ignoring case. Only StatusSentPush
    // qualifies, so a second connection for the same file finds no match once the first has moved
    // its download on to the handshake.
    for (cDownload *d : m_downloads) {
        if (d->downStatus() == cDownload::StatusSentPush &&
            d->downFilename.compare(giv->fileName, Qt::CaseInsensitive) == 0 &&
            d->CurrentServer.dlsClientID.size() == servent.size() &&
            d->CurrentServer.dlsClientID.compare(servent, Qt::CaseInsensitive) == 0) {
            found = d;
            break;
        }
    }
    if (!found)
        return false;
    socket->setSocketType(cSocket::KindDownload);
    socket->mvarListKey = found->downKey;
    socket->mvarTransferFileName = found->displayName();
    socket->mvarStartTime = GetTickCount();
    found->downSocketNumber = socketNumber;
    found->downActiveCSocket = true;
    found->attemptSocket = socket;
    if (SocketControl *control = m_pool.Sock(socketNumber)) {
        // From here on the source is known by the address it really connected from, which replaces
        // the one the search hit gave.
        found->CurrentServer.dlsIP = control->remoteHostIp();
        control->setTellResets(true);
    }
    found->AddInfoLine(QStringLiteral("Good push connection opened"));
    // The peer has already made the connection, so the connecting status is skipped and the
    // request goes out directly.
    SendDownloadRequest(found->downKey);
    return true;
}

// --- The reply and the data ------------------------------------------------------------------

bool cDownloadManager::HandleDownloadResponse(const QByteArray &header, const QString &downloadKey)
{
    // A reply counts only while one is awaited. If the download has been removed or stopped in the
    // meantime, the caller gets false and no state changes.
    cDownload *d = download(downloadKey);
    if (!d || d->downStatus() != cDownload::StatusHandshaking)
        return false;
    d->AddInfoLine(QStringLiteral("Response received:\r\n") + QString::fromLatin1(header));
    const DownloadReply::Verdict verdict =
        DownloadReply::judge(header, d->downStartSize, d->downTotalSize);
    d->downVersion = verdict.version;
    // The verdict brings its own stop code, so what follows a refusal, such as trying another
    // source, is decided in KillADownload.
    if (!verdict.accepted) {
        KillADownload(downloadKey, verdict.stopReason, verdict.reason);
        return false;
    }
    // A reply that ends before the file does must bring something the file lacks, or asking
    // for the rest would go round in circles.
    const bool resumed = !d->tempFile && d->downStartSize > 0;
    // A fresh connection asked for bytes the file already has, so the overlap is added back. With
    // 5000 bytes on disk and a request from 4990, held is 5000: a partial reply ending at 5000 is
    // refused, one ending at 5001 is taken. On a kept connection the temporary file is open and
    // the start size is already the amount held.
    const qint64 held = d->downStartSize + (resumed ? ResumeOverlap : 0);
    if (verdict.end >= 0 && verdict.end < verdict.total && verdict.end <= held) {
        KillADownload(downloadKey, 12,
                      QStringLiteral("Reply brought no new data, unable to download"));
        return false;
    }
    // The position and size stated in the reply replace what was asked for, as openTempFile and
    // writeData work from these fields.
    d->downStartSize = verdict.start;
    d->downTotalSize = verdict.total;
    d->replyEnd = verdict.end;
    d->replyKeepsConnection = verdict.keepsConnection;
    d->checkResume = false;
    d->inResumeCheck = false;
    d->setDownStatus(cDownload::StatusDownloading);
    d->AddInfoLine(QStringLiteral("Good response, downloading may start\r\n"));
    return true;
}

// Opens the existing temporary file or creates one when the first data arrives. False means that
// the download has already been stopped through KillADownload, so the caller must not go on with
// this attempt.
bool cDownloadManager::openTempFile(cDownload &download, cSocket &socket)
{
    const QString tempFolder = globals().TempDirectory;
    if (!download.downTempFileName.isEmpty() &&
        DownloadFiles::usableTempFile(download.downTempFileName, tempFolder))
        download.tempFile = DownloadFiles::openTempFile(download.downTempFileName);
    if (download.tempFile) {
        // Writing continues where the reply begins, not at the end of the file. After a request
        // from 4990 with 5000 bytes on disk, the current size steps back to 4990 and the overlap
        // is written over itself.
        download.downCurrentSize = download.downStartSize;
        // From the start (or byte 1) the old content is written over: none of it may stay.
        if (download.downCurrentSize <= 1)
            download.tempFile->resize(download.downCurrentSize);
        download.checkResume = download.downCurrentSize > 1;
    } else {
        if (download.downStartSize != 0) {
            // The file asked to resume is gone: a new attempt asks from the start.
            download.downTempFileName.clear();
            // Code 5 starts the same source again at once. With the file name cleared above, that
            // attempt asks from byte 0 and does not come back to this branch.
            KillADownload(download.downKey, 5, QStringLiteral("Temp file missing, starting over"));
            return false;
        }
        QString error;
        QString path;
        download.tempFile = DownloadFiles::createTempFile(
            tempFolder, LocalName::make(download.downFilename), &path, &error);
        if (!download.tempFile) {
            KillADownload(download.downKey, 3, QStringLiteral("I/O error: ") + error);
            return false;
        }
        download.downTempFileName = path;
        download.AddInfoLine(QStringLiteral("Created temp file: ") + download.downTempFileName);
        download.downCurrentSize = 0;
        download.checkResume = false;
        // Saved right away so that the path of the new temporary file is known at the next start,
        // even after a crash.
        SaveDownloadsForNextSession();
    }
    socket.mvarTransferFileOpen = true;
    return true;
}

// Called when a download's socket has data. The bytes stay in the socket's buffer until the file
// is open and the resume comparison has passed; an early return below leaves them there for the
// next call, apart from the stale socket, whose buffer is emptied.
void cDownloadManager::DownloadToFile(cSocket &socket)
{
    cDownload *d = download(socket.mvarListKey);
    if (!d || d->attemptSocket != &socket || d->downStatus() != cDownload::StatusDownloading) {
        socket.ClearBuffer(); // a stale socket: its data belongs to nothing
        return;
    }
    if (!d->tempFile && !openTempFile(*d, socket))
        return;
    // The user has not yet answered the question about the mismatch, so the data is neither
    // written nor dropped.
    if (d->inResumeCheck)
        return;
    if (d->checkResume) {
        if (socket.BufferSize() < ResumeOverlap)
            return; // the compare waits for all 10 bytes
        QByteArray held(ResumeOverlap, '\0');
        // pread takes an explicit offset and leaves the file position alone. A short read counts
        // as a mismatch, just like differing bytes.
        const ssize_t got = ::pread(d->tempFile->handle(), held.data(), size_t(ResumeOverlap),
                                    off_t(d->downCurrentSize));
        if (got != ResumeOverlap || held != socket.buffer().left(ResumeOverlap)) {
            askResume(*d, socket);
            return;
        }
        d->checkResume = false;
    }
    // The compared bytes are still in the buffer and are written too. They equal what is on disk,
    // and the current size moves past them in the normal way.
    writeData(*d, socket);
}

// Stops reading and asks the user what to do about a temporary file that does not match the
// source. The answer may come much later, when the download, its socket or the manager itself
// could be gone.
void cDownloadManager::askResume(cDownload &download, cSocket &socket)
{
    download.inResumeCheck = true;
    // Without the pause the source would go on filling the socket's buffer for as long as the
    // question stays open.
    setReadPaused(download, true);
    Prompt::Question question;
    question.title = QStringLiteral("Download Resume Problem - ") + download.displayName();
    question.text = QStringLiteral(
        "The file being downloaded does not match the original file.\r\n"
        "If you choose Abort, Corvalen will stop trying to resume from this host.\r\n"
        "If you choose Retry, Corvalen will try this host again.\r\n"
        "If you choose Cancel, Corvalen will continue this download as is.");
    question.buttons = Prompt::Buttons::AbortRetryIgnore;
    question.icon = Prompt::Icon::Information;
    question.defaultAnswer = Prompt::Answer::Abort;
    const QString key = download.downKey;
    // A QPointer turns null when its object is deleted, and the record is found again by its key.
    // Plain references caught in the callback could outlive what they refer to.
    QPointer<cSocket> asked(&socket);
    QPointer<cDownloadManager> self(this);
    Prompt::ask(question, [self, key, asked](Prompt::Answer answer) {
        if (self)
            self->resumeAnswered(key, asked, int(answer));
    });
}

// Carries out the answer if the same attempt still runs on the same socket. Retry restarts with
// the temporary file kept, so the comparison will be made again; Ignore accepts the data; any
// other answer gives up resuming from this host.
void cDownloadManager::resumeAnswered(const QString &key, QPointer<cSocket> socket, int answer)
{
    cDownload *d = download(key);
    if (!d || !socket || d->attemptSocket != socket || !d->inResumeCheck)
        return; // the attempt ended while the question was open
    d->inResumeCheck = false;
    switch (Prompt::Answer(answer)) {
    case Prompt::Answer::Retry:
        KillADownload(key, 5,
                      QStringLiteral("Resumed file did not match, you choose to try again"));
        return;
    case Prompt::Answer::Ignore:
        // Cleared before writing, or the next data would be compared once more, and at the wrong
        // place. Reading is resumed, and the bytes held back during the question are written at
        // once.
        d->checkResume = false;
        setReadPaused(*d, false);
        writeData(*d, *socket);
        return;
    default:
        KillADownload(key, 4,
                      QStringLiteral("Resumed file did not match, you choose to abort this host"));
        return;
    }
}

void cDownloadManager::setReadPaused(cDownload &download, bool paused)
{
    if (download.downSocketNumber < 0)
        return;
    if (SocketControl *control = m_pool.Sock(download.downSocketNumber))
        control->setReadPaused(paused);
}

// Writes the buffered data at the current size, then decides whether the file is complete, the
// reply is used up or more data is to come. The temporary file must be open.
void cDownloadManager::writeData(cDownload &download, cSocket &socket)
{
    const QByteArray &data = socket.buffer();
    qint64 count = data.size();
    // The end of this reply limits the write, or the file size when the reply gives no end. With
    // an end at 10000, 9990 bytes held and 64 in the buffer, 10 bytes are written. If neither is
    // known, the whole buffer goes to disk.
    const qint64 end = download.replyEnd >= 0 ? download.replyEnd : download.downTotalSize;
    if (end >= 0)
        count = qBound<qint64>(0, end - download.downCurrentSize, count);
    qint64 written = 0;
    const int fd = download.tempFile->handle();
    const int error =
        DownloadFiles::writeAt(fd, data.constData(), count, download.downCurrentSize, &written);
    // data refers to the socket's own buffer, so the buffer may only be emptied after the write.
    // Surplus bytes past the end go with it.
    socket.ClearBuffer();
    // Part of the data may have reached the disk before an error, and it is counted all the same.
    // The current size is where the next write begins, so it must agree with the file.
    if (written > 0) {
        download.AddBytesToFileCount(written);
        cStat::instance().GotDownloadBytes(written);
    }
    if (error != 0) {
        // The file holds exactly the bytes counted.
        if (::ftruncate(fd, off_t(download.downCurrentSize)) != 0)
            qWarning("downloads: cannot cut %s", qPrintable(download.downTempFileName));
        if (isDiskFull(error))
            HandleDiskFull();
        else
            KillADownload(download.downKey, 3,
                          QStringLiteral("I/O error: ") + DownloadFiles::systemReason(error));
        return;
    }
    // The whole file is checked before the reply: when both end at the same byte, the download is
    // complete and nothing more is asked for.
    if (download.downTotalSize >= 0 && download.downCurrentSize >= download.downTotalSize)
        complete(download);
    else if (download.replyEnd >= 0 && download.downCurrentSize >= download.replyEnd)
        askForTheRest(download, socket);
}

// Saving comes after the stop, because code 9 also moves the file. A file in place drops out of
// the saved list, while one whose move failed has to stay in it.
void cDownloadManager::complete(cDownload &download)
{
    const QString key = download.downKey;
    KillADownload(key, 9, QStringLiteral("Download Complete"));
    SaveDownloadsForNextSession();
}

void cDownloadManager::DownloadClosedByPeer(const QString &downloadKey)
{
    cDownload *d = download(downloadKey);
    // A file of unknown size ends where the source closes in order.
    if (d && d->downStatus() == cDownload::StatusDownloading && d->downTotalSize < 0 &&
        d->tempFile && !d->inResumeCheck && !d->checkResume) {
        // The bytes received become the size, so the record reads as a whole file. Without that it
        // would still count as unknown in length.
        d->downTotalSize = d->downCurrentSize;
        complete(*d);
        return;
    }
    // Other closes are a lost connection. That includes one during the resume comparison, since
    // the bytes on disk have not been confirmed as belonging to this file.
    KillADownload(downloadKey, 2, QStringLiteral("Connection was closed by the other side"));
}

// Takes the result of a host name lookup. A location of -1 means none was found, and the location
// name then keeps its former value.
void cDownloadManager::setHostName(const QString &downloadKey, const QString &name)
{
    cDownload *d = download(downloadKey);
    if (!d)
        return;
    d->downHostAddress = name;
    d->downLocationID = modMain::GetLocationID(name);
    if (d->downLocationID != -1)
        d->downLocationName = modMain::LocationName(d->downLocationID);
}

// --- Stopping ----------------------------------------------------------------------------

void cDownloadManager::KillADownload(const QString &downloadKey, int codeNumber,
                                     const QString &reason)
{
    // The one way out of an attempt. The first half undoes it alike for all codes: file closed,
    // socket released, count lowered. The switch then sets the status and the follow-up. Cases
    // that leave by return do not reach the FloodDownloads call at the end; the others hand the
    // freed place to the queue.
    cDownload *d = download(downloadKey);
    if (!d)
        return;
    if (d->attemptSocket)
        d->attemptSocket->mvarTransferFileOpen = false;
    // Resetting closes the file, which has to happen before code 9 moves it to the download
    // folder.
    d->tempFile.reset();
    d->checkResume = false;
    d->inResumeCheck = false;
    // The slot is given back only if it still holds this attempt's socket; otherwise the
    // connection of another transfer would be cut. The test needs both fields, so they are cleared
    // afterwards.
    if (d->downSocketNumber != -1 && d->attemptSocket &&
        m_pool.Sockets(d->downSocketNumber) == d->attemptSocket)
        m_pool.releaseSlot(d->downSocketNumber);
    d->attemptSocket = nullptr;
    d->downActiveCSocket = false;
    d->downSocketNumber = -1;
    d->AddInfoLine(QStringLiteral("Connection Killed: ") + reason);
    if (d->downTransferFileCounter) {
        d->downTransferFileCounter = false;
        cStat::instance().LoseADownload();
    }

    // Taken before the switch changes it, as several codes act according to what the download was
    // doing when it was stopped.
    const int status = d->downStatus();
    // With a second source known, most failures move on to another server instead of ending here.
    const bool enoughSources = d->downServerCount >= 2;
    switch (codeNumber) {
    case 0:
    case 1:
    case 2:
    case 3:
        setLight(LightTrouble, true);
        // A download waiting for a push holds no socket that could have failed.
        if (!isActive(status) || status == cDownload::StatusSentPush)
            break;
        // The status set first is the outcome for codes 1 to 3 when there is no other source and
        // retrying is off. Code 0 then becomes timed out, and with retrying on all four become
        // rejected.
        d->setDownStatus(cDownload::StatusIncomplete);
        if (enoughSources) {
            d->SwitchToANewServer(true);
            return;
        }
        if (m_autoRetryFailed)
            d->setDownStatus(cDownload::StatusRejected);
        else if (codeNumber == 0)
            d->setDownStatus(cDownload::StatusTimedOut);
        break;
    case 4:
        setLight(LightTrouble, true);
        d->setDownStatus(cDownload::StatusNoResume);
        if (enoughSources) {
            d->SwitchToANewServer(false);
            return;
        }
        break;
    // The same source is tried again at once, outside the queue. Used when the resumed file did
    // not match and the user chose to retry, or when the temporary file was gone.
    case 5:
        setLight(LightTrouble, true);
        StartQueuedDownload(*d);
        break;
    case 6:
        setLight(LightTrouble, true);
        // An abort has to take a waiting download out of the queue, or it would start later. A
        // completed one keeps its status: marked as aborted, it would lose its temporary file when
        // the list is cleared, even if that is the only copy.
        if (status == cDownload::StatusQueued) {
            removeFromQueue(*d);
            d->setDownStatus(cDownload::StatusAborted);
        } else if (status != cDownload::StatusCompleted && status != cDownload::StatusAborted) {
            d->setDownStatus(cDownload::StatusAborted);
        }
        break;
    case 7:
        if (status == cDownload::StatusCompleted)
            break;
        StartQueuedDownload(*d);
        RenumberQueue();
        break;
    case 8:
        setLight(LightTrouble, true);
        d->setDownStatus(cDownload::StatusTimedOut);
        if (enoughSources) {
            d->SwitchToANewServer(true);
            return;
        }
        // Queued at the end, so downloads already waiting get their turn before the one that timed
        // out.
        if (m_autoRetryFailed)
            QueueMe(*d);
        break;
    case 9:
        setLight(LightFull, true);
        // The status has to be set before the move, as moveFinishedFile clears only a download
        // that reads as completed.
        d->setDownStatus(cDownload::StatusCompleted);
        d->UpdateInactive();
        cStat::instance().DownloadDone();
        // May take the record out of the list when completed downloads are cleared automatically.
        // Its memory stays valid until control returns to the event loop.
        moveFinishedFile(*d);
        break;
    case 10:
        setLight(LightBusy, true);
        d->setDownStatus(cDownload::StatusBusy);
        if (enoughSources) {
            d->SwitchToANewServer(true);
            return;
        }
        break;
    case 11:
        setLight(LightTrouble, true);
        d->setDownStatus(cDownload::StatusNotShared);
        if (enoughSources) {
            d->SwitchToANewServer(false);
            return;
        }
        break;
    case 12:
        setLight(LightTrouble, true);
        d->setDownStatus(cDownload::StatusNotShared);
        if (enoughSources) {
            d->SwitchToANewServer(true);
            return;
        }
        break;
    case 13:
        setLight(LightTrouble, true);
        d->setDownStatus(cDownload::StatusNoResume);
        if (enoughSources) {
            d->SwitchToANewServer(true);
            return;
        }
        break;
    // No trouble light here: a reply that covers only part of the file is an ordinary step, and
    // the rest is asked for at once.
    case 14:
        StartQueuedDownload(*d);
        break;
    case 15:
        setLight(LightTrouble, true);
        if (enoughSources) {
            d->SwitchToANewServer(false);
            return;
        }
        d->bNoPush = true;
        d->setDownStatus(cDownload::StatusIncomplete);
        break;
    case 16:
        setLight(LightTrouble, true);
        d->setDownStatus(cDownload::StatusIncomplete);
        // Returns without looking at the queue: with the disk full, no other download should take
        // the freed place.
        return;
    default:
        break;
    }
    // The stopped download has freed a place, so the next in the queue may start. When the stop
    // happened inside FloodDownloads itself, its flag makes this call do nothing.
    FloodDownloads();
}

// Takes the record out of the list and the queue, and returns false if it was not in the list. The
// row order is left as it was, so the caller must run listTail afterwards, once for a whole batch
// of removals.
bool cDownloadManager::removeDownload(cDownload *download)
{
    if (!m_downloads.removeOne(download))
        return false;
    removeFromQueue(*download);
    // A tick or a handler further up may still run in the record.
    download->deleteLater();
    return true;
}

// --- Commands on the selected downloads -----------------------------------------------------
// Each reads the selected rows (ascending) as keys first: a stop may remove a record, which is
// then found by its key no more.

void cDownloadManager::AbortSelectedDownloads()
{
    for (const QString &key : selectedKeys())
        KillADownload(key, 6, QStringLiteral("You aborted the download"));
}

void cDownloadManager::AbortAllActiveDownloads()
{
    // Works on a copy, because stopping a download can change m_downloads while the loop runs. The
    // contains test comes before the pointer is used.
    const QList<cDownload *> all = m_downloads;
    for (cDownload *d : all) {
        if (m_downloads.contains(d) && isActive(d->downStatus()))
            KillADownload(d->downKey, 16, QStringLiteral("Hard Drive Full"));
    }
}

void cDownloadManager::ForceDownloadNow()
{
    ForceDownloads(selectedKeys());
}

// Starts at once, whatever the limit.
void cDownloadManager::ForceDownloads(const QStringList &keys)
{
    for (const QString &key : keys) {
        cDownload *d = download(key);
        if (!d)
            continue;
        // A live download fits none of these branches and is left alone; starting it again would
        // take a second socket for the same file.
        if (d->downStatus() == cDownload::StatusQueued) {
            StartQueuedDownload(*d);
            RenumberQueue();
        } else if (isStopped(d->downStatus())) {
            StartQueuedDownload(*d);
        } else if (d->finishedButUnmoved()) {
            retryMove(*d);
        }
    }
}

// Acts on the focused row only, not on the whole selection.
void cDownloadManager::DeleteTempSelectedDownloads(bool bMove)
{
    if (cDownload *d = focusedDownload())
        DeleteTempFileOf(d->downKey, bMove);
}

void cDownloadManager::DeleteTempFileOf(const QString &key, bool bMove)
{
    cDownload *d = download(key);
    if (!d)
        return;
    if (bMove)
        retryMove(*d);
    else
        d->DeleteTempFile();
}

void cDownloadManager::ResumeSelectedDownloads()
{
    ResumeDownloads(selectedKeys());
}

// Unlike a forced start, this puts stopped downloads at the end of the queue, where they wait for
// a place under the limit. Finished files still in the temporary folder only have their move tried
// again.
void cDownloadManager::ResumeDownloads(const QStringList &keys)
{
    for (const QString &key : keys) {
        cDownload *d = download(key);
        if (d && isStopped(d->downStatus()))
            QueueMe(*d);
        else if (d && d->finishedButUnmoved())
            retryMove(*d);
    }
    // Called once after the loop, so the downloads are all queued in the order given before the
    // first one starts.
    FloodDownloads();
}

// Moves the file and reports whether that worked. On success the record may already have left the
// list through automatic clearing, so callers check m_downloads before reporting on it.
bool cDownloadManager::moveFinishedFile(cDownload &download)
{
    download.MoveCompletedFile();
    if (download.bCantMoveFile) {
        statusChanged(download); // the status now reads that the file could not be moved
        return false;
    }
    if (m_autoClearCompleted && download.downStatus() == cDownload::StatusCompleted) {
        // The selection is stored in the records before the row goes, so that listTail can put it
        // back on the rows that remain.
        GetSelected();
        removeDownload(&download);
        listTail();
    }
    return true;
}

void cDownloadManager::retryMove(cDownload &download)
{
    if (!moveFinishedFile(download))
        return; // still to be moved: nothing the saved list holds has changed
    // Automatic clearing may just have removed the record; a status change is reported only for
    // one still in the list.
    if (m_downloads.contains(&download))
        statusChanged(download);
    // A file in place is no longer one to fetch at the next start.
    SaveDownloadsForNextSession();
}

// Removes completed downloads and also aborted ones, the latter together with their temporary
// files. The selection is stored first, since row numbers change with each removal.
void cDownloadManager::ClearCompletedDownloads()
{
    GetSelected();
    bool removed = false;
    // removeDownload alters m_downloads, so the loop runs over a copy.
    const QList<cDownload *> all = m_downloads;
    for (cDownload *d : all) {
        // A finished file that could not be moved is not complete: its row stays, the one
        // place that knows where the file is.
        if (d->downStatus() == cDownload::StatusCompleted && !d->finishedButUnmoved()) {
            removed |= removeDownload(d);
        } else if (d->downStatus() == cDownload::StatusAborted) {
            d->DeleteTempFile();
            removed |= removeDownload(d);
        }
    }
    if (removed)
        downloadsRemoved();
}

// Works in two passes: the first deals with the files and marks the records, the second removes
// what is marked. Live downloads are passed over and must be aborted first.
void cDownloadManager::RemoveSelectedDownloads()
{
    GetSelected();
    bool marked = false;
    QStringList keptFiles;
    for (const QString &key : selectedKeys()) {
        cDownload *d = download(key);
        if (!d || isActive(d->downStatus()))
            continue;
        if (d->downStatus() == cDownload::StatusQueued)
            removeFromQueue(*d);
        // A completed download whose move failed holds the only copy of the finished file:
        // the record goes, the file stays where it is.
        if (d->finishedFileInTemp())
            keptFiles.append(d->downTempFileName);
        else
            d->DeleteTempFile();
        d->downRemove = RemoveMark;
        marked = true;
    }
    if (!marked)
        return;
    if (!keptFiles.isEmpty())
        tellFilesKept(keptFiles);
    // Runs from the end, because removing an entry shifts those behind it. Going forwards, the
    // entry after each removed one would be skipped.
    for (qsizetype i = m_downloads.size() - 1; i >= 0; --i) {
        if (m_downloads.at(i)->downRemove >= RemoveMark)
            removeDownload(m_downloads.at(i));
    }
    if (!m_downloads.isEmpty())
        RenumberQueue();
    downloadsRemoved();
}

// Clears the list except for live downloads and unmoved finished files. Waiting downloads go as
// well, and removeDownload takes them out of the queue.
void cDownloadManager::ClearAllDownloads()
{
    GetSelected();
    bool removed = false;
    const QList<cDownload *> all = m_downloads;
    for (cDownload *d : all) {
        // As with Clear Completed, a finished file still in the temporary folder keeps its row.
        if (isActive(d->downStatus()) || d->finishedButUnmoved())
            continue;
        d->DeleteTempFile();
        removed |= removeDownload(d);
    }
    if (removed)
        downloadsRemoved();
}

// The order matters: removal skips live downloads, so they have to be stopped first.
void cDownloadManager::AbortAndClearDownloads()
{
    AbortSelectedDownloads();
    RemoveSelectedDownloads();
}

// Once its row is gone nothing else says where such a file is.
void cDownloadManager::tellFilesKept(const QStringList &paths)
{
    for (const QString &path : paths)
        qWarning("downloads: a finished file is left in the temporary folder as %s",
                 qPrintable(path));
    Prompt::Question question;
    question.title = QStringLiteral("Finished File Kept");
    question.text = (paths.size() == 1
                         ? QStringLiteral("This finished file could not be moved to the download "
                                          "folder. It stays in the temporary folder:")
                         : QStringLiteral("These finished files could not be moved to the "
                                          "download folder. They stay in the temporary folder:")) +
                    QStringLiteral("\r\n\r\n") + paths.join(QStringLiteral("\r\n"));
    question.buttons = Prompt::Buttons::Ok;
    question.icon = Prompt::Icon::Information;
    Prompt::ask(question);
}

void cDownloadManager::FindMoreHostsSelected()
{
    if (!listHasRows())
        return;
    if (const cDownload *d = focusedDownload())
        emit searchRequested(d->displayName(), d->downTotalSize);
    // With rows in the list but none focused, the search screen still opens, only without a search
    // being started.
    emit screenRequested(SearchScreen);
}

void cDownloadManager::ShowInfo()
{
    if (!listHasRows())
        return;
    if (const cDownload *d = focusedDownload())
        emit infoRequested(d->downInfo);
}

void cDownloadManager::OpenSelectedDownloads()
{
    const Globals &g = globals();
    for (const QString &key : selectedKeys()) {
        const cDownload *d = download(key);
        if (!d)
            continue;
        const bool finished = d->downStatus() == cDownload::StatusCompleted;
        QString path;
        // A finished file is in the download folder unless its move failed; then it is opened from
        // the temporary folder, like an unfinished one.
        if (finished && !d->bCantMoveFile)
            path = g.DownloadsDirectory + QLatin1Char('/') + d->displayName();
        else
            path = d->downTempFileName;
        // Only a file of ours: the finished file in the download folder, else the temporary one.
        const bool ours = finished && !d->bCantMoveFile
                              ? DownloadFiles::fileInFolder(path, g.DownloadsDirectory)
                              : DownloadFiles::fileInFolder(path, g.TempDirectory);
        if (!ours)
            continue;
        const QUrl url = UrlOpener::fileUrl(path);
        const bool partial = !finished;
        // Only a finished file that does not look executable opens without a question. A partial
        // file or a possible program needs a yes, and No is the default.
        if (!partial && !OpenTargets::looksExecutable(path)) {
            UrlOpener::open(url);
            continue;
        }
        Prompt::Question question;
        question.title = QStringLiteral("Open File");
        question.text = (partial ? QStringLiteral("%1 has not finished downloading.")
                                 : QStringLiteral("%1 may be a program."))
                            .arg(QFileInfo(path).fileName()) +
                        QStringLiteral("\r\nOpen it anyway?");
        question.buttons = Prompt::Buttons::YesNo;
        question.icon = Prompt::Icon::Warning;
        question.defaultAnswer = Prompt::Answer::No;
        // The URL is copied into the callback, as the loop and the record may be gone when the
        // answer arrives.
        Prompt::ask(question, [url](Prompt::Answer answer) {
            if (answer == Prompt::Answer::Yes)
                UrlOpener::open(url);
        });
    }
}

// Uses the focused row only, and does nothing when its current server yields no valid web address.
void cDownloadManager::ViewSelectedWebsites()
{
    if (!listHasRows())
        return;
    const cDownload *d = focusedDownload();
    if (!d)
        return;
    const QUrl url = OpenTargets::websiteUrl(d->CurrentServer);
    if (url.isValid() && !url.isEmpty())
        UrlOpener::open(url);
}

// The limit is set to 0 before the downloads are stopped, so that no waiting one starts in their
// place. It stays at 0 until it is raised again.
void cDownloadManager::HandleDiskFull()
{
    setMaximumDownloadsTotal(0);
    AbortAllActiveDownloads();
    Prompt::Question question;
    question.title = QStringLiteral("Hard Drive Full");
    question.text = QStringLiteral(
        "The hard drive your downloads and temp directories are located on is full.\r\n"
        "For now your downloads have been aborted and the maximum number of downloads has "
        "been set to 0.\r\n"
        "You should free up some space or move both directories to another hard drive before "
        "resuming your downloads.");
    question.buttons = Prompt::Buttons::Ok;
    Prompt::ask(question);
}

// The list is saved before anything is stopped, since a stop can alter a record, for instance by
// switching it to another source. The flag is set before the stops too, so that neither the queue
// nor a switch of source opens a new connection.
void cDownloadManager::shutdown()
{
    SaveDownloadsForNextSession();
    m_shuttingDown = true;
    const QList<cDownload *> all = m_downloads;
    for (cDownload *d : all) {
        if (m_downloads.contains(d) && d->downSocketNumber != -1)
            KillADownload(d->downKey, 2, QStringLiteral("Corvalen was shutdown"));
    }
}

// --- downloads.txt -------------------------------------------------------------------------

QString cDownloadManager::downloadsFilePath() const
{
    return globals().ProgramFolder + QStringLiteral("/downloads.txt");
}

void cDownloadManager::SaveDownloadsForNextSession()
{
    // If the file could not be read at the start, its content is unknown and is left alone for the
    // whole run.
    if (m_fileUnread)
        return;
    QList<DownloadsFile::Entry> entries;
    for (const cDownload *d : std::as_const(m_downloads)) {
        // A finished file that could not be moved comes back at the next start: its source
        // confirms the file's end, and the move runs again.
        if (d->downStatus() == cDownload::StatusCompleted && !d->finishedFileInTemp())
            continue;
        DownloadsFile::Entry entry;
        entry.name = d->downFilename;
        entry.tempFileName = d->downTempFileName;
        entry.size = d->downTotalSize;
        // The current server is written first because loading takes the first source as the
        // current one. The alternates follow in their order.
        entry.sources.append(d->CurrentServer);
        entry.sources.append(d->AlternateServers);
        entries.append(entry);
    }
    saveWholeFile(downloadsFilePath(), DownloadsFile::write(entries));
}

void cDownloadManager::LoadDownloadsFromLastSession()
{
    const FileRead file = readKeptFile(downloadsFilePath());
    // The downloads it holds are unknown: the run's are not saved over them.
    m_fileUnread = file.unreadable();
    // Nothing to load. Saving is still allowed unless the read itself failed, which the flag set
    // above records.
    if (file.bytes.isEmpty())
        return;
    QStringList skipped;
    const QList<DownloadsFile::Entry> entries =
        DownloadsFile::read(file.bytes, &skipped, globals().TempDirectory);
    for (const QString &why : std::as_const(skipped))
        qWarning("downloads.txt: skipped %s", qPrintable(why));
    for (const DownloadsFile::Entry &entry : entries)
        AddDownloadFromLastSession(entry.name, entry.tempFileName, entry.size, entry.sources);
    // The queue is started only after the entries are all in, so waiting places follow the order
    // of the file.
    FloodDownloads();
}

void cDownloadManager::AddDownloadFromLastSession(const QByteArray &name,
                                                  const QString &tempFileName, qint64 size,
                                                  const QList<cDownloadServer> &sources)
{
    // The same conditions as for a new download: at least one source, a usable local name, and a
    // size of -1 or more.
    if (sources.isEmpty() || LocalName::make(name).isEmpty() || size < -1)
        return;
    const QString key = HitKey(name, size);
    cDownload *d = download(key);
    if (d) {
        // A repeated entry in the file does not create a second record; its sources become
        // alternates of the first.
        d->AddAlternateServer(sources.first());
    } else {
        d = new cDownload(*this);
        d->downFilename = name;
        d->downTotalSize = size;
        // A stored path is used only as one of our temporary files.
        if (DownloadFiles::usableTempFile(tempFileName, globals().TempDirectory)) {
            d->downTempFileName = tempFileName;
            // The progress comes from the real length of the temporary file, as the saved entry
            // holds no such figure.
            d->downCurrentSize = QFileInfo(HeldFolder::reachablePath(tempFileName)).size();
        }
        d->downTime = GetTickCount();
        d->downKey = key;
        d->InitInfoLine(QStringLiteral("Added to downloads"));
        d->CurrentServer = sources.first();
        d->downHostAddress = d->CurrentServer.dlsIP;
        m_downloads.append(d);
        QueueMe(*d);
        // In the file's order, sorted or not, until the next re-sort.
        placeNewDownload(false);
    }
    for (qsizetype i = 1; i < sources.size(); ++i)
        d->AddAlternateServer(sources[i]);
}

// --- The downloads list ----------------------------------------------------------------------

std::optional<SortKey> cDownloadManager::sortKey(int column, qint32 position) const
{
    // value() gives null for a position outside the list, and the order then receives no key
    // instead of a read out of bounds.
    const cDownload *d = m_downloads.value(position);
    if (!d)
        return std::nullopt;
    switch (column) {
    case 0:
        return SortKey(d->displayName());
    case 1:
        return SortKey(double(d->GetSortStatusValue()));
    case 2:
        // Numeric columns give numbers rather than their text, so 10 sorts after 9 and not before
        // it.
        return SortKey(qint64(d->downServerCount));
    case 3:
        return SortKey(d->downCurrentSize);
    case 4:
        return SortKey(double(d->downSpeed));
    case 5:
        return SortKey(qint64(d->downTimeToShow));
    case 6:
        // Sorts by the host name once setHostName has stored one, and by the address until then.
        // Column 9 sorts by the current server's address itself.
        return SortKey(d->downHostAddress);
    case 7:
        return SortKey(d->downLocationName);
    case 8:
        return SortKey(d->downVersion);
    case 9:
        return SortKey(d->CurrentServer.dlsIP);
    default:
        return std::nullopt;
    }
}

bool cDownloadManager::listShown() const
{
    return m_list && m_list->isShown();
}

// A row is what the user sees, a position is an index into m_downloads; the order translates one
// into the other. The result is null when the position is outside the list.
cDownload *cDownloadManager::downloadAtRow(int row) const
{
    return m_downloads.value(m_order.position(row));
}

QStringList cDownloadManager::selectedKeys() const
{
    QStringList keys;
    if (!m_list)
        return keys;
    for (int row : m_list->GetSelectedRows()) {
        if (const cDownload *d = downloadAtRow(row))
            keys.append(d->downKey);
    }
    return keys;
}

cDownload *cDownloadManager::focusedDownload() const
{
    return m_list ? downloadAtRow(m_list->GetFocusedRow()) : nullptr;
}

bool cDownloadManager::listHasRows() const
{
    return m_list && m_list->GetItemCount() > 0;
}

int cDownloadManager::SortVal(int row) const
{
    return m_order.SortVal(row);
}

void cDownloadManager::DoSorting(int column, int direction, int on)
{
    m_order.DoSorting(column, direction, on);
}

void cDownloadManager::ResetSort()
{
    m_order.ResetSort();
}

// The item count is set before the selection is restored, as flags can only be put on rows that
// exist.
void cDownloadManager::InitListView()
{
    if (!m_list)
        return;
    lvManager.ShowTheListview(*m_list);
    m_list->SetItemCount(int(m_downloads.size()));
    SetSelected();
}

// The selection is copied into the records here, so that it outlives the switch to another list.
void cDownloadManager::SaveListView()
{
    if (!m_list)
        return;
    lvManager.SaveSettings(*m_list);
    GetSelected();
}

// While another list is shown the selection lives in the records only.
void cDownloadManager::GetSelected()
{
    if (!listShown())
        return;
    // Clearing the old flags first matters: the focus flag is added below, and adding it to a
    // value that already held it would give a wrong state.
    for (cDownload *d : std::as_const(m_downloads))
        d->downSelected = 0;
    for (int row : m_list->GetSelectedRows()) {
        if (cDownload *d = downloadAtRow(row))
            d->downSelected = ListControl::StateSelected;
    }
    if (cDownload *d = focusedDownload())
        d->downSelected += ListControl::StateFocused;
}

void cDownloadManager::SetSelected()
{
    restoreSelection(true);
}

void cDownloadManager::SetSelectedNoMove()
{
    restoreSelection(false);
}

void cDownloadManager::restoreSelection(bool scroll)
{
    if (!listShown())
        return;
    // Old states are wiped before the stored ones are applied; otherwise a row could keep a
    // highlight that belonged to a record which has since moved.
    m_list->SetRowState(-1, 0);
    for (int row = 0; row < m_order.count(); ++row) {
        const cDownload *d = downloadAtRow(row);
        if (!d || d->downSelected <= 0)
            continue;
        if (scroll && (d->downSelected & ListControl::StateFocused))
            m_list->EnsureVisible(row);
        m_list->SetRowState(row, d->downSelected &
                                     (ListControl::StateSelected | ListControl::StateFocused));
    }
}

void cDownloadManager::UpdateListview()
{
    if (m_list)
        m_list->UpdateItemCount(int(m_downloads.size()));
}

void cDownloadManager::placeNewDownload(bool sorted)
{
    // The order gets its new row even while another list is shown, so that rows and records still
    // match when this one comes back.
    const int row = sorted ? m_order.AddNewRow() : m_order.appendRow();
    if (listShown())
        m_list->InsertVirtualItem(row);
}

// After downloads left the collection: arrival order, re-sorted and counted while the list is
// shown, the selection back on the records that stay.
void cDownloadManager::listTail()
{
    const int count = int(m_downloads.size());
    // Positions are indexes, so a removal makes them stale: when position 2 of 5 goes, the records
    // at 3 and 4 become 2 and 3. This runs even while the list is hidden.
    m_order.rebuild(count);
    if (!listShown())
        return;
    if (count == 0) {
        m_list->ClearList();
        return;
    }
    // The rebuild put the rows back in arrival order, so the column and direction chosen by the
    // user are applied again before the rows are shown.
    if (m_order.sortOn())
        m_order.DoSorting(m_order.sortColumn(), m_order.sortDirection(), 1);
    m_list->UpdateItemCount(count);
    // Relies on GetSelected having been called before the removal, as the records then hold the
    // current selection.
    SetSelected();
}

// A download that left the list is not fetched again at the next start, even after a crash.
void cDownloadManager::downloadsRemoved()
{
    listTail();
    SaveDownloadsForNextSession();
}
