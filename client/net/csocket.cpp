/*
 * Carries one stream of the pool from its first byte to its working state. Received bytes collect
 * in one buffer, and the negotiated flag, the awaited 0.6 reply and the kind decide, in that
 * order, which step reads them. A step that lacks data returns and leaves the buffer as it is, so
 * its test runs again over all the bytes at the next arrival. An accepted handshake is cut from
 * the buffer before the message handler sees the rest. Messages go out only once the stream is
 * negotiated.
 */
#include "csocket.h"

#include "cmessages.h"
#include "cmsg.h"
#include "connectionreceiver.h"
#include "cstat.h"
#include "downloadreceiver.h"
#include "frmsockets.h"
#include "globals.h"
#include "messagebuilders.h"
#include "messagereceiver.h"
#include "moddns.h"
#include "socketcontrol.h"
#include "tickcount.h"
#include "uploadreceiver.h"

#include <cmath>

namespace {

const QByteArray LfLf = QByteArrayLiteral("\n\n");
const QByteArray CrLfCrLf = QByteArrayLiteral("\r\n\r\n");
const QByteArray Connect06Prefix = QByteArrayLiteral("GNUTELLA CONNECT");
const QByteArray Reply06Ok = QByteArrayLiteral("GNUTELLA/0.6 200 OK");
const QByteArray Reply06Refused = QByteArrayLiteral("GNUTELLA/0.6 404");
const QByteArray Reply06AlreadyConnected = QByteArrayLiteral("GNUTELLA/0.6 503 Already Connected");
const QByteArray Reply06Full = QByteArrayLiteral("GNUTELLA/0.6 503 Maximum Connections Reached");

// The two line feeds count towards the length, so callers can compare the buffer's size with this
// result to tell whether a whole line can have arrived.
QByteArray line04(const QString &text)
{
    return text.toLatin1() + LfLf;
}

// Compares three bytes after upper-casing them, so "get /" matches "GET" while a buffer of two
// bytes matches nothing. The word passed in must be three capitals.
bool startsWithWord(const QByteArray &buffer, const char *upperWord)
{
    return buffer.left(3).toUpper() == upperWord;
}

} // namespace

// The pool is also the QObject parent, so a record that still exists when the pool is destroyed
// goes with it.
cSocket::cSocket(frmSockets &pool) : QObject(&pool), m_pool(pool) {}

cSocket::~cSocket() = default;

void cSocket::LookupName(const QString &IPtoLookup)
{
    QString address = IPtoLookup;
    if (address.isEmpty()) {
        const SocketControl *control = m_pool.Sock(mvarSockIndex);
        if (!control)
            return;
        address = control->remoteHostIp();
    }
    TagForDNS = m_pool.dns().lookupAddress(address);
}

void cSocket::UpdateDNS(const QString &AlreadyResolvedName)
{
    const QString name = AlreadyResolvedName.left(255);
    if (name.isEmpty())
        return;
    // The list key belongs to a different set of records for each kind, so the kind decides who
    // receives the name. A free slot has no owner and the name is dropped.
    switch (mvarSocketType) {
    case KindOutgoing:
    case KindIncoming:
        m_pool.connections().setHostName(mvarListKey, name);
        break;
    case KindUpload:
        if (m_pool.uploads())
            m_pool.uploads()->setHostName(mvarListKey, name);
        break;
    case KindDownload:
        if (m_pool.downloads())
            m_pool.downloads()->setHostName(mvarListKey, name);
        break;
    default:
        break;
    }
}

