/*
 * Turns a socket's byte stream into Gnutella messages and decides what becomes of each one.
 * MessageHandler frames the buffer with judge(), copies out a whole message and dispatches it to
 * the handler for its kind. Pings and queries leave a route in cMessages under their identifier,
 * and pongs and query hits follow it back; a routed hit in turn leaves the route for pushes to its
 * servent. Each route must therefore be recorded before the message is passed on. Handlers may
 * close the socket they are working for, so the loop checks it again before each message.
 */
#include "messagerouter.h"

#include "broadcasts.h"
#include "cconnectionmanager.h"
#include "chosts.h"
#include "cmessages.h"
#include "cmsg.h"
#include "csocket.h"
#include "cspamtester.h"
#include "cstat.h"
#include "frmsockets.h"
#include "globals.h"
#include "libraryreceiver.h"
#include "messagebuilders.h"
#include "modmain.h"
#include "monitorreceiver.h"
#include "pushuploadreceiver.h"
#include "searchreceiver.h"
#include "socketcontrol.h"
#include "spyreceiver.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QtEndian>

namespace {

const QByteArray WholeListQuery = QByteArrayLiteral("    ");

int ttlOf(const QByteArray &message)
{
    // The cast matters where char is signed: a byte of 0xFF must read as 255, not -1, for the
    // upper limits to catch it.
    return quint8(message.at(cMSG::TTLPos));
}

int hopsOf(const QByteArray &message)
{
    return quint8(message.at(cMSG::HopsPos));
}

// The message with TTL lowered and hops raised, as it is forwarded.
QByteArray lowered(const QByteArray &message)
{
    // The change is made on a copy, so a later drop() still reports the message as it arrived. TTL
    // 4 and hops 2, for example, become 3 and 3.
    QByteArray forwarded = message;
    forwarded[cMSG::TTLPos] = char(ttlOf(message) - 1);
    forwarded[cMSG::HopsPos] = char(hopsOf(message) + 1);
    return forwarded;
}

quint16 uint16At(const QByteArray &message, qsizetype pos)
{
    // No bounds check is made here: the lengths judge() accepts must cover the offsets the
    // handlers use. A push has 23 + 26 = 49 bytes, so its port at 47 ends exactly on the last
    // byte.
    return qFromLittleEndian<quint16>(message.constData() + pos);
}

qint32 int32At(const QByteArray &message, qsizetype pos)
{
    return qFromLittleEndian<qint32>(message.constData() + pos);
}

QString dottedAt(const QByteArray &message, qsizetype pos)
{
    // Addresses are in network byte order, unlike the little-endian counts and ports around them.
    return QHostAddress(qFromBigEndian<quint32>(message.constData() + pos)).toString();
}

} // namespace

MessageRouter::Framing MessageRouter::judge(quint8 function, qint64 payloadLength)
{
    // The length field is read as a signed 32-bit number, so a declared 0x80000000 or more arrives
    // here negative and is fatal too.
    if (payloadLength < 0 || payloadLength > MaximumPayload)
        return Framing::Fatal;
    switch (function) {
    case cMSG::Ping:
        return payloadLength <= cMSG::MaximumPingPongPayload ? Framing::Accepted
                                                             : Framing::Rejected;
    case cMSG::Pong:
        return payloadLength >= cMSG::PongFixedPayload &&
                       payloadLength <= cMSG::MaximumPingPongPayload
                   ? Framing::Accepted
                   : Framing::Rejected;
    case cMSG::Bye:
        // Its code, then its text.
        return payloadLength >= 2 ? Framing::Accepted : Framing::Rejected;
    case cMSG::Push:
        return payloadLength == 26 ? Framing::Accepted : Framing::Rejected;
    case cMSG::Query:
        // The minimum of 4 gives a message of at least 27 bytes, so the speed at 23 and the start
        // of the text at 25 exist.
        return payloadLength >= 4 && payloadLength <= 257 ? Framing::Accepted : Framing::Rejected;
    case cMSG::QueryHit:
        return payloadLength >= 41 ? Framing::Accepted : Framing::Rejected;
    default:
        return Framing::UnknownType;
    }
}

MessageRouter::MessageRouter(frmSockets &pool, cConnectionManager &connections, QObject *parent)
    : QObject(parent), m_pool(pool), m_connections(connections)
{
}

