/*
 * Answers requests for shared files and for the local web page, and opens connections of its own
 * when a push asks for one. A request passes the limits and the file lookup, then gets either a
 * reply head or a refusal page, and its record joins m_uploads and m_byKey. SendComplete drives
 * pump, which sends one run of file bytes per call, or queues the upload when the speed limit is
 * shut. A socket slot and its record are tied by the same list key, which must match before the
 * slot is used or released. endUpload settles the final state, the log line and the socket. The
 * list methods map rows to records through m_order, which has to be rebuilt after records are
 * dropped.
 */
#include "cuploadmanager.h"

#include "csocket.h"
#include "cspamtester.h"
#include "cstat.h"
#include "ctimer.h"
#include "cupload.h"
#include "frmsockets.h"
#include "globals.h"
#include "listcontrol.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "servedfile.h"
#include "sharedfileactions.h"
#include "sharedfiles.h"
#include "socketcontrol.h"
#include "tickcount.h"
#include "timescale.h"
#include "uploadlog.h"
#include "uploadrequest.h"
#include "urlopener.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <limits>

using namespace UploadRequest;
using UploadPages::Answer;

namespace {

// Files of this size or more are not served: positions are counted in 32 bits.
constexpr qint64 LargestServedSize = qint64(std::numeric_limits<qint32>::max());
// The poll of a closed gate, waiting for the limit to open.
constexpr int ClosedGatePollMs = 100;
// Kept in lower case because endUpload compares it with a lowered file name, to leave the page out
// of the upload count and the best speed.
const QString WebPageName = QStringLiteral("mywebpage.html");

// Insertion, lookup and removal in m_byKey must all fold the key, and so must comparisons with a
// socket's key; otherwise a key that differs only in case would miss its record.
QString fold(const QString &key)
{
    return key.toCaseFolded();
}

QString requestText(const QByteArray &request)
{
    return textOf(request);
}

// Each label must begin and end with a letter or digit, so "a-b.c" passes while "-a" and an empty
// name fail. LogUploadAction falls back to the IP when this says no.
bool isValidHostName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return name.size() <= 253 && pattern.match(name).hasMatch();
}

} // namespace

cUploadManager::cUploadManager(frmSockets &pool, QObject *parent)
    : QObject(parent), m_pool(pool), m_gateTimer(new QTimer(this)), m_housekeeping(new cTimer(this))
{
    // One shot at a time: waitForGate arms the timer again with a freshly computed wait as long as
    // uploads are queued.
    m_gateTimer->setSingleShot(true);
    // The waits can be as short as a millisecond, and Qt's default coarse timers may be off by
    // several percent.
    m_gateTimer->setTimerType(Qt::PreciseTimer);
    connect(m_gateTimer, &QTimer::timeout, this, &cUploadManager::serveGateWaiters);
    connect(m_housekeeping, &cTimer::Tick, this, &cUploadManager::housekeeping);
    m_housekeeping->setInterval(HousekeepingInterval);
    m_housekeeping->setEnabled(true);
}

// The records, the gate timer and the housekeeping timer are QObject children of the manager, so
// they are deleted with it.
cUploadManager::~cUploadManager() = default;

// --- Settings ------------------------------------------------------------------------

void cUploadManager::InitializeUploadStuff(bool ClearCompleted, qint32 MaxUploadsTotal,
                                           qint32 MaxUploadsPerson, qint32 MaxUploadSpeed,
                                           bool ClearFailed, bool WebServerOn)
{
    // The settings are written straight to the globals, not through the setters, so waiting
    // uploads are not tried again and the light depends on the new limits alone, not on running
    // transfers.
    Globals &g = globals();
    g.ClearCompletedUploads = ClearCompleted;
    g.MaximumTotalUploads = MaxUploadsTotal;
    g.MaximumPerHostUploads = MaxUploadsPerson;
    g.MaximumUploadSpeed = MaxUploadSpeed;
    g.ClearFailedUploads = ClearFailed;
    g.WebInterfaceEnabled = WebServerOn;
    setLight(MaxUploadsTotal < 1 || MaxUploadsPerson < 1 ? 4 : 0, 0);
}

bool cUploadManager::AutoClearComplete() const
{
    return globals().ClearCompletedUploads;
}

void cUploadManager::setAutoClearComplete(bool vData)
{
    globals().ClearCompletedUploads = vData;
}

bool cUploadManager::AutoClearFailed() const
{
    return globals().ClearFailedUploads;
}

void cUploadManager::setAutoClearFailed(bool vData)
{
    globals().ClearFailedUploads = vData;
}

bool cUploadManager::WebServerEnabled() const
{
    return globals().WebInterfaceEnabled;
}

void cUploadManager::setWebServerEnabled(bool vData)
{
    globals().WebInterfaceEnabled = vData;
}

qint32 cUploadManager::MaximumUploadSpeed() const
{
    return globals().MaximumUploadSpeed;
}

void cUploadManager::setMaximumUploadSpeed(qint32 vData)
{
    globals().MaximumUploadSpeed = vData;
    // The gate timer may still be running on a wait worked out from the old limit, up to a minute,
    // so the waiting uploads are tried at once.
    if (!m_gateWaiters.isEmpty())
        serveGateWaiters();
}

qint32 cUploadManager::MaximumUploadsPerHost() const
{
    return globals().MaximumPerHostUploads;
}

void cUploadManager::setMaximumUploadsPerHost(qint32 vData)
{
    globals().MaximumPerHostUploads = vData;
    // The light depends on the limits as well as on the running count. Lowering a limit ends no
    // running upload; it only affects later requests.
    SetUploadStatusIcon();
}

qint32 cUploadManager::MaximumUploadsTotal() const
{
    return globals().MaximumTotalUploads;
}

void cUploadManager::setMaximumUploadsTotal(qint32 vData)
{
    globals().MaximumTotalUploads = vData;
    SetUploadStatusIcon();
}

// --- Records -------------------------------------------------------------------------

cUpload *cUploadManager::Item(int position) const
{
    // Positions start at 1, so position 1 is m_uploads[0]. Zero, negative and too large positions
    // give null, and callers rely on that instead of checking the range first.
    return position >= 1 && position <= m_uploads.size() ? m_uploads[position - 1] : nullptr;
}

