/*
 * Keeps each TCP stream in a numbered slot from connecting or accepting to its close. GetNewSocket
 * hands out a slot, and the control's signals then come in by slot index. Received data goes to
 * the slot's record, while other events are routed by the record's kind: messaging to the
 * connections, transfers to the upload or download manager. releaseSlot ends a stream by swapping
 * in a fresh record, so code that has called a manager compares record pointers to see whether the
 * slot still holds its stream. A timer pass closes links that time out, stall or fall silent.
 */
#include "frmsockets.h"

#include "connectionreceiver.h"
#include "csocket.h"
#include "cspamtester.h"
#include "cstat.h"
#include "ctimer.h"
#include "downloadreceiver.h"
#include "globals.h"
#include "messagebuilders.h"
#include "moddns.h"
#include "modmain.h"
#include "tickcount.h"
#include "timescale.h"
#include "uploadreceiver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

frmSockets::frmSockets(ConnectionReceiver &connections, QObject *parent)
    : QObject(parent), m_connections(connections), m_listener(new QTcpServer(this)),
      m_timer(new cTimer(this)), m_dns(new modDNS(*this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &frmSockets::onConnectionRequest);
    connect(m_timer, &cTimer::Tick, this, &frmSockets::housekeeping);
    m_timer->setInterval(HousekeepingInterval);
    m_timer->setEnabled(true);
}

frmSockets::~frmSockets() = default;

// Controls already in the pool get the address here and later ones in growPool. An open listener
// keeps its old address until it is opened again, because only openListener reads the new one.
void frmSockets::setBindAddress(const QHostAddress &address)
{
    m_bindAddress = address;
    for (SocketControl *control : m_controls)
        control->setLocalAddress(address);
}

cSocket *frmSockets::Sockets(int index) const
{
    return index >= 0 && index < int(m_records.size()) ? m_records[index] : nullptr;
}

SocketControl *frmSockets::Sock(int index) const
{
    return index >= 0 && index < int(m_controls.size()) ? m_controls[index] : nullptr;
}

// The record's list key must be set before this call and stay the same afterwards, since
// releaseSlot finds the entry to remove by that key.
void frmSockets::AddConnectedSocket(int index)
{
    cSocket *socket = Sockets(index);
    if (!socket)
        return;
    m_connectedSockets.Add(socket->mvarListKey, index);
}

QList<int> frmSockets::broadcastTargets() const
{
    QList<int> targets;
    for (int index : m_connectedSockets.indexes()) {
        const cSocket *socket = Sockets(index);
        // Kinds are compared by order: those below KindUpload are the messaging ones, here and in
        // the other tests of this form.
        if (socket && socket->mvarNegotiated && socket->mvarSocketType < cSocket::KindUpload)
            targets.append(index);
    }
    return targets;
}

// The control, the read flag and the record are appended together, so one index fits all three
// vectors. The handlers capture the index and not the record, because the control stays with the
// slot while its record is replaced after each stream.
void frmSockets::growPool()
{
    const int index = int(m_controls.size());
    auto *control = m_controlFactory ? m_controlFactory(this) : new SocketControl(this);
    control->setLocalAddress(m_bindAddress);
    connect(control, &SocketControl::connected, this, [this, index] { onConnected(index); });
    connect(control, &SocketControl::dataArrival, this, [this, index] { onDataArrival(index); });
    connect(control, &SocketControl::sendProgress, this,
            [this, index](qint64, qint64 remaining) { onSendProgress(index, remaining); });
    connect(control, &SocketControl::sendComplete, this, [this, index] { onSendComplete(index); });
    connect(control, &SocketControl::error, this,
            [this, index](int number, const QString &description) {
                onError(index, number, description);
            });
    connect(control, &SocketControl::closed, this, [this, index] { onClosed(index); });
    m_controls.push_back(control);
    m_readScheduled.push_back(false);
    m_records.push_back(new cSocket(*this));
}