// Works through the buffer by offset and removes the finished bytes in one go, either when it has
// to wait for more or after the loop. The buffer is held by reference, so its size must be read
// afresh on each round.
void MessageRouter::MessageHandler(cSocket &socket)
{
    const int index = socket.mvarSockIndex;
    // A handler may close the socket (its slot then holds a fresh record and this one's
    // buffer is empty) or end its messaging (an answered helper connection).
    const auto stillOpen = [&] {
        // The slot is compared first, so the record is not read once it has left the pool.
        return m_pool.Sockets(index) == &socket && socket.mvarNegotiated;
    };
    const QByteArray &buffer = socket.buffer();
    qsizetype offset = 0;

    if (socket.pendingSkip > 0) {
        // Finishes skipping a bad message begun in an earlier call. If 123 bytes were declared and
        // 80 were there, 43 are still to go; when 30 arrive, all are skipped and 13 remain.
        offset = qMin<qint64>(socket.pendingSkip, buffer.size());
        socket.pendingSkip -= offset;
    }

    while (stillOpen() && buffer.size() - offset >= cMSG::HeaderLength) {
        const qint64 payload =
            qFromLittleEndian<qint32>(buffer.constData() + offset + cMSG::LengthPos);
        const qint64 length = cMSG::HeaderLength + payload;
        const qint64 buffered = buffer.size() - offset;
        const Framing verdict = judge(quint8(buffer.at(offset + 16)), payload);
        switch (verdict) {
        case Framing::Accepted: {
            // An incomplete message stays in the buffer from its header on, and the next call
            // judges that header again. Nothing is counted until the message is whole.
            if (buffered < length) {
                socket.consumeBuffer(offset);
                return;
            }
            // A copy is needed because the handler may close the socket, which empties the buffer,
            // while it still reads the message.
            const QByteArray message = buffer.mid(offset, length);
            offset += length;
            ++socket.mvarMessagesIn;
            emit messageReceived(index, message);
            dispatch(socket, message);
            break;
        }
        case Framing::Rejected:
        case Framing::UnknownType:
            ++socket.mvarMessagesBad;
            cStat::instance().NewBadMessage();
            // Only the header is reported, since the payload may not have arrived yet.
            drop(socket, buffer.mid(offset, cMSG::HeaderLength),
                 verdict == Framing::Rejected ? "bad length" : "unknown type");
            if (buffered < length) {
                // The rest of the payload is skipped as it arrives: read as a header, it
                // would put the stream out of step.
                socket.pendingSkip = length - buffered;
                offset = buffer.size();
            } else {
                offset += length;
            }
            break;
        case Framing::Fatal:
            ++socket.mvarMessagesBad;
            cStat::instance().NewBadMessage();
            drop(socket, buffer.mid(offset, cMSG::HeaderLength), "bad length, closed");
            // With an unusable length there is no way to find the next header, so the connection
            // goes and the rest of the buffer with it.
            m_pool.KillThisSocket(index, frmSockets::ReasonRefused);
            return;
        }
    }
    // This tests the slot alone, not stillOpen(): a helper connection that has just ended its
    // messaging is still in the pool and must lose the bytes already handled.
    if (m_pool.Sockets(index) == &socket)
        socket.consumeBuffer(offset);
}

void MessageRouter::dispatch(cSocket &socket, const QByteArray &message)
{
    switch (quint8(message.at(16))) {
    case cMSG::Ping:
        DoThePing(socket, message);
        break;
    case cMSG::Pong:
        DoThePong(socket, message);
        break;
    case cMSG::Query:
        DoTheSearch(socket, message);
        break;
    case cMSG::Push:
        DoThePush(socket, message);
        break;
    case cMSG::QueryHit:
        DoTheSearchHit(socket, message);
        break;
    case cMSG::Bye:
        DoTheBye(socket, message);
        break;
    // Not reached from MessageHandler, since judge() accepts just the six kinds above.
    default:
        break;
    }
}