int cSocket::SendAMessageNew(const QByteArray &MessageToSend)
{
    // The messaging kinds are 0 and 1, so comparing with KindUpload (2) turns away uploads,
    // downloads and free slots (99) in one test.
    if (mvarSockIndex < 0 || !mvarNegotiated || mvarSocketType >= KindUpload)
        return 0;
    if (!m_pool.takesMessage(mvarSockIndex)) {
        // Its peer is not reading: keep the queue bounded until it reads or is closed.
        ++mvarMessagesDropped;
        cStat::instance().DroppedAMessage();
        emit m_pool.messageDropped(mvarSockIndex, MessageToSend, QStringLiteral("backlog"));
        return 0;
    }
    SocketControl *control = m_pool.Sock(mvarSockIndex);
    SendingData = true;
    // A failed write takes the link out of the connected set and counts nothing as sent. The
    // caller gets 0, the same answer as for a dropped message.
    if (!control || !control->sendData(MessageToSend)) {
        m_pool.ConnectedSockets().Remove(mvarListKey);
        return 0;
    }
    countSent(MessageToSend);
    cStat::instance().SentMessage(MessageToSend.size());
    emit m_pool.messageSent(mvarSockIndex, MessageToSend);
    return 1;
}

void cSocket::countSent(const QByteArray &message)
{
    ++mvarMessagesOut;
    mvarBytesOut += message.size();
    lastMessageSent = GetTickCount();
}

int cSocket::SendAMessage(const cMSG &MessageToSend)
{
    return SendAMessageNew(MessageToSend.getMessage());
}

bool cSocket::SendMyPing(const std::optional<QByteArray> &ping)
{
    // A ping that was not sent must leave no trace: neither the route nor the waiting tick below
    // is stored for it.
    if (!ping || SendAMessageNew(*ping) != 1)
        return false;
    cStat::instance().SentMyPing();
    ++mvarPingOutMine;
    // The earliest unanswered ping keeps its tick. With pings at ticks 1000 and 4000 and no byte
    // received between them, the value stays 1000, so the silence is measured in full.
    if (!unansweredPingSince)
        unansweredPingSince = GetTickCount();
    cMessages::instance().AddPing(ping->left(cMSG::GUIDLength), cMessages::OwnPing);
    return true;
}

void cSocket::NewSocketData(const QByteArray &strSocketData)
{
    m_buffer.append(strSocketData);
    cStat::instance().GotBytes(strSocketData.size());
    mvarBytesIn += strSocketData.size();
    // Any byte from the peer shows the link alive.
    unansweredPingSince.reset();

    // This test precedes the one on the kind because an upload or download stream has the same
    // kind before and after its header is read.
    if (mvarNegotiated) {
        if (mvarSocketType == KindDownload) {
            if (m_pool.downloads())
                m_pool.downloads()->DownloadToFile(*this);
        } else if (mvarSocketType < KindUpload) {
            messagesArrived();
        } else {
            // One request per upload connection: what follows it is read and dropped.
            ClearBuffer();
        }
        return;
    }
    // The kind is still KindIncoming here. Without this test the peer's final block would go to
    // classifyIncoming, match none of its openings and be refused.
    if (m_awaiting06Reply) {
        final06Block();
        return;
    }
    switch (mvarSocketType) {
    case KindOutgoing:
        outgoingHandshake();
        break;
    case KindIncoming:
        classifyIncoming();
        break;
    case KindUpload:
        uploadConnectionData();
        break;
    case KindDownload:
        downloadReply();
        break;
    default:
        break;
    }
}

// Looks for the marker before testing the size, so the cap bounds only a block that has not ended.
// With a cap of 1024, 1500 bytes holding the marker are Complete, 1500 without it are TooLong, and
// exactly 1024 without it are Waiting. The end position, just past the marker, is written for
// Complete only.
cSocket::Block cSocket::waitForBlock(const QByteArray &marker, qsizetype cap, qsizetype *end) const
{
    const qsizetype at = m_buffer.indexOf(marker);
    if (at < 0)
        return m_buffer.size() > cap ? Block::TooLong : Block::Waiting;
    if (end)
        *end = at + marker.size();
    return Block::Complete;
}

// False means either that more data is needed or that the stream was just killed, so the caller
// has to return at once in both cases.
bool cSocket::blockComplete(const QByteArray &marker, qsizetype cap, qsizetype *end)
{
    const Block block = waitForBlock(marker, cap, end);
    if (block == Block::TooLong)
        kill(frmSockets::ReasonRefused);
    return block == Block::Complete;
}