// A slot can be reused only when its record is available and its control is back in state 0. In an
// empty pool the bound is -1, the loop does not run and slot 0 is made; with slots 0 to 2 all in
// use, the new one is 3.
int frmSockets::GetNewSocket()
{
    const int bound = SocketUpperBound();
    int taken = -1;
    for (int i = 0; i <= bound; ++i) {
        if (!m_records[i]->Available)
            continue;
        if (m_controls[i]->state() == 0) {
            taken = i;
            break;
        }
        // A control that has not settled yet is told to close and passed over, so its slot can
        // serve a later call.
        m_controls[i]->close();
    }
    if (taken < 0) {
        // The limit of 32768 slots makes 32767 the highest index, which is also the largest value
        // the qint16 in mvarSockIndex can hold.
        if (bound + 1 >= MaximumSlots)
            return -1;
        growPool();
        taken = bound + 1;
    }
    cSocket *socket = m_records[taken];
    socket->Available = false;
    socket->mvarSockIndex = qint16(taken);
    // Housekeeping measures its time-outs from this moment; for an outgoing messaging stream
    // onConnected starts the clock again.
    socket->mvarStartTime = GetTickCount();
    return taken;
}

void frmSockets::connectSocket(int index, const QString &host, quint16 port)
{
    // Dialled as the host cache and the lists read it: a leading zero is no octal mark.
    if (SocketControl *control = Sock(index))
        control->connectTo(modMain::PlainAddress(host), port);
}

// Returns false only for an index outside the pool. The manager and the signal's listeners are
// told before the slot is released, while the record can still supply the key and kind.
bool frmSockets::KillThisSocket(int SocketIndex, int CodeReason)
{
    cSocket *socket = Sockets(SocketIndex);
    if (!socket)
        return false;
    if (m_controls[SocketIndex]->state() != 0)
        m_controls[SocketIndex]->close();
    if (socket->mvarSocketType < cSocket::KindUpload)
        m_connections.KillaConnection(SocketIndex, CodeReason);
    else if (socket->mvarSocketType == cSocket::KindUpload && m_uploads)
        m_uploads->KillAnUpload(socket->mvarListKey);
    emit socketKilled(SocketIndex, CodeReason);
    socket->ClearBuffer();
    releaseSlot(SocketIndex);
    return true;
}

void frmSockets::releaseSlot(int index)
{
    cSocket *socket = Sockets(index);
    if (!socket)
        return;
    if (m_controls[index]->state() != 0)
        m_controls[index]->close();
    // The key may by now be listed for a different slot, and that entry has to stay, so it is
    // removed only if it points here.
    if (m_connectedSockets.index(socket->mvarListKey) == index)
        m_connectedSockets.Remove(socket->mvarListKey);
    // The tag belongs to the record that is about to go, so its lookup is ended first.
    if (socket->TagForDNS != 0)
        m_dns->abortLookup(socket->TagForDNS);
    socket->ClearBuffer();
    auto *fresh = new cSocket(*this);
    fresh->Available = true;
    m_records[index] = fresh;
    // A handler further up the stack may still be working with the old record.
    socket->deleteLater();
}

// The old listener is closed before the new port is judged, so it is gone even when the text turns
// out to be unusable. " 6346 " gives 6346, "abc" and "0.4" both give 0 and disable listening, and
// "70000" is reported as unavailable.
void frmSockets::Init_Listen_Port(const QString &portText)
{
    bool isNumber = false;
    const double number = portText.trimmed().toDouble(&isNumber);
    const double port = isNumber && std::isfinite(number) ? std::round(number) : 0.0;
    m_listener->close();
    if (port == 0.0) {
        emit portLabelChanged(QStringLiteral("Listening Disabled"), false);
        globals().Port = 0;
        emit networkLightChanged(4, 2);
        modMain::SetMyPort(globals().Port);
        return;
    }
    // The range is checked while the number is still a double. Cast first, 65536 would wrap to 0,
    // and port 0 asks the system to pick one.
    if (port < 1 || port > 65535) {
        listenFailed();
        return;
    }
    openListener(quint16(port));
}

void frmSockets::listenOnFreePort()
{
    m_listener->close();
    openListener(0);
}