// An expired or repeated ping ends without an answer, while a dead one is merely not forwarded and
// goes on to the pong below.
void MessageRouter::DoThePing(cSocket &socket, const QByteArray &message)
{
    cStat &stat = cStat::instance();
    const int index = socket.mvarSockIndex;
    const QByteArray guid = message.left(cMSG::GUIDLength);
    stat.NewPingIn();
    ++socket.mvarPingIn;
    if (hopsOf(message) > 6 || ttlOf(message) > 7) {
        ++socket.mvarPingOutTTLDead;
        stat.ExpiredPing();
        drop(socket, message, "expired");
        return;
    }
    if (m_connections.connType(socket.mvarListKey) == cConnection::TypeHelper) {
        // A helper connection gets a batch of pongs and is closed by the housekeeping.
        m_connections.hosts().Send10GoodPongs(index, guid);
        m_connections.UpdateConnectionStatus(socket.mvarListKey, cConnection::StatusClosed);
        // This makes stillOpen() false, so no further message is taken from this connection. The
        // ping itself is neither recorded nor forwarded.
        socket.mvarNegotiated = false;
        return;
    }
    // Recording the identifier with this slot gives the pongs their way back, so it comes before
    // the broadcast. A result of 0 means it was known already; stopping there keeps a ping from
    // circling through the network.
    if (cMessages::instance().AddPing(guid, index) == 0) {
        stat.RepeatPing();
        drop(socket, message, "repeat");
        return;
    }
    const QByteArray forwarded = lowered(message);
    const int newTtl = ttlOf(forwarded);
    const int newHops = hopsOf(forwarded);
    // The limits apply to the lowered values. A ping arriving with TTL 5 and hops 2 goes out with
    // 4 and 3; one arriving with TTL 1 or hops 3 stops here.
    if (newTtl < 1 || newHops > 3) {
        ++socket.mvarPingOutTTLDead;
        stat.DeadPing();
        drop(socket, message, "dead");
    } else {
        modMain::BroadcastPing(m_pool, forwarded, newTtl, index);
    }

    // Without room for connections, only a direct neighbour gets a reply: newHops is 1 when the
    // ping came with hops 0. Pings from further away then stay unanswered.
    const bool takesIncoming = m_connections.AllowIncoming() && !globals().Firewalled &&
                               m_connections.ConnectionsOpen() < m_connections.MaximumConnections();
    std::optional<QByteArray> answer;
    if (takesIncoming)
        answer = modMain::MakePong(guid);
    else if (newHops == 1)
        answer = modMain::MakeNullPong(guid);
    if (answer && socket.SendAMessageNew(*answer) == 1) {
        stat.SentMyPongBack();
        ++socket.mvarPongOutMine;
    }

    // The first pong on an incoming connection establishes it: it joins the broadcasts and
    // gets the own ping.
    if (socket.mvarPongOutMine != 1 || socket.mvarSocketType != cSocket::KindIncoming ||
        m_pool.ConnectedSockets().contains(socket.mvarListKey))
        return;
    // The count reaches 1 only once a pong was really sent, so after a failed send the next
    // answered ping tries again. A later ping without a pong leaves it at 1, and the contains()
    // test then prevents joining twice.
    m_pool.AddConnectedSocket(index);
    socket.SendMyPing(modMain::MakeMyPing(m_connections.hostCacheCount()));
}