void cSocket::outgoingHandshake()
{
    const QByteArray expected = line04(globals().ConnectOKString);
    // Only the length is tested here: a wrong reply that is still too short is refused once enough
    // bytes have come.
    if (m_buffer.size() < expected.size()) {
        m_pool.connections().UpdateConnectionStatus(mvarListKey,
                                                    ConnectionReceiver::StatusHandshaking);
        return;
    }
    if (!m_buffer.startsWith(expected)) {
        kill(frmSockets::ReasonRefused);
        return;
    }
    m_pool.connections().UpdateConnectionStatus(mvarListKey, ConnectionReceiver::StatusConnected);
    consumeBuffer(expected.size());
    mvarStartTime = GetTickCount();
    // Has to be set before the ping, since SendAMessageNew turns away a stream that is not
    // negotiated.
    mvarNegotiated = true;
    SendMyPing(modMain::MakeMyPing(m_pool.connections().hostCacheCount()));
    m_pool.AddConnectedSocket(mvarSockIndex);
    // Messages that came in the same segment as the OK.
    if (!m_buffer.isEmpty())
        messagesArrived();
}

void cSocket::classifyIncoming()
{
    if (!mvarListKey.isEmpty()) {
        // An answered helper connection: whatever it sends is dropped until it is closed.
        const int status = m_pool.connections().connStatus(mvarListKey);
        // A key without a record answers -1, so a record that has gone is treated like a closed
        // one.
        if (status < 0 || status == ConnectionReceiver::StatusClosed) {
            ClearBuffer();
            return;
        }
    }
    const QByteArray connect04 = line04(globals().ConnectString);
    // A short request or push answer that has already ended is not waited on.
    if (m_buffer.size() < connect04.size() && !m_buffer.contains(CrLfCrLf) &&
        !m_buffer.contains(LfLf))
        return;
    // The 0.4 test wants the whole line with both line feeds, the 0.6 test just the opening words.
    // A GET or GIV whose end is missing changes nothing, so the next arrival is classified afresh
    // from here.
    if (m_buffer.startsWith(connect04))
        incomingConnect04();
    else if (m_buffer.startsWith(Connect06Prefix))
        incomingConnect06();
    else if (startsWithWord(m_buffer, "GET"))
        incomingUploadRequest();
    else if (startsWithWord(m_buffer, "GIV"))
        pushAnswer();
    else
        kill(frmSockets::ReasonRefused);
}

void cSocket::incomingConnect04()
{
    const QString address = m_pool.Sock(mvarSockIndex)->remoteHostIp();
    const int connType = admit(address);
    // The 0.4 handshake has no refusal line: a refused connect is closed unanswered.
    if (connType == ConnectionReceiver::NotAdmitted || isSecondLink(address)) {
        kill(frmSockets::ReasonRefused);
        return;
    }
    consumeBuffer(line04(globals().ConnectString).size());
    const QByteArray ok = line04(globals().ConnectOKString);
    // Written straight to the control because the stream is not negotiated yet, which is why its
    // bytes are counted by hand here.
    m_pool.Sock(mvarSockIndex)->sendData(ok);
    cStat::instance().SentBytes(ok.size());
    mvarBytesOut += ok.size();
    becomeIncomingConnection(connType);
}

void cSocket::incomingConnect06()
{
    qsizetype end = 0;
    if (!blockComplete(CrLfCrLf, MaxConnectBlock, &end))
        return;
    // The version follows "GNUTELLA CONNECT/"; what is no number counts as 0.5.
    bool isNumber = false;
    // The prefix has 16 characters and the slash is one more, so "GNUTELLA CONNECT/0.6" is read
    // from position 17 and yields 0.6.
    double version = m_buffer.mid(Connect06Prefix.size() + 1, 3).toDouble(&isNumber);
    // A NaN compares false with 0.6 and would pass the version test below, so anything not finite
    // becomes 0.5 too.
    if (!isNumber || !std::isfinite(version))
        version = 0.5;
    SocketControl *control = m_pool.Sock(mvarSockIndex);
    if (version < 0.6) {
        emit m_pool.connectionRejected(control->remoteHostIp(), QStringLiteral("version"));
        control->sendData(Reply06Refused + CrLfCrLf);
        kill(frmSockets::ReasonRefused);
        return;
    }
    // A 0.6 peer passes the same admission as a 0.4 one, but is told when the node is full.
    m_admittedType = admit(control->remoteHostIp());
    if (m_admittedType == ConnectionReceiver::NotAdmitted) {
        // With incoming connections switched off the peer gets no answer, only the close.
        if (m_pool.connections().AllowIncoming())
            control->sendData(Reply06Full + CrLfCrLf);
        kill(frmSockets::ReasonRefused);
        return;
    }
    if (isSecondLink(control->remoteHostIp())) {
        control->sendData(Reply06AlreadyConnected + CrLfCrLf);
        kill(frmSockets::ReasonRefused);
        return;
    }
    consumeBuffer(end);
    control->sendData(Reply06Ok + CrLfCrLf);
    m_awaiting06Reply = true;
    // A final block that came with the connect does not wait for more data.
    if (!m_buffer.isEmpty())
        final06Block();
}