void frmSockets::openListener(quint16 port)
{
    const QHostAddress address =
        m_bindAddress.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : m_bindAddress;
    if (!m_listener->listen(address, port)) {
        listenFailed();
        return;
    }
    // Read back from the listener, because after a request for port 0 only the listener knows
    // which port was given.
    globals().Port = m_listener->serverPort();
    emit portLabelChanged(QStringLiteral("Current port: ") + QString::number(globals().Port),
                          false);
    emit networkLightChanged(3, 2);
    modMain::SetMyPort(globals().Port);
}

void frmSockets::listenFailed()
{
    emit portLabelChanged(QStringLiteral("Port unavailable, please try a different one."), true);
    modMain::SetMyPort(0);
    emit portOptionsRequested();
    emit networkLightChanged(4, 2);
}

quint16 frmSockets::listenPort() const
{
    return m_listener->isListening() ? m_listener->serverPort() : 0;
}

QString frmSockets::listenerIP() const
{
    return m_bindAddress.isNull() ? modMain::localIPv4Address() : m_bindAddress.toString();
}

// Takes every connection that is waiting, and a refused one does not stop the loop. Refusal is
// tested before GetNewSocket, so an unwanted stream never occupies a slot; an index of -1 with no
// reason set means the pool was full.
void frmSockets::onConnectionRequest()
{
    while (QTcpSocket *pending = m_listener->nextPendingConnection()) {
        const QString address = SocketControl::dottedAddress(pending->peerAddress());
        QString why;
        const int index = refuseConnection(address, &why) ? -1 : GetNewSocket();
        if (index < 0) {
            pending->abort();
            pending->deleteLater();
            emit connectionRejected(address, why.isEmpty() ? QStringLiteral("pool full") : why);
            continue;
        }
        cSocket *socket = m_records[index];
        socket->mvarSockIndex = qint16(index);
        // The kind is set before the control takes the stream, because the handlers choose what to
        // do by it.
        socket->setSocketType(cSocket::KindIncoming);
        m_controls[index]->accept(pending);
        emit connectionAccepted(index, address);
    }
}

bool frmSockets::handshakeUnderWayFrom(const QString &address, int exceptIndex) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (int(i) != exceptIndex && m_records[i]->awaitingHandshakeReply() &&
            m_controls[i]->remoteHostIp() == address)
            return true;
    }
    return false;
}

// Only handshakes admitted as TypeHelper count as helpers; any other admitted type is counted as
// incoming.
PendingLinks frmSockets::pendingLinks() const
{
    PendingLinks pending;
    for (const cSocket *socket : m_records) {
        if (!socket->awaitingHandshakeReply())
            continue;
        if (socket->admittedType() == ConnectionReceiver::TypeHelper)
            ++pending.helpers;
        else
            ++pending.incoming;
    }
    return pending;
}

// Fills in the reason only when it returns true. The block list and closing mode come first, as
// they need no walk through the pool.
bool frmSockets::refuseConnection(const QString &address, QString *why) const
{
    if (cSpamTester::BlackListed(address)) {
        *why = QStringLiteral("blocked");
        return true;
    }
    if (m_connections.ClosingMode()) {
        *why = QStringLiteral("closing");
        return true;
    }
    // Streams that have not said what they are yet cost a slot each: cap them.
    int unclassified = 0;
    int fromAddress = 0;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const cSocket *socket = m_records[i];
        // Free slots, negotiated links and streams whose kind has changed from incoming no longer
        // count towards the caps.
        if (socket->Available || socket->mvarNegotiated ||
            socket->mvarSocketType != cSocket::KindIncoming)
            continue;
        ++unclassified;
        if (m_controls[i]->remoteHostIp() == address)
            ++fromAddress;
    }
    if (unclassified >= MaximumUnclassified) {
        *why = QStringLiteral("too many new streams");
        return true;
    }
    // The newcomer has no slot yet and is not in the count: with 8 such streams open from its
    // address, the ninth is refused.
    if (fromAddress >= MaximumUnclassifiedPerAddress) {
        *why = QStringLiteral("too many new streams from the address");
        return true;
    }
    return false;
}