cUpload *cUploadManager::record(const QString &key) const
{
    // An unknown key gives null, which callers take to mean that the record has been cleared or
    // never existed.
    return m_byKey.value(fold(key));
}

// Callers put the wanted key in the socket's mvarListKey first; it may come back changed, so
// afterwards use the record's key(). Positions count from 1, and the record starts out covering
// everything up to TotalSize until StartUpload narrows it.
cUpload *cUploadManager::AddNewUploadToList(const QString &fileName, const QString &InitInfo,
                                            int SocketNumber, const QString &Address,
                                            qint32 upStatus, qint64 TotalSize,
                                            const QString &Version, qint64 StartByte)
{
    auto *upload = new cUpload(this);
    upload->InitInfoLine(InitInfo);
    upload->upActiveCSocket = true;
    upload->upHostAddress = Address;
    upload->upIP = Address;
    upload->upSocketNumber = qint16(SocketNumber);
    upload->upStatus = upStatus;
    upload->upTotalSize = TotalSize;
    upload->lastPosition = TotalSize;
    upload->upFilename = fileName;
    upload->upVersion = Version;
    upload->upStartPos = StartByte;
    upload->upCurrentPosition = StartByte;
    upload->lastProgress = upload->upTime;
    // The new record is not in the list yet, so the lookup can only find a name that an earlier
    // upload from this address already got.
    const QString resolved = LookForResolvedName(Address);

    cSocket *socket = m_pool.Sockets(SocketNumber);
    QString key = socket ? socket->mvarListKey : QString();
    const QString taken = key;
    // Two requests for one file within the same tick produce the same key. The random suffix is
    // always added to the original key, so repeated clashes don't make it grow.
    while (m_byKey.contains(fold(key)))
        key = taken + QString::number(QRandomGenerator::global()->generateDouble(), 'g', 7);
    if (socket)
        socket->mvarListKey = key;
    // Socket and record must carry the same key, since pump and endUpload compare the two before
    // they touch the slot.
    upload->setKey(key);
    m_uploads.append(upload);
    m_byKey.insert(fold(key), upload);

    if (!resolved.isEmpty())
        setHostName(key, resolved);
    setState(*upload, upStatus);
    const int row = m_order.AddNewRow();
    // Hidden, the list takes the new count when it is shown again.
    if (isShown())
        m_list->InsertVirtualItem(row);
    return upload;
}

QString cUploadManager::LookForResolvedName(const QString &IPtoLookup) const
{
    // Matching uses upIP, which stays the plain address, because setHostName replaces
    // upHostAddress with the name. No match gives an empty string, and the caller then keeps the
    // address.
    for (const cUpload *upload : m_uploads) {
        if (upload->upIP == IPtoLookup && upload->upLocationID > 0)
            return upload->upHostAddress;
    }
    return QString();
}

// Takes the record out of both containers but leaves m_order alone, so the caller must rebuild it
// afterwards.
void cUploadManager::dropRecord(cUpload *upload)
{
    m_uploads.removeOne(upload);
    m_byKey.remove(fold(upload->key()));
    // Deletion waits for the event loop, so callers that still hold the pointer, such as endUpload
    // or the loop in housekeeping, can finish with it.
    upload->deleteLater();
}

// State changes go through here so that listeners hear of each one; writing upStatus directly
// would leave them with the old state.
void cUploadManager::setState(cUpload &upload, qint32 state)
{
    upload.UpdateUploadState(state);
    emit stateChanged(upload.key(), state);
}

void cUploadManager::AddInfoLine(const QString &listKey, const QString &text)
{
    if (cUpload *upload = record(listKey))
        upload->AddInfoLine(text);
}

void cUploadManager::setHostName(const QString &listKey, const QString &name)
{
    cUpload *upload = record(listKey);
    if (!upload)
        return;
    upload->upHostAddress = name;
    upload->upLocationID = modMain::GetLocationID(name);
    // With -1 there is no location to name, so the location name is left as it was.
    if (upload->upLocationID != -1)
        upload->upLocationName = modMain::LocationName(upload->upLocationID);
}

// --- Lights --------------------------------------------------------------------------

void cUploadManager::setLight(int colourState, int blink)
{
    emit lightChanged(colourState, blink);
}

// With nothing running, the light is 4 when either limit permits no uploads, otherwise 0. With
// uploads running it is 1 below the total limit and 2 once it is reached: with a limit of 3, two
// running give 1 and three give 2.
void cUploadManager::SetUploadStatusIcon()
{
    const int running = transferringCount();
    if (running <= 0)
        setLight(MaximumUploadsTotal() <= 0 || MaximumUploadsPerHost() <= 0 ? 4 : 0, 0);
    else
        setLight(running < MaximumUploadsTotal() ? 1 : 2, 0);
}

// --- Requests ------------------------------------------------------------------------

bool cUploadManager::TestMaxUploadsPerPerson(const QString &HostIP, bool PushFlag) const
{
    qint32 count = 0;
    for (const cUpload *upload : m_uploads) {
        if ((upload->upStatusIcon == 0 || upload->upStatusIcon == 2) && upload->upIP == HostIP)
            ++count;
    }
    // A request on a push connection already has a record in the list, which must not count
    // against itself. With a limit of 2, one other upload plus the push's own record count as 2,
    // less 1 is 1, and the request is let through.
    if (PushFlag)
        --count;
    return count >= MaximumUploadsPerHost();
}

// Looks for another current upload of the same name to the same address, ignoring case. A
// SockNumber of -1 means there is no socket yet, so any match counts; otherwise the record active
// on that very socket is the request's own and is passed over.
bool cUploadManager::CheckForDuplicate(const QString &fileName, const QString &HostIP,
                                       int SockNumber) const
{
    const QString name = fileName.toLower();
    for (const cUpload *upload : m_uploads) {
        if ((upload->upStatusIcon == 0 || upload->upStatusIcon == 2) && upload->upIP == HostIP &&
            upload->upFilename.toLower() == name &&
            (SockNumber == -1 || !upload->upActiveCSocket || upload->upSocketNumber != SockNumber))
            return true;
    }
    return false;
}