void cSocket::final06Block()
{
    qsizetype end = 0;
    if (!blockComplete(CrLfCrLf, MaxConnectBlock, &end))
        return;
    // Only the start is compared, so header lines after the status are accepted and dropped
    // together with the block.
    if (!m_buffer.startsWith(Reply06Ok)) {
        kill(frmSockets::ReasonRefused);
        return;
    }
    consumeBuffer(end);
    m_awaiting06Reply = false;
    // Uses the type granted at the connect; the limits are not tested a second time.
    becomeIncomingConnection(m_admittedType);
}

void cSocket::becomeIncomingConnection(int connType)
{
    const SocketControl *control = m_pool.Sock(mvarSockIndex);
    mvarListKey =
        control->remoteHostIp() + QLatin1Char(':') + QString::number(control->remotePort());
    // The receiver has the last word even after the peer was sent an OK, so a peer refused here
    // sees just the close.
    if (!m_pool.connections().AddIncomingConnection(mvarListKey, mvarSockIndex, connType)) {
        emit m_pool.connectionRejected(control->remoteHostIp(), QStringLiteral("already linked"));
        kill(frmSockets::ReasonRefused);
        return;
    }
    lookupPeerWhenWanted();
    mvarSocketType = KindIncoming;
    mvarStartTime = GetTickCount();
    // Must precede the message handling below, so that an answer to one of those messages is not
    // turned away by SendAMessageNew.
    mvarNegotiated = true;
    // Messages that came in the same segment as the handshake.
    if (!m_buffer.isEmpty())
        messagesArrived();
}

int cSocket::admit(const QString &address)
{
    const ConnectionReceiver &connections = m_pool.connections();
    const int connType = connections.admitIncoming(address, m_pool.pendingLinks());
    // NotAdmitted covers two cases, so the incoming switch is read again to name the right reason.
    if (connType == ConnectionReceiver::NotAdmitted)
        emit m_pool.connectionRejected(address, connections.AllowIncoming()
                                                    ? QStringLiteral("full")
                                                    : QStringLiteral("incoming off"));
    return connType;
}

bool cSocket::isSecondLink(const QString &address)
{
    // A handshake under way has no connection record yet, so the records alone would miss it and
    // two connects from one address could both get through.
    if (!m_pool.connections().hasLinkFrom(address) &&
        !m_pool.handshakeUnderWayFrom(address, mvarSockIndex))
        return false;
    emit m_pool.connectionRejected(address, QStringLiteral("already linked"));
    return true;
}

void cSocket::incomingUploadRequest()
{
    switch (waitForBlock(CrLfCrLf, MaxRequestHeader)) {
    case Block::Waiting:
        return;
    case Block::TooLong:
        // No upload has taken the request yet, so the slot index identifies the stream here and
        // not a list key.
        if (m_pool.uploads())
            m_pool.uploads()->KillBadUpload(mvarSockIndex);
        else
            m_pool.releaseSlot(mvarSockIndex);
        return;
    case Block::Complete:
        break;
    }
    if (!m_pool.uploads()) {
        m_pool.releaseSlot(mvarSockIndex);
        return;
    }
    mvarSocketType = KindUpload;
    mvarNegotiated = true;
    lookupPeerWhenWanted();
    // The copy keeps all that was received. Clearing the buffer before the call keeps later bytes
    // from joining this request.
    const QByteArray request = m_buffer;
    ClearBuffer();
    m_pool.uploads()->HandleUploadRequest(request, mvarSockIndex);
}