// What is sent first depends on why the stream was opened: a messaging link starts its handshake,
// an upload sends its GIV command and a download its request. Accepted streams fall to the default
// and send nothing here.
void frmSockets::onConnected(int index)
{
    cSocket *socket = m_records[index];
    switch (socket->mvarSocketType) {
    case cSocket::KindOutgoing: {
        m_connections.UpdateConnectionStatus(socket->mvarListKey,
                                             ConnectionReceiver::StatusHandshaking);
        const QByteArray connect = globals().ConnectString.toLatin1() + "\n\n";
        m_controls[index]->sendData(connect);
        cStat::instance().SentBytes(connect.size());
        // The handshake time-out counts from here.
        socket->mvarStartTime = GetTickCount();
        if (globals().GetHostnames)
            socket->LookupName(QString());
        break;
    }
    case cSocket::KindUpload:
        if (m_uploads)
            m_uploads->SendGivCommand(socket->mvarListKey);
        break;
    case cSocket::KindDownload:
        if (m_downloads)
            m_downloads->SendDownloadRequest(socket->mvarListKey);
        break;
    default:
        break;
    }
}

// Reads at most ReadBudget bytes per run, so a peer with three budgets waiting is served in three
// turns. The flag is cleared on entry to let this run schedule the next one.
void frmSockets::onDataArrival(int index)
{
    m_readScheduled[index] = false;
    SocketControl *control = m_controls[index];
    const QByteArray data = control->getData(ReadBudget);
    if (!data.isEmpty())
        m_records[index]->NewSocketData(data);
    // The rest waits until every other socket has had its turn.
    if (control->bytesAvailable() > 0 && !m_readScheduled[index]) {
        m_readScheduled[index] = true;
        QTimer::singleShot(0, control, [this, index] { onDataArrival(index); });
    }
}

void frmSockets::onSendProgress(int index, qint64 bytesRemaining)
{
    const cSocket *socket = m_records[index];
    if (socket->mvarSocketType < cSocket::KindUpload)
        updateBandwidthFlag(index, bytesRemaining);
    else if (socket->mvarSocketType == cSocket::KindUpload && m_uploads)
        m_uploads->SendProgress(socket->mvarListKey);
}

void frmSockets::onSendComplete(int index)
{
    cSocket *socket = m_records[index];
    socket->SendingData = false;
    if (socket->mvarSocketType == cSocket::KindUpload && m_uploads)
        m_uploads->SendComplete(socket->mvarListKey);
}

// Tells the connections only when the state changes, not on every write: 10000 unwritten bytes are
// still fine, 10001 raise the flag, and falling back to 10000 clears it.
void frmSockets::updateBandwidthFlag(int index, qint64 unwritten)
{
    cSocket *socket = m_records[index];
    const bool problem = unwritten > BacklogSkip;
    if (socket->bandwidthProblem == problem)
        return;
    socket->bandwidthProblem = problem;
    m_connections.setBWProblem(socket->mvarListKey, problem);
}

// The flush is tried only above the caller's line, which spares a system call for sockets that
// would pass anyway. The count is taken again afterwards, so the result may still be above the
// line.
qint64 frmSockets::unwrittenBytes(int index, qint64 line)
{
    SocketControl *control = Sock(index);
    if (!control)
        return -1;
    if (control->bytesToWrite() > line) {
        // Queued bytes go out once per turn of the event loop: a long batch of messages
        // would pass the line although the peer reads at once. What the system takes now
        // is written.
        control->flush();
    }
    return control->bytesToWrite();
}

// Besides answering, this refreshes the bandwidth flag, so a link that has caught up is cleared by
// the next broadcast that asks.
bool frmSockets::takesBroadcast(int index)
{
    const qint64 unwritten = unwrittenBytes(index, BacklogSkip);
    if (unwritten < 0)
        return false;
    updateBandwidthFlag(index, unwritten);
    return unwritten <= BacklogSkip;
}

bool frmSockets::takesMessage(int index)
{
    const qint64 unwritten = unwrittenBytes(index, BacklogClose);
    return unwritten >= 0 && unwritten <= BacklogClose;
}