// Order matters here: the cheap refusals come first, and the file is opened only after the limits
// have let the request through. Each path ends in exactly one answer, a file, the web page or a
// refusal. Later steps use the socket and control without checking them again, relying on the test
// here.
void cUploadManager::HandleUploadRequest(const QByteArray &request, int socketIndex)
{
    cStat::instance().UploadRequested();
    cSocket *socket = m_pool.Sockets(socketIndex);
    const SocketControl *control = m_pool.Sock(socketIndex);
    if (!socket || !control)
        return;
    const QString host = control->remoteHostIp();
    const bool push = !socket->mPushString.isEmpty();

    // No row is looked up while the library is being scanned; the peer gets the same answer as
    // when all upload places are taken.
    if (globals().LibraryScanning) {
        sendPage(Answer::TotalFull, request, socketIndex);
        return;
    }
    if (!isFileRequest(request)) {
        // The page is an answer of its own: the push that opened the connection ends here.
        if (push) {
            endUpload(socket->mvarListKey, Close::KeepSocket);
            // With the push string gone, the page gets a record of its own instead of being
            // written into the push record that has just ended, and housekeeping stops treating
            // the socket as a push connection.
            socket->mPushString.clear();
        }
        if (WebServerEnabled())
            StartGoodWebPageResponse(request, socketIndex);
        else
            sendPage(Answer::NoWebServer, request, socketIndex);
        return;
    }
    // Such hosts skip the two limits only. A missing file or a duplicate upload is still refused.
    if (!modMain::IsAlwaysAllowed(host)) {
        if (transferringCount() >= MaximumUploadsTotal()) {
            sendPage(Answer::TotalFull, request, socketIndex);
            return;
        }
        if (TestMaxUploadsPerPerson(host, push)) {
            sendPage(Answer::HostFull, request, socketIndex);
            return;
        }
    }
    std::optional<Servable> servable = ValidUploadRequest(request);
    if (!servable) {
        sendPage(Answer::NotFound, request, socketIndex);
        return;
    }
    if (CheckForDuplicate(servable->info.fileName(), host, socketIndex)) {
        sendPage(Answer::Duplicate, request, socketIndex);
        return;
    }
    // The file opened during the check is handed over, so the bytes sent come from the same file
    // whose size was tested.
    StartUpload(std::move(*servable), request, socketIndex);
}

// The index is only a first guess and the name decides. If a request asks for row 7 as "b.txt" but
// row 7 now holds "a.txt", the file is looked up by name, and without a match the next spelling of
// the name is tried. A stale index therefore can't deliver a different file.
std::optional<cUploadManager::Servable>
cUploadManager::ValidUploadRequest(const QByteArray &request)
{
    const std::optional<FileRequest> asked = parseFileRequest(request);
    if (!m_library || !asked)
        return std::nullopt;
    const auto byName = [this](const QString &name) -> std::optional<cFile> {
        const qint32 row = m_library->GetFileIDByName(name);
        return row < 0 ? std::nullopt : m_library->Item(row);
    };
    // The name as peers escape it, else with every escape decoded (our page's links).
    QList<QByteArray> names{DecodeURL(asked->name)};
    const QByteArray fullyDecoded = decodeAllEscapes(asked->name);
    // The second spelling is added only when it differs, which saves looking up the same name
    // twice.
    if (fullyDecoded != names.first())
        names.append(fullyDecoded);
    for (const QByteArray &encoded : names) {
        const QString name = textOf(encoded);
        std::optional<cFile> file;
        if (m_library->CheckItemNumber(asked->index))
            file = m_library->Item(asked->index);
        if (!file)
            file = byName(name);
        if (file && file->fileName().toLower() != name.toLower())
            file = byName(name);
        if (file)
            return openRow(*file);
    }
    return std::nullopt;
}

// Serves both shared files and the web page in row 0. The path of that page is passed along with
// the shared folders, and a file that can't be opened gives no result, which callers answer as not
// found.
std::optional<cUploadManager::Servable> cUploadManager::openRow(const cFile &file)
{
    if (!m_library || !file.fileAvailable())
        return std::nullopt;
    const std::optional<cFile> page = m_library->Item(0);
    const QString pagePath = page ? page->filePath() + page->fileName() : QString();
    std::unique_ptr<QFile> opened =
        ServedFile::open(file.filePath() + file.fileName(),
                         ServedFile::canonicalFolders(globals().SharedDirectories), pagePath);
    if (!opened)
        return std::nullopt;
    // The size comes from the opened file, not from the library row, so that the length announced
    // in the head belongs to the file that is read.
    const qint64 size = opened->size();
    // Empty files are refused, and so is a size of exactly 2147483647. The largest one served has
    // 2147483646 bytes, so even the position just past its last byte still fits in 32 bits.
    if (size <= 0 || size >= LargestServedSize)
        return std::nullopt;
    return Servable{file, std::move(opened), size};
}

bool cUploadManager::isBlockedBrowser(const QByteArray &request) const
{
    // Only browsers are tested; other clients pass whatever their headers say. A browser that
    // sends no referer is blocked, because names() then answers false for each address.
    if (!isBrowser(GetClientVersion(request).toLower()))
        return false;
    // Searching for an empty text finds it in every value but an empty one.
    const QString referer = textOf(headerValue(request, "referer:"));
    const auto names = [&referer](const QString &text) {
        return !referer.isEmpty() && referer.contains(text, Qt::CaseInsensitive);
    };
    const QString localIP = m_pool.listenerIP();
    return !(names(QStringLiteral("127.0.0.1")) || names(localIP) || names(globals().ForcedIP));
}