void cSocket::pushAnswer()
{
    if (!blockComplete(LfLf, MaxRequestHeader))
        return;
    const QByteArray answer = m_buffer;
    // The buffer is given up only after the downloads accept the answer. Neither the kind nor the
    // negotiated flag is set here, so later bytes follow whatever the slot then holds.
    if (!m_pool.downloads() || !m_pool.downloads()->PushConnectionOpened(answer, mvarSockIndex)) {
        kill(frmSockets::ReasonRefused);
        return;
    }
    ClearBuffer();
    lookupPeerWhenWanted();
}

void cSocket::uploadConnectionData()
{
    UploadReceiver *uploads = m_pool.uploads();
    if (!uploads)
        return;
    const bool request = startsWithWord(m_buffer, "GET");
    // Anything else is not waited for beyond the cap of a request header either.
    const Block block =
        request ? waitForBlock(CrLfCrLf, MaxRequestHeader)
                : (m_buffer.size() > MaxRequestHeader ? Block::TooLong : Block::Waiting);
    if (block == Block::TooLong) {
        uploads->KillAnUpload(mvarListKey);
        return;
    }
    if (block == Block::Waiting)
        return;
    // Set before the request is handled, so that further bytes on this connection are dropped by
    // NewSocketData.
    mvarNegotiated = true;
    lookupPeerWhenWanted();
    const QByteArray header = m_buffer;
    ClearBuffer();
    uploads->HandleUploadRequest(header, mvarSockIndex);
}

void cSocket::downloadReply()
{
    DownloadReceiver *downloads = m_pool.downloads();
    const int index = mvarSockIndex;
    // Whatever the downloads did about a bad head, the stream ends here: its buffer must not
    // keep growing.
    const auto endStream = [this, index] {
        // The downloads may have released the slot already, and it then holds a fresh record. The
        // comparison keeps that record from being released in place of this one.
        if (m_pool.Sockets(index) == this)
            m_pool.releaseSlot(index);
    };
    if (!downloads) {
        endStream();
        return;
    }
    const qsizetype at = m_buffer.indexOf(CrLfCrLf);
    // Position 0 is an empty head and is treated like a missing one (-1): both wait until the
    // buffer passes the cap.
    if (at <= 0) {
        if (m_buffer.size() > MaxRequestHeader) {
            downloads->KillADownload(
                mvarListKey, 12, QStringLiteral("Too many bytes received without a proper header"));
            endStream();
        }
        return;
    }
    if (!downloads->HandleDownloadResponse(m_buffer.left(at), mvarListKey)) {
        endStream();
        return;
    }
    // Removes the head and its four marker bytes: with a head of 200 bytes, 204 go and the file
    // data starts the buffer.
    consumeBuffer(at + CrLfCrLf.size());
    mvarNegotiated = true;
    // Called at once, because file data that came along with the head causes no further arrival of
    // its own.
    downloads->DownloadToFile(*this);
}

void cSocket::messagesArrived()
{
    // A handler that lets events run may see more data for this socket arrive: it stays in
    // the buffer and the running handler's loop takes it.
    MessageReceiver *messages = m_pool.messages();
    if (m_inMessageHandler || !messages)
        return;
    m_inMessageHandler = true;
    // The record outlives this call even if the handler releases the slot, as a released record is
    // deleted later; the flag can therefore still be cleared afterwards.
    messages->MessageHandler(*this);
    m_inMessageHandler = false;
}

void cSocket::lookupPeerWhenWanted()
{
    // The empty text makes LookupName use the peer's own address.
    if (globals().GetHostnames)
        LookupName(QString());
}

// Control returns to the caller after the close, so a call to this is followed by leaving the
// handshake step.
void cSocket::kill(int codeReason)
{
    m_pool.KillThisSocket(mvarSockIndex, codeReason);
}