// Needs two calls to say yes. With 60000 bytes waiting and 200000 written in total, the first call
// stores 200000 and returns false; the next returns true if the total is still 200000, while a
// total of 201000 becomes the new mark.
bool frmSockets::backlogStalled(int index)
{
    cSocket *socket = m_records[index];
    if (unwrittenBytes(index, BacklogClose) <= BacklogClose) {
        // No count of written bytes is negative, so -1 makes the next backlog start with a fresh
        // first look.
        socket->stalledBacklogMark = -1;
        return false;
    }
    const qint64 written = m_controls[index]->bytesWrittenTotal();
    if (socket->stalledBacklogMark == written)
        return true;
    socket->stalledBacklogMark = written;
    return false;
}

void frmSockets::pingSilentLinks(quint32 now)
{
    for (int index : broadcastTargets()) {
        cSocket *socket = m_records[index];
        // A link that has not sent a message yet is measured from its start time, so it too gets a
        // ping after 15 seconds.
        const quint32 lastSent = socket->lastMessageSent.value_or(socket->mvarStartTime);
        if (tickDiff(now, lastSent) >= TimeScale::ms(SilentLinkPing))
            socket->SendMyPing(modMain::MakeAlivePing());
    }
}

bool frmSockets::deadLink(int index, quint32 now) const
{
    const cSocket *socket = m_records[index];
    // With no ping waiting for an answer the optional is empty, and the link cannot be dead
    // however old it is.
    return socket->unansweredPingSince &&
           tickDiff(now, *socket->unansweredPingSince) >= TimeScale::timeoutMs(DeadLinkTimeout);
}

// Unlike backlogStalled, this looks at a backlog of any size, but allows it 30 seconds. With 5000
// bytes waiting and the written total at 80000, the clock starts when 80000 is first seen; a
// single byte written moves the mark and starts it again.
bool frmSockets::backlogIdle(int index, quint32 now)
{
    cSocket *socket = m_records[index];
    if (unwrittenBytes(index, 0) <= 0) {
        socket->idleBacklogMark = -1;
        return false;
    }
    const qint64 written = m_controls[index]->bytesWrittenTotal();
    if (socket->idleBacklogMark != written) {
        socket->idleBacklogMark = written;
        socket->idleBacklogSince = now;
        return false;
    }
    return tickDiff(now, socket->idleBacklogSince) >= TimeScale::timeoutMs(BacklogIdleTimeout);
}

void frmSockets::onError(int index, int number, const QString &description)
{
    cSocket *socket = m_records[index];
    // A copy, so that the key stays the same through manager calls that may end the stream.
    const QString key = socket->mvarListKey;
    switch (socket->mvarSocketType) {
    case cSocket::KindOutgoing:
    case cSocket::KindIncoming:
        KillThisSocket(index, number);
        return;
    case cSocket::KindUpload:
        if (m_uploads) {
            m_uploads->AddInfoLine(key,
                                   QStringLiteral("Error:%1, %2").arg(number).arg(description));
            m_uploads->KillAnUpload(key);
        }
        break;
    case cSocket::KindDownload:
        if (m_downloads) {
            switch (number) {
            case SocketControl::ErrorReset:
                m_downloads->KillADownload(key, 2, description);
                break;
            case SocketControl::ErrorTimedOut:
                m_downloads->KillADownload(key, 0, description);
                break;
            case SocketControl::ErrorRefused:
                m_downloads->KillADownload(key, 1, description);
                break;
            default:
                // Errors without a code of their own share code 3, so the number is added to the
                // text to keep them apart.
                m_downloads->KillADownload(
                    key, 3, description + QLatin1Char(' ') + QString::number(number));
                break;
            }
        }
        break;
    default:
        return;
    }
    // The transfer managers release the slot; make sure a failed stream never keeps it.
    if (m_records[index] == socket)
        releaseSlot(index);
}