void MessageRouter::DoThePong(cSocket &socket, const QByteArray &message)
{
    cStat &stat = cStat::instance();
    stat.NewPongIn();
    const int ttl = ttlOf(message);
    const int hops = hopsOf(message);
    const quint16 port = uint16At(message, 23);
    const QString address = dottedAt(message, 25);
    const qint32 files = int32At(message, 29);
    const qint32 kb = int32At(message, 33);
    // Counts from 0x80000000 up read as negative, and are refused before they reach the host cache
    // or the connection's record.
    if (files < 0 || kb < 0) {
        drop(socket, message, "negative count");
        return;
    }
    cConnection *record = m_connections.connection(socket.mvarListKey);
    // The host cache is fed before the route is looked up, so even a pong without a route can add
    // a host.
    const QString hostKey = address + QLatin1Char(':') + QString::number(port);
    // A host announcing port 0 takes no connections: the cache gets nobody it could use.
    if (port != 0 && m_connections.hosts().AddHostToCatcher(hostKey, files, kb) && record)
        record->NewHost();

    const int route = cMessages::instance().PingExist(message.left(cMSG::GUIDLength));
    // Tested before the result is used as a slot: any other value is the slot the ping came from,
    // or negative when the identifier is unknown.
    if (route == cMessages::OwnPing) {
        ++socket.mvarPongInMine;
        stat.PongForMe();
        // Hops 0 means the neighbour itself is speaking, not a host behind it. Only its first such
        // pong describes the connection; once connShared is filled, later ones change nothing.
        if (hops != 0 || !record || !record->connShared.isEmpty())
            return;
        // Just incoming connections are closed for sharing nothing; an outgoing one is kept and
        // shown as "None".
        if (files == 0 && socket.mvarSocketType == cSocket::KindIncoming &&
            m_connections.DisconnectFreeloaders()) {
            m_pool.KillThisSocket(socket.mvarSockIndex, frmSockets::ReasonRefused);
            return;
        }
        record->connShared =
            files == 0 ? QStringLiteral("None")
                       : QString::number(files) + QLatin1Char('/') + modMain::FormatKB(kb);
        return;
    }
    if (route < 0) {
        stat.PongNoRoute();
        ++socket.mvarPongInHomeless;
        drop(socket, message, "no route");
        return;
    }
    stat.PongInForOthers();
    // This applies only to pongs passed on for others; answers to the own ping have already
    // returned.
    if (port == 0 || !modMain::IsRoutableIP(address)) {
        stat.InvalidPong();
        drop(socket, message, "invalid address");
        return;
    }
    ++socket.mvarPongInOthers;
    if (hops > 14 || ttl > 14) {
        ++socket.mvarPongOutTTLDead;
        stat.ExpiredPong();
        drop(socket, message, "expired");
        return;
    }
    const QByteArray forwarded = lowered(message);
    // A pong arriving with hops 14 passes the check above but would leave with 15, so it is dead
    // rather than expired.
    if (ttlOf(forwarded) < 1 || hopsOf(forwarded) > 14) {
        ++socket.mvarPongOutTTLDead;
        stat.DeadPong();
        drop(socket, message, "dead");
        return;
    }
    if (sendOnRoute(route, forwarded)) {
        stat.ForwardedPong();
        ++socket.mvarPongOutOthers;
    }
}

void MessageRouter::DoTheSearch(cSocket &socket, const QByteArray &message)
{
    cStat &stat = cStat::instance();
    const int index = socket.mvarSockIndex;
    const QByteArray guid = message.left(cMSG::GUIDLength);
    stat.NewSearchIn(message.size());
    const quint16 minimumSpeed = cMSG::minimumSpeed(uint16At(message, 23));
    // The text ends at the first zero byte. Anything behind it is ignored here but stays in the
    // message when it is forwarded.
    const qsizetype nul = message.indexOf('\0', 25);
    if (nul < 0) {
        drop(socket, message, "no text end");
        return;
    }
    const QByteArray text = message.mid(25, nul - 25);
    ++socket.mvarSearchIn;
    Globals &g = globals();

    // Four spaces ask for the whole list. This comes before the TTL and repeat checks, and such a
    // query is not recorded or forwarded. During a library scan it takes the ordinary path below
    // instead.
    if (text == WholeListQuery && !g.LibraryScanning) {
        if (m_library)
            m_library->queueSearch(text, guid, index);
        stat.BigSearchOfMe();
        return;
    }
    if (hopsOf(message) > 6 || ttlOf(message) > 7) {
        ++socket.mvarSearchOutTTLDead;
        stat.ExpiredSearch();
        drop(socket, message, "expired");
        return;
    }
    // Stores the slot that hits will be sent back to, so it must come before the broadcast. Spam
    // is tested afterwards, so a second copy of a spam query counts as a repeat.
    if (!cMessages::instance().AddQuery(guid, index)) {
        stat.RepeatSearch();
        drop(socket, message, "repeat");
        return;
    }
    if (cSpamTester::instance().TestSearchForSpamness(text)) {
        drop(socket, message, "spam");
        return;
    }
    const QByteArray forwarded = lowered(message);
    // Hops 6 gets past the first check but becomes 7 here. A dead query is still matched against
    // the own files below.
    if (ttlOf(forwarded) < 1 || hopsOf(forwarded) > 6) {
        ++socket.mvarSearchOutTTLDead;
        stat.DeadSearch();
        drop(socket, message, "dead");
    } else {
        modMain::BroadcastSearch(m_pool, forwarded, index);
    }

    // The sender's wish for speed limits only our own answer; the query has been forwarded by now.
    // With 350 asked for and a ConnectionSpeed of 128, it ends here.
    if (g.ConnectionSpeed < minimumSpeed)
        return;
    // The monitor is served before the library check, so it shows queries even while a scan keeps
    // them from being answered.
    if (m_monitor && m_monitor->monitorShown() && g.MonitorOn && !g.MonitorHits)
        m_monitor->NewSearch(text, minimumSpeed);
    if (g.LibraryScanning || !m_library)
        return;
    m_library->queueSearch(text, guid, index);
    stat.SearchofMe();
}