// Takes over the open file: a refusal closes it on return, otherwise it moves into the record and
// stays open until endUpload. Socket and control must exist, as HandleUploadRequest has checked.
void cUploadManager::StartUpload(Servable servable, const QByteArray &request, int socketIndex)
{
    setLight(1, 2);
    if (isBlockedBrowser(request)) {
        sendPage(Answer::BrowserBlocked, request, socketIndex);
        return;
    }
    const UploadRange asked = GetUploadRange(request, servable.size);
    if (asked.kind == UploadRange::Kind::Unsatisfiable) {
        sendPage(Answer::RangeNotSatisfiable, UploadPages::rangeRefusal(servable.size), request,
                 socketIndex);
        return;
    }
    const bool span = asked.kind == UploadRange::Kind::Span;
    cSocket *socket = m_pool.Sockets(socketIndex);
    const QString client = GetClientVersion(request);
    const QString fileName = servable.info.fileName();
    const QString accepted = QStringLiteral("Request received:\r\n") + requestText(request) +
                             QStringLiteral("Request Accepted");
    socket->mvarStartTime = GetTickCount();
    // On a push connection the record made by PushReceived is carried on, so one transfer shows as
    // one row. If it has been cleared meanwhile, record() gives null and a new one is made.
    cUpload *upload = socket->mPushString.isEmpty() ? nullptr : record(socket->mvarListKey);
    if (upload) {
        upload->AddInfoLine(accepted);
        setState(*upload, cUpload::Accepted);
        upload->upVersion = client;
        // PushReceived could only fill in the size from the library; from here on the size of the
        // opened file counts.
        upload->upTotalSize = servable.size;
        upload->upStartPos = asked.first;
        upload->upCurrentPosition = asked.first;
    } else {
        socket->mvarListKey = fileName + QString::number(socket->mvarStartTime);
        upload = AddNewUploadToList(fileName, accepted, socketIndex,
                                    m_pool.Sock(socketIndex)->remoteHostIp(), cUpload::Accepted,
                                    servable.size, client, asked.first);
    }
    // Positions are inclusive. For bytes 101 to 200 of a 1000-byte file the current position
    // starts at 101 and the last is 200, and pump is done when the current position reaches 201.
    upload->lastPosition = asked.last;
    upload->upRequest = modGlobalThings::GetFirstLine(request);
    // An open request from byte 1 is the whole file and gets 200; one from byte 2 or later, or any
    // span, gets 206. endUpload recognises a file transfer by these two codes.
    upload->upResponseCode = span || asked.first >= 2 ? 206 : 200;
    // The file goes into the record before the head is sent, since pump reads from it as soon as
    // the head is out.
    upload->setFile(std::move(servable.file));
    sendHead(*upload,
             span ? UploadPages::rangeHead(fileName, asked.first, asked.last, servable.size)
                  : UploadPages::replyHead(fileName, asked.first, servable.size),
             socketIndex);
    // The key is read back from the record because AddNewUploadToList may have added a suffix.
    // UpdateListview refreshes the uploads listed here, and endUpload takes them out.
    m_uploadSocks.add(upload->key());
}

// Sends the page whole from byte 1 and doesn't look at a range in the request. It always makes a
// new record, so any push on this socket must have been ended beforehand, as HandleUploadRequest
// does.
void cUploadManager::StartGoodWebPageResponse(const QByteArray &request, int socketIndex)
{
    setLight(1, 2);
    const std::optional<cFile> page = m_library ? m_library->Item(0) : std::nullopt;
    std::optional<Servable> servable = page ? openRow(*page) : std::nullopt;
    if (!servable) {
        sendPage(Answer::NotFound, request, socketIndex);
        return;
    }
    cStat::instance().ServedWebpage();
    cSocket *socket = m_pool.Sockets(socketIndex);
    const QString fileName = servable->info.fileName();
    socket->mvarStartTime = GetTickCount();
    socket->mvarListKey = fileName + QString::number(socket->mvarStartTime);
    cUpload *upload =
        AddNewUploadToList(fileName,
                           QStringLiteral("Request received:\r\n") + requestText(request) +
                               QStringLiteral("Request Accepted"),
                           socketIndex, m_pool.Sock(socketIndex)->remoteHostIp(), cUpload::Accepted,
                           servable->size, GetClientVersion(request), 1);
    upload->upRequest = modGlobalThings::GetFirstLine(request);
    upload->upResponseCode = 200;
    upload->setFile(std::move(servable->file));
    sendHead(*upload, UploadPages::replyHead(fileName, 1, servable->size), socketIndex);
    m_uploadSocks.add(upload->key());
}

void cUploadManager::sendHead(cUpload &upload, const QByteArray &head, int socketIndex)
{
    cSocket *socket = m_pool.Sockets(socketIndex);
    // Marks the socket as busy before anything is handed to it, so that pump doesn't send file
    // bytes until the head has gone.
    socket->SendingData = true;
    m_pool.Sock(socketIndex)->sendData(head);
    cStat::instance().SentUploadBytes(head.size());
    upload.AddInfoLine(QStringLiteral("Response sent:\r\n") + QString::fromLatin1(head));
    upload.lastProgress = GetTickCount();
    // pump sends nothing while the state is Accepted. Moving to Sending is what lets the file
    // follow the head.
    setState(upload, cUpload::Sending);
}

QString cUploadManager::uniqueRefusalKey() const
{
    return QStringLiteral("CLOSEMEWHENDONE") +
           QString::number(QRandomGenerator::global()->generateDouble(), 'g', 7);
}

// For answers whose page depends on nothing but the answer. The range refusal needs the file size
// in its page, so it calls the other overload directly.
void cUploadManager::sendPage(Answer answer, const QByteArray &request, int socketIndex)
{
    sendPage(answer, UploadPages::page(answer), request, socketIndex);
}

void cUploadManager::sendPage(Answer answer, const QByteArray &page, const QByteArray &request,
                              int socketIndex)
{
    cSocket *socket = m_pool.Sockets(socketIndex);
    SocketControl *control = m_pool.Sock(socketIndex);
    const UploadPages::AnswerInfo info = UploadPages::info(answer);
    setLight(3, 2);
    cStat &stat = cStat::instance();
    // A bad range counts as not found, whatever its response code; of the remaining answers only
    // those with code 503 count as full.
    if (answer == Answer::NotFound || answer == Answer::RangeNotSatisfiable)
        stat.UploadNotFound();
    else if (info.responseCode == 503)
        stat.UploadFull();
    socket->SendingData = true;
    control->sendData(page);
    stat.SentUploadBytes(page.size());

    const QString received = QStringLiteral("Request received:\r\n") + requestText(request);
    const QString pageText = QString::fromLatin1(page);
    QString infoText;
    switch (answer) {
    case Answer::NoWebServer:
        infoText = QStringLiteral("Request for webpage, server not enabled");
        break;
    case Answer::NotFound:
        infoText = received +
                   QStringLiteral("Could not find file, request denied\r\nResponse Sent:") +
                   pageText;
        break;
    case Answer::BrowserBlocked:
        infoText = received + QStringLiteral("Browser blocked, request denied\r\nResponse Sent:") +
                   pageText;
        break;
    default:
        infoText = received + QStringLiteral("Response:\r\n") + pageText +
                   QLatin1String(info.message) + QStringLiteral(", request denied");
        break;
    }
    const QString client = GetClientVersion(request);
    cUpload *upload = socket->mPushString.isEmpty() ? nullptr : record(socket->mvarListKey);
    if (upload) {
        upload->AddInfoLine(infoText);
        // The record takes the refusal's own state, not Sending, and that is why the next pump
        // ends the upload instead of looking for a file.
        setState(*upload, info.state);
        upload->upVersion = client;
        // endUpload logs this position as the number of bytes sent, so a page of 300 bytes is
        // logged as 300. A new record gets the same value through AddNewUploadToList.
        upload->upCurrentPosition = page.size();
    } else {
        // A page request carries no file name to show, so a fixed text stands in the list.
        const QString fileName = answer == Answer::NoWebServer
                                     ? QStringLiteral("Webpage Request")
                                     : textOf(DecodeURL(GetRequestFileName(request)));
        socket->mvarListKey = uniqueRefusalKey();
        upload = AddNewUploadToList(fileName, infoText, socketIndex, control->remoteHostIp(),
                                    info.state, page.size(), client, page.size());
    }
    upload->upRequest = modGlobalThings::GetFirstLine(request);
    upload->upResponseCode = qint16(info.responseCode);
    upload->lastProgress = GetTickCount();
}