void frmSockets::onClosed(int index)
{
    cSocket *socket = m_records[index];
    const QString key = socket->mvarListKey;
    switch (socket->mvarSocketType) {
    case cSocket::KindOutgoing:
    case cSocket::KindIncoming:
        KillThisSocket(index, ReasonClosedByPeer);
        return;
    case cSocket::KindUpload:
        if (m_uploads) {
            m_uploads->AddInfoLine(key, QStringLiteral("Connection was closed"));
            m_uploads->KillAnUpload(key);
        }
        break;
    case cSocket::KindDownload:
        if (m_downloads) {
            // The data that came before the close is part of the file.
            onDataArrival(index);
            // That last data may have completed or ended the download and released the slot;
            // reporting the close as well would then concern a stream that is already finished.
            if (m_records[index] != socket)
                return;
            m_downloads->DownloadClosedByPeer(key);
        }
        break;
    default:
        return;
    }
    if (m_records[index] == socket)
        releaseSlot(index);
}

// One pass over the slots, then the pings, then the work for the open or closing state. After each
// kill the loop must go on to the next slot, because the record it holds no longer belongs to this
// one.
void frmSockets::housekeeping()
{
    const int bound = SocketUpperBound();
    const quint32 now = GetTickCount();
    // Slots added during the pass wait for the next tick, and the second test keeps the index
    // inside the pool as it is now.
    for (int i = 0; i <= bound && i <= SocketUpperBound(); ++i) {
        const cSocket *socket = m_records[i];
        const qint32 elapsed = tickDiff(now, socket->mvarStartTime);
        // An accepted link must deliver a ping within 10 seconds of its start time, even though
        // its handshake succeeded.
        if (socket->mvarNegotiated && socket->mvarSocketType == cSocket::KindIncoming &&
            socket->mvarPingIn == 0 && elapsed > TimeScale::timeoutMs(PingTimeout)) {
            KillThisSocket(i, ReasonTimeOut);
            continue;
        }
        const bool messagingLink =
            socket->mvarNegotiated && socket->mvarSocketType < cSocket::KindUpload;
        // A peer that reads, however slowly, is kept: only one that wrote nothing since the
        // last tick is taken for gone.
        if (messagingLink && backlogStalled(i)) {
            KillThisSocket(i, ReasonSendBacklog);
            continue;
        }
        if (messagingLink && backlogIdle(i, now)) {
            // Logged before the kill, which empties the slot and with it the key and byte count
            // shown here.
            qWarning("connections: closed %s: it took no byte of the %lld waiting for it in %d s",
                     qPrintable(socket->mvarListKey), qlonglong(Sock(i)->bytesToWrite()),
                     BacklogIdleTimeout / 1000);
            KillThisSocket(i, ReasonSendBacklog);
            continue;
        }
        if (messagingLink && deadLink(i, now)) {
            qWarning("connections: closed %s: No reply to alive pings in %d s",
                     qPrintable(socket->mvarListKey), DeadLinkTimeout / 1000);
            KillThisSocket(i, ReasonTimeOut);
            continue;
        }
        // Only taken slots without a finished handshake go further. With a tick every 2 seconds,
        // one that overruns its 10 seconds is closed up to about 2 seconds late.
        if (socket->mvarNegotiated || socket->Available)
            continue;
        if (elapsed > TimeScale::timeoutMs(HandshakeTimeout) &&
            socket->mvarSocketType < cSocket::KindUpload) {
            KillThisSocket(i, ReasonTimeOut);
        } else if (socket->mvarSocketType == cSocket::KindIncoming &&
                   !socket->mvarListKey.isEmpty() &&
                   m_connections.connType(socket->mvarListKey) == ConnectionReceiver::TypeHelper) {
            KillThisSocket(i, ReasonRefused);
        }
    }
    // Runs after the loop, so links closed in this pass are no longer among the targets.
    pingSilentLinks(now);
    if (!m_connections.ClosingMode()) {
        m_connections.FloodFromCatcher();
        return;
    }
    // In closing mode each tick checks again, and the final close waits until no download is
    // counted and no upload is transferring. Without an upload manager only the downloads matter.
    if (cStat::instance().DownloadCount == 0 && (!m_uploads || m_uploads->transferringCount() == 0))
        m_connections.CloseAfterFinishTransfers();
}