void MessageRouter::DoThePush(cSocket &socket, const QByteArray &message)
{
    cStat &stat = cStat::instance();
    stat.NewPushIn();
    const QByteArray serventID = message.mid(23, cMSG::GUIDLength);
    // Compared before the TTL and hops are looked at, so a push for this client is taken whatever
    // they say.
    if (serventID == globals().ClientID) {
        pushForMe(socket, message);
        return;
    }
    if (hopsOf(message) > 14 || ttlOf(message) > 14) {
        ++socket.mvarPushOutTTLDead;
        stat.ExpiredPush();
        drop(socket, message, "expired");
        return;
    }
    const cMessages &routes = cMessages::instance();
    // The route left by the servent's hit is tried first, then one stored under the message's own
    // identifier. Only when both are missing is the push homeless.
    int route = routes.PushExist(serventID);
    if (route < 0)
        route = routes.PushExist(message.left(cMSG::GUIDLength));
    if (route < 0) {
        ++socket.mvarPushInHomeless;
        stat.PushNoRoute();
        drop(socket, message, "no route");
        return;
    }
    ++socket.mvarPushInOthers;
    stat.PushForOthers();
    const QByteArray forwarded = lowered(message);
    if (ttlOf(forwarded) < 1 || hopsOf(forwarded) > 14) {
        ++socket.mvarPushOutTTLDead;
        stat.DeadPush();
        drop(socket, message, "dead");
        return;
    }
    if (sendOnRoute(route, forwarded)) {
        stat.ForwardedPush();
        ++socket.mvarPushOutOthers;
    }
}

void MessageRouter::pushForMe(cSocket &socket, const QByteArray &message)
{
    ++socket.mvarPushInMine;
    cStat::instance().PushForMe();
    // After the header and the 16-byte servent identifier come the file index at 39, the address
    // at 43 and the port at 47.
    const qint32 fileIndex = int32At(message, 39);
    const QString address = dottedAt(message, 43);
    const quint16 port = uint16At(message, 47);
    // Anyone on the network can send a push: we only connect where a servent could be
    // listening, never to ourselves, and only a few at a time.
    QString refusal = port == 0 ? QStringLiteral("no port") : modMain::UnroutableReason(address);
    // Each check runs only while no reason has been found, so the first one is what gets reported.
    if (refusal.isEmpty() && isOwnAddress(address))
        refusal = QStringLiteral("our own address");
    if (refusal.isEmpty() && cSpamTester::BlackListed(address))
        refusal = QStringLiteral("blocked");
    if (!refusal.isEmpty()) {
        emit pushRefused(socket.mvarSockIndex, address, port, refusal);
        drop(socket, message, "push address refused");
        return;
    }
    // Four connects under way fill the limit, and a fifth push is dropped, not queued. pushRefused
    // is not emitted, as the address is not the reason.
    if (pushConnectsUnderWay() >= MaximumPushConnects) {
        drop(socket, message, "too many push connects");
        return;
    }
    if (m_pushUploads)
        m_pushUploads->PushReceived(fileIndex, address, port, message.mid(23, cMSG::GUIDLength));
}

bool MessageRouter::isOwnAddress(const QString &address) const
{
    const QByteArray &ownIP = globals().MyIPBytes;
    // The address others see may differ from that of every local interface, so it is compared
    // separately.
    if (ownIP.size() == 4 && address == dottedAt(ownIP, 0))
        return true;
    const QHostAddress target(address);
    const QHostAddress bound = m_pool.bindAddress();
    // When the pool is bound to one particular address, that one alone decides; the interfaces are
    // not consulted.
    if (!bound.isNull() && bound != QHostAddress(QHostAddress::AnyIPv4))
        return target == bound;
    // Listening on every address of the machine: each of them reaches us, loopback included.
    return target.isLoopback() || QNetworkInterface::allAddresses().contains(target);
}