// --- Send pump -----------------------------------------------------------------------

void cUploadManager::SendProgress(const QString &listKey)
{
    // Each sign that the peer takes data moves the time from which housekeeping measures a stall.
    if (cUpload *upload = record(listKey))
        upload->lastProgress = GetTickCount();
}

void cUploadManager::SendComplete(const QString &listKey)
{
    pump(listKey);
}

// Sends at most one run and returns; the next run starts when SendComplete calls again. It has no
// effect while SendingData is still set, so that flag must be off before SendComplete is called.
void cUploadManager::pump(const QString &key)
{
    cUpload *upload = record(key);
    if (!upload || !upload->upActiveCSocket)
        return;
    cSocket *socket = m_pool.Sockets(upload->upSocketNumber);
    SocketControl *control = m_pool.Sock(upload->upSocketNumber);
    // The slot may have passed to another connection since this record used it. Without the key
    // comparison, file bytes could go to the wrong peer.
    if (!socket || fold(socket->mvarListKey) != fold(key) || socket->SendingData)
        return;
    // A push waits for its request: nothing to pump yet.
    if (upload->upStatus == cUpload::PushConnecting || upload->upStatus == cUpload::Accepted)
        return;
    // A page or refusal has gone, or the whole range has: the upload ends.
    if (upload->upStatus != cUpload::Sending || upload->upCurrentPosition > upload->lastPosition) {
        endUpload(key, Close::Graceful);
        return;
    }
    cStat &stat = cStat::instance();
    const qint64 remaining = upload->lastPosition - upload->upCurrentPosition + 1;
    qint64 granted = 0;
    // The budget is taken unit by unit, each one counted before the next is asked for, so other
    // uploads see what this one has used. With two and a half units left it takes one, one and a
    // half. The run may go past MaximumRun by less than one unit.
    while (granted < remaining && granted < MaximumRun &&
           stat.CanIUploadNow(MaximumUploadSpeed())) {
        const qint64 unit = qMin(UploadBudget::Unit, remaining - granted);
        stat.SentUploadBytes(unit);
        granted += unit;
    }
    // Nothing was granted, so the upload joins the queue. SendingData stays off, and housekeeping
    // therefore doesn't mistake the wait for a stalled peer.
    if (granted == 0) {
        waitForGate(key);
        return;
    }
    // Position 1 is offset 0 in the file, hence the seek to one less than the current position.
    QFile *file = upload->file();
    const QByteArray chunk =
        file && file->seek(upload->upCurrentPosition - 1) ? file->read(granted) : QByteArray();
    // The head has promised a length that can no longer be met, for instance when the file has
    // shrunk, so the connection is cut instead of being closed as if all had arrived.
    if (chunk.size() != granted) {
        upload->AddInfoLine(QStringLiteral("The file could not be read"));
        endUpload(key, Close::Abort);
        return;
    }
    socket->SendingData = true;
    if (!control->sendData(chunk)) {
        endUpload(key, Close::Abort);
        return;
    }
    // Moves on only after the socket has accepted the run, so the position always names the next
    // byte to send.
    upload->upCurrentPosition += granted;
    upload->upPercentDone =
        float(double(upload->upCurrentPosition) / double(upload->upTotalSize) * 100.0);
    upload->lastProgress = GetTickCount();
}

void cUploadManager::waitForGate(const QString &key)
{
    // A key stands in the queue once, so one upload can't take several turns in a round.
    if (!m_gateWaiters.contains(key))
        m_gateWaiters.append(key);
    if (m_gateTimer->isActive())
        return;
    const qint64 wait = cStat::instance().msUntilUploadUnit(MaximumUploadSpeed());
    // A negative wait means that no opening time is known, so the gate is polled. Other waits are
    // held between 1 ms and a minute: 0 becomes 1, which keeps the timer from firing without
    // pause, and 90000 becomes 60000.
    m_gateTimer->start(wait < 0 ? ClosedGatePollMs : int(qBound(qint64(1), wait, qint64(60000))));
}

void cUploadManager::serveGateWaiters()
{
    // In turn: one refused again goes to the back.
    const qsizetype waiting = m_gateWaiters.size();
    // The count is fixed beforehand because pump may put a key back at the end, and such a key
    // should wait for the next round. The test for an empty queue is still needed, as ending an
    // upload also removes keys.
    for (qsizetype i = 0; i < waiting && !m_gateWaiters.isEmpty(); ++i) {
        // Tested before a key is taken out, so that the first in line keeps its place when the
        // gate is shut.
        if (!cStat::instance().CanIUploadNow(MaximumUploadSpeed()))
            break;
        pump(m_gateWaiters.takeFirst());
    }
    // This key is already queued, so the call only arms the timer, or does nothing if a pump in
    // the loop has armed it.
    if (!m_gateWaiters.isEmpty())
        waitForGate(m_gateWaiters.first());
}

// --- Push ----------------------------------------------------------------------------