int MessageRouter::pushConnectsUnderWay() const
{
    int count = 0;
    // Counted from the pool each time, so no separate counter has to follow connects that succeed,
    // fail or are closed. The upper bound is itself a valid slot.
    for (int i = 0; i <= m_pool.SocketUpperBound(); ++i) {
        const cSocket *socket = m_pool.Sockets(i);
        if (socket->mvarSocketType == cSocket::KindUpload && !socket->Available &&
            m_pool.Sock(i)->state() == 1)
            ++count;
    }
    return count;
}

void MessageRouter::DoTheSearchHit(cSocket &socket, const QByteArray &message)
{
    cStat &stat = cStat::instance();
    stat.NewSearchHitIn(message.size());
    cMSG hit;
    hit.setMessage(message);
    const QByteArray guid = hit.GUID();
    const QByteArray serventID = hit.QueryHit_ClientID();
    // Comes before the search lookup, so a worm's hit does not reach the client's own results, the
    // spy or the push routes.
    if (cSpamTester::IsWormServentID(serventID)) {
        ++cSpamTester::instance().VirusBlocked;
        drop(socket, message, "worm");
        return;
    }
    // Without a search receiver the slot is -1, and the hit is treated as one for somebody else.
    const int slot = m_searches ? m_searches->CheckGUID(guid) : -1;
    if (slot >= 0) {
        ++socket.mvarSearchHitInMine;
        stat.SearchHitInForMe();
        m_searches->SearchHit(slot, hit);
        return;
    }
    // The spy sees hits for others even when they have no route, but not those for the client's
    // own searches.
    if (m_spy && m_spy->SpyActive())
        m_spy->SpyHit(hit);
    const int route = cMessages::instance().SearchExist(guid);
    if (route < 0) {
        ++socket.mvarSearchHitInHomeless;
        stat.SearchHitNoRoute();
        drop(socket, message, "no route");
        return;
    }
    // Pushes for this servent go back the way its hit came, once the hit is known to be
    // routed: an unrouted hit must not steer pushes.
    cMessages::instance().AddHit(socket.mvarSockIndex, serventID);
    ++socket.mvarSearchHitInOther;
    stat.SearchHitInForOthers();
    // Checked as received first, then adjusted, so that expired and dead hits are counted apart.
    // The push route above is kept in both cases.
    if (!hit.CheckRoutedTTLAndHops()) {
        ++socket.mvarSearchHitOutTTLDead;
        stat.ExpiredSearchHit();
        drop(socket, message, "expired");
        return;
    }
    if (!hit.AdjustRoutedTTLandHops()) {
        ++socket.mvarSearchHitOutTTLDead;
        stat.DeadSearchHit();
        drop(socket, message, "dead");
        return;
    }
    // The adjustment was made inside hit, so its message must be sent, not the one received.
    if (sendOnRoute(route, hit.getMessage())) {
        stat.ForwardedSearchHit(hit.getMessageLength());
        ++socket.mvarSearchHitOutOthers;
    }
}

void MessageRouter::DoTheBye(cSocket &socket, const QByteArray &message)
{
    const quint16 code = uint16At(message, 23);
    const QByteArray text = message.mid(25);
    const qsizetype nul = text.indexOf('\0');
    // The signal goes out before the socket is killed, while the slot still belongs to this peer.
    // With no zero byte the text runs to the end; a payload of 2 gives an empty text.
    emit byeReceived(socket.mvarSockIndex, code,
                     QString::fromLatin1(nul < 0 ? text : text.left(nul)));
    m_pool.KillThisSocket(socket.mvarSockIndex, frmSockets::ReasonClosedByPeer);
}

bool MessageRouter::sendOnRoute(int route, const QByteArray &message)
{
    cSocket *target = m_pool.Sockets(route);
    // Callers count a message as forwarded only on true, so a vanished or refusing target leaves
    // those counters alone.
    return target && target->SendAMessageNew(message) == 1;
}

void MessageRouter::drop(const cSocket &socket, const QByteArray &message, const char *reason)
{
    // Only reports: the counting is left to the callers, and the socket stays open unless they
    // close it.
    emit messageDropped(socket.mvarSockIndex, message, QString::fromLatin1(reason));
}