void cUploadManager::PushReceived(qint32 fileIndex, const QString &address, quint16 port,
                                  const QByteArray &serventID)
{
    if (!m_library || !m_library->CheckItemNumber(fileIndex))
        return;
    const std::optional<cFile> file = m_library->Item(fileIndex);
    if (!file || cSpamTester::BlackListed(address))
        return;
    const QString name = file->fileName();
    // The name goes into the GIV line as it stands: no line breaks smuggled in.
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) ||
        name.contains(QChar(0)))
        return;
    // No socket has been chosen yet, so -1 makes any current upload of this file to the address
    // count.
    if (CheckForDuplicate(name, address, -1))
        return;
    int pushing = 0;
    for (const cUpload *upload : m_uploads) {
        if (upload->upActiveCSocket &&
            (upload->upStatus == cUpload::PushConnecting || upload->upStatus == cUpload::Accepted))
            ++pushing;
    }
    // Pushes still waiting for a connection or a request are held to the total limit as well, so a
    // flood of them can't use up the sockets. With a limit of 0 no push is taken.
    if (pushing >= MaximumUploadsTotal())
        return;
    const int index = m_pool.GetNewSocket();
    if (index < 0)
        return;
    cSocket *socket = m_pool.Sockets(index);
    socket->setSocketType(cSocket::KindUpload);
    socket->mvarStartTime = GetTickCount();
    socket->mvarListKey = name + QString::number(socket->mvarStartTime);
    // For row 12 the line reads "GIV 12:", the servent ID in hex, a slash and the file name, ended
    // by two line feeds. A string that isn't empty also marks the socket as a push connection for
    // the later steps.
    socket->mPushString = "GIV " + QByteArray::number(fileIndex) + ':' +
                          modMain::GuidStringToHex(serventID).toLatin1() + '/' + name.toUtf8() +
                          "\n\n";
    // The record and the push string must be in place before connecting, because SendGivCommand
    // finds both through the key once the connection is up.
    AddNewUploadToList(name, QStringLiteral("Push received and connection opened"), index, address,
                       cUpload::PushConnecting, qint64(file->fileSize()), QString(), 1);
    m_pool.connectSocket(index, address, port);
}

// Runs when the push connection is made. The push string is kept after sending, because
// HandleUploadRequest and housekeeping still tell a push connection by it.
void cUploadManager::SendGivCommand(const QString &listKey)
{
    cUpload *upload = record(listKey);
    if (!upload)
        return;
    const cSocket *socket = m_pool.Sockets(upload->upSocketNumber);
    SocketControl *control = m_pool.Sock(upload->upSocketNumber);
    if (!socket || !control)
        return;
    control->sendData(socket->mPushString);
    cStat::instance().SentUploadBytes(socket->mPushString.size());
    // Accepted here means waiting for the peer's request. The time allowed for it runs from the
    // lastProgress set below.
    setState(*upload, cUpload::Accepted);
    upload->AddInfoLine(QStringLiteral("Connected, sent GIV request:\r\n") +
                        textOf(socket->mPushString));
    upload->lastProgress = GetTickCount();
}

// --- Ending --------------------------------------------------------------------------

void cUploadManager::KillAnUpload(const QString &listKey)
{
    endUpload(listKey, Close::Abort);
}

void cUploadManager::KillBadUpload(int socketIndex)
{
    // Frees only the slot and touches no record, unlike KillAnUpload, which ends the record as
    // well.
    m_pool.releaseSlot(socketIndex);
}

// Ends an upload in one of three ways: a file transfer becomes Complete or Incomplete, a push
// without a request becomes EndedBeforeTransfer, and a refusal is only logged. What happens to the
// socket depends on the close argument. A record without an active socket is left as it is.
void cUploadManager::endUpload(const QString &key, Close close)
{
    cUpload *upload = record(key);
    if (!upload || !upload->upActiveCSocket)
        return;
    const int socketNumber = upload->upSocketNumber;
    // Otherwise a later round at the gate would spend a turn on an upload that has ended.
    m_gateWaiters.removeAll(key);
    upload->closeFile();
    const quint32 now = GetTickCount();
    const bool transfer = (upload->upResponseCode == 200 || upload->upResponseCode == 206) &&
                          !cUpload::isRefusal(upload->upStatus);
    if (transfer) {
        m_uploadSocks.remove(upload->key());
        // The position names the next byte, so the difference is the count sent. Bytes 101 to 200
        // end at 201 and log 100; a transfer stopped at 150 logs 49 and becomes Incomplete.
        LogUploadAction(*upload, upload->upCurrentPosition - upload->upStartPos);
        // Complete only when every byte asked for went.
        if (upload->upTotalSize > 0 && upload->upCurrentPosition > upload->lastPosition) {
            setLight(2, 2);
            setState(*upload, cUpload::Complete);
            if (upload->upFilename.toLower() != WebPageName) {
                cStat::instance().DidUpload();
                const float rate = modGlobalThings::CalcRate(
                    double(upload->upCurrentPosition - upload->upStartPos), 0, now, upload->upTime);
                // The best speed is held as eight times the rounded rate, and divided by 8 again
                // for display. A rate of 1249 gives 9992 and may set a record; 1250 gives 10000
                // and is left out.
                const double speed = std::nearbyint(double(rate)) * 8;
                Globals &g = globals();
                if (speed < 10000 && speed > g.BestUploadSpeed) {
                    g.BestUploadSpeed = qint32(speed);
                    emit reportedSpeedChanged(modGlobalThings::FormatSpeed(float(speed / 8)));
                }
            }
        } else {
            setLight(4, 2);
            setState(*upload, cUpload::Incomplete);
        }
    } else if (upload->upStatus == cUpload::PushConnecting ||
               upload->upStatus == cUpload::Accepted) {
        setState(*upload, cUpload::EndedBeforeTransfer);
        upload->upActiveCSocket = false;
        // Starts the countdown by which UpdateListview clears the row after a few refreshes.
        upload->upRemove = 1;
    } else {
        // A refusal or page: its bytes were counted as they went. No file went, so it has no
        // speed; a page of a few hundred bytes sent within a tick would make one up.
        const qint32 elapsed = tickDiff(now, upload->upTime);
        upload->AveSpeed = 0;
        // Rounded to whole seconds: 1400 ms shows as 1 and 1600 ms as 2.
        upload->upTimeToShow = qint32(std::nearbyint(elapsed / 1000.0));
        LogUploadAction(*upload, upload->upCurrentPosition);
        upload->upActiveCSocket = false;
        upload->upRemove = 1;
    }
    // While the list is shown the refresh's countdown clears it.
    if (AutoClearComplete() && !isShown()) {
        // From here on only the key and the saved socket number are used, as the record is no
        // longer in the list.
        dropRecord(upload);
        rebuildOrder(true);
    }
    // The connection lives on and is about to carry the web page, so its slot must not be
    // released.
    if (close == Close::KeepSocket)
        return;
    const cSocket *socket = m_pool.Sockets(socketNumber);
    // If the slot already serves another upload, its key differs and that connection is left
    // alone.
    if (!socket || fold(socket->mvarListKey) != fold(key))
        return;
    // Used when everything has been handed to the socket, so the last bytes can still go out. An
    // abort skips this and releases the slot directly.
    if (close == Close::Graceful)
        m_pool.Sock(socketNumber)->closeGracefully();
    m_pool.releaseSlot(socketNumber);
}

void cUploadManager::LogUploadAction(const cUpload &upload, qint64 transferSize)
{
    const Globals &g = globals();
    if (!g.LogUploads)
        return;
    // A resolved name is logged only if it has the form of a host name; the IP stands in for
    // anything else.
    const QString host = isValidHostName(upload.upHostAddress) ? upload.upHostAddress : upload.upIP;
    const QByteArray line =
        UploadLog::line(host, upload.upRequest, upload.upResponseCode, transferSize,
                        upload.upVersion, QDateTime::currentDateTime());
    // Listeners hear of a line only when it was really written to the log.
    if (UploadLog::append(m_uploadLog, g.ProgramFolder, line))
        emit logLineWritten(line);
}

// --- Time-outs -----------------------------------------------------------------------

void cUploadManager::housekeeping()
{
    const quint32 now = GetTickCount();
    // Works on a copy because endUpload may drop records from m_uploads during the loop. The
    // dropped ones stay valid until control returns to the event loop.
    const QList<cUpload *> uploads = m_uploads;
    for (cUpload *upload : uploads) {
        if (!upload->upActiveCSocket)
            continue;
        const cSocket *socket = m_pool.Sockets(upload->upSocketNumber);
        const bool pushConnection = socket && !socket->mPushString.isEmpty();
        const qint32 sinceProgress = tickDiff(now, upload->lastProgress);
        QString why;
        // Connecting is timed from the start of the record, the other two waits from the last
        // progress. An upload that waits at the gate has SendingData off and fits none of the
        // three cases, so a slow speed limit alone doesn't end it.
        if (upload->upStatus == cUpload::PushConnecting &&
            tickDiff(now, upload->upTime) > TimeScale::timeoutMs(PushConnectTimeout))
            why = QStringLiteral("The push connection could not be made");
        else if (upload->upStatus == cUpload::Accepted && pushConnection &&
                 sinceProgress > TimeScale::timeoutMs(PushRequestTimeout))
            why = QStringLiteral("No request came on the push connection");
        else if (socket && socket->SendingData &&
                 sinceProgress > TimeScale::timeoutMs(SendStallTimeout))
            why = QStringLiteral("The other side took nothing for too long");
        if (why.isEmpty())
            continue;
        upload->AddInfoLine(why);
        endUpload(upload->key(), Close::Abort);
    }
}

// --- The uploads list ----------------------------------------------------------------

bool cUploadManager::isShown() const
{
    return m_list && m_list->isShown();
}

void cUploadManager::DoSorting(int column, int direction, int on)
{
    m_order.DoSorting(column, direction, on);
}

// m_order turns rows into positions in m_uploads, and these shift when a record is dropped.
// Skipping the rebuild would make rows point at the wrong uploads. The resort brings back the
// user's column and direction.
void cUploadManager::rebuildOrder(bool resort)
{
    m_order.rebuild(count());
    if (resort && m_order.sortOn())
        m_order.DoSorting(m_order.sortColumn(), m_order.sortDirection(), 1);
}

// Saves the selection in the records, so that it follows the uploads when rows move. Call it
// before records are dropped or the order changes, and SetSelected afterwards.
void cUploadManager::GetSelected()
{
    // A list that is not shown has no selection to read: the records keep theirs.
    if (!isShown())
        return;
    const int rows = m_list->GetItemCount();
    for (int r = 0; r < rows; ++r) {
        if (cUpload *upload = Item(SortVal(r)))
            upload->upSelected = 0;
    }
    for (int r : m_list->GetSelectedRows()) {
        if (cUpload *upload = Item(SortVal(r)))
            upload->upSelected = ListControl::StateSelected;
    }
    // Added to the value just set, which works only because all rows were reset to 0 above. A row
    // that has the focus without being selected ends up with the focus state alone.
    if (cUpload *upload = Item(SortVal(m_list->GetFocusedRow())))
        upload->upSelected += ListControl::StateFocused;
}

void cUploadManager::SetSelected()
{
    if (!isShown())
        return;
    // Clears the state of all rows first; otherwise rows that now show other uploads would keep
    // the old highlight.
    m_list->SetRowState(-1, 0);
    for (int r = 0; r < m_order.count(); ++r) {
        const cUpload *upload = Item(SortVal(r));
        if (!upload || upload->upSelected <= 0)
            continue;
        if (upload->upSelected & ListControl::StateFocused)
            m_list->EnsureVisible(r);
        m_list->SetRowState(r, upload->upSelected);
    }
}

void cUploadManager::InitListView()
{
    if (!m_list)
        return;
    lvManager.ShowTheListview(*m_list);
    // The count has to be set before the selection is restored, so that the rows to be marked
    // exist.
    m_list->SetItemCount(count());
    SetSelected();
}

void cUploadManager::SaveListView()
{
    if (!m_list)
        return;
    lvManager.SaveSettings(*m_list);
    GetSelected();
}

// Called once per refresh, and each call is one step of the clearing countdown. With automatic
// clearing off, nothing is dropped and only the transfers in m_uploadSocks get new display values.
void cUploadManager::UpdateListview()
{
    if (AutoClearComplete()) {
        GetSelected();
        bool removed = false;
        // Runs from the end so that dropping a record doesn't shift those still to be visited.
        for (qsizetype i = m_uploads.size() - 1; i >= 0; --i) {
            cUpload *upload = m_uploads.at(i);
            const qint32 state = upload->upStatus;
            if (state == cUpload::Sending) {
                upload->UpdateDisplayValues();
            } else if (cUpload::isRefusal(state)) {
                // A refusal still being sent has 0 and waits for its end.
                if (upload->upRemove > 3) {
                    dropRecord(upload);
                    removed = true;
                } else if (upload->upRemove > 0) {
                    // A refusal that ended with 1 goes to 2, 3 and 4 in three refreshes and is
                    // dropped in the fourth, which leaves the user time to read it.
                    ++upload->upRemove;
                }
            } else if (state != cUpload::PushConnecting && state != cUpload::Accepted) {
                // Ended uploads go one step sooner than refusals. Those waiting for a push or a
                // request are excluded above and don't count down.
                if (upload->upRemove > 2) {
                    dropRecord(upload);
                    removed = true;
                } else {
                    ++upload->upRemove;
                }
            }
        }
        if (removed) {
            rebuildOrder(true);
            SetSelected();
        }
    } else {
        for (const QString &key : m_uploadSocks.items()) {
            if (cUpload *upload = record(key))
                upload->UpdateDisplayValues();
        }
    }
    if (m_list)
        m_list->UpdateItemCount(count());
}

// --- Commands on the selected uploads ------------------------------------------------

const QList<cUploadManager::Command> &cUploadManager::menuCommands()
{
    static const QList<Command> commands = {
        {QStringLiteral("&Abort Selected"), &cUploadManager::AbortSelectedUploads},
        {QStringLiteral("&Clear Selected"), &cUploadManager::RemoveSelectedUploads},
        {QStringLiteral("Clear &Inactive"), &cUploadManager::ClearCompletedUploads},
        {QStringLiteral("&Block Selected IPs"), &cUploadManager::IgnoreSelected},
        {QStringLiteral("&Open Selected Files"), &cUploadManager::OpenSelected},
        {QStringLiteral("Connection &Info"), &cUploadManager::GetSelectedUploadInfo},
        {QStringLiteral("View Selected &Website"), &cUploadManager::ViewWebsite},
    };
    return commands;
}

// Gives an empty list while the uploads list is hidden, so the commands built on it then do
// nothing. The pointers are good for the current command only, since records may be cleared later.
QList<cUpload *> cUploadManager::selectedRecords() const
{
    QList<cUpload *> records;
    if (!isShown())
        return records;
    for (int r : m_list->GetSelectedRows()) {
        if (cUpload *upload = Item(SortVal(r)))
            records.append(upload);
    }
    return records;
}

void cUploadManager::AbortSelectedUploads()
{
    for (cUpload *upload : selectedRecords()) {
        const qint32 state = upload->upStatus;
        if (state != cUpload::Sending && state != cUpload::PushConnecting &&
            state != cUpload::Accepted)
            continue;
        // An earlier abort may have cleared records and moved the positions.
        const qsizetype position = m_uploads.indexOf(upload);
        if (position >= 0)
            AbortUpload(int(position) + 1);
    }
}

void cUploadManager::AbortUpload(int SomeID)
{
    cUpload *upload = Item(SomeID);
    if (!upload)
        return;
    // Written before the abort, because the record may be dropped while it ends.
    upload->AddInfoLine(QStringLiteral("You aborted the upload"));
    KillAnUpload(upload->key());
}

void cUploadManager::RemoveSelectedUploads()
{
    // Above anything the automatic clearing counts to.
    constexpr qint16 Marked = 10;
    // Running uploads in the selection are skipped; they have to be aborted first. The rest are
    // marked and then swept from the end, since dropping them while walking the selection would
    // shift the positions behind the rows.
    const QList<cUpload *> chosen = selectedRecords();
    GetSelected();
    bool marked = false;
    for (cUpload *upload : chosen) {
        if (!upload->upActiveCSocket) {
            upload->upRemove = Marked;
            marked = true;
        }
    }
    if (!marked)
        return;
    for (qsizetype i = m_uploads.size() - 1; i >= 0; --i) {
        if (m_uploads.at(i)->upRemove >= Marked)
            dropRecord(m_uploads.at(i));
    }
    rebuildAfterClearing();
}

// Clears the records without an active socket, failed and refused ones included, whether selected
// or not.
void cUploadManager::ClearCompletedUploads()
{
    GetSelected();
    bool removed = false;
    for (qsizetype i = m_uploads.size() - 1; i >= 0; --i) {
        if (!m_uploads.at(i)->upActiveCSocket) {
            dropRecord(m_uploads.at(i));
            removed = true;
        }
    }
    if (removed)
        rebuildAfterClearing();
}

void cUploadManager::rebuildAfterClearing()
{
    const bool shown = isShown();
    // A hidden list gets the new order without sorting and without drawing; only a shown one has
    // its selection restored and its count updated.
    rebuildOrder(shown);
    if (!shown)
        return;
    if (m_uploads.isEmpty()) {
        m_list->ClearList();
        return;
    }
    SetSelected();
    m_list->UpdateItemCount(count());
}

// Blocks by upIP because upHostAddress may hold a resolved name. Uploads already running to the
// address are not ended.
void cUploadManager::IgnoreSelected()
{
    // BlockedIPList holds each address once; the listener refuses what it holds.
    for (const cUpload *upload : selectedRecords())
        globals().BlockedIPList.add(upload->upIP);
}

void cUploadManager::OpenSelected()
{
    if (!m_library)
        return;
    const std::optional<cFile> page = m_library->Item(0);
    const QString pagePath = page ? page->filePath() + page->fileName() : QString();
    for (const cUpload *upload : selectedRecords()) {
        // The record holds no library row, so the file is found by its name in the library as it
        // stands now.
        const qint32 row = m_library->GetFileIDByName(upload->upFilename);
        const std::optional<cFile> file = row < 0 ? std::nullopt : m_library->Item(row);
        if (!file)
            return;
        SharedFileActions::open(file->filePath() + file->fileName(), pagePath);
    }
}

void cUploadManager::GetSelectedUploadInfo()
{
    const QList<cUpload *> chosen = selectedRecords();
    if (!chosen.isEmpty())
        emit showTransferHistory(chosen.first()->upInfo);
}

void cUploadManager::ViewWebsite()
{
    // Always the default port, whatever the peer listens on.
    constexpr int WebsitePort = 6346;
    const QList<cUpload *> chosen = selectedRecords();
    if (chosen.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(chosen.first()->upIP);
    url.setPort(WebsitePort);
    UrlOpener::open(url);
}
