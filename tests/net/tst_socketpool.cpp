// The socket pool on real loopback sockets: slots, the listener and its refusals, the
// housekeeping time-outs, the send-backlog guard and the listening port.

#include "broadcasts.h"
#include "ctimer.h"
#include "heldsocketcontrol.h"
#include "poolfixture.h"
#include "socketcontrol.h"
#include "tickcount.h"
#include "wiremessages.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray Connect04 = "GNUTELLA CONNECT/0.4\n\n";
const QByteArray Ok04 = "GNUTELLA OK\n\n";

// A search of 29 bytes: 16 of id, the function 0x80, TTL 7, hops 0, the length 6 with its low byte
// first, then two zero bytes and "abc" with its closing zero. The backlog rows count on this size.
QByteArray query()
{
    // The literal is split because a, b and c are hex digits: written in one piece, the last \x00
    // would swallow them. The size 13 is given since the text contains zero bytes.
    return QByteArray(16, 'q') + QByteArray("\x80\x07\x00\x06\x00\x00\x00\x00\x00"
                                            "abc\x00",
                                            13);
}

QByteArray ping()
{
    return QByteArray(16, 'p') + QByteArray("\x00\x07\x00\x00\x00\x00\x00", 7);
}

// The reason the pool closed a socket with, once it has.
int killReason(QSignalSpy &kills, int index)
{
    // Takes the first kill of the slot, so for a slot that was closed, reused and closed again it
    // gives the earlier reason.
    for (const QList<QVariant> &kill : kills)
        if (kill.at(0).toInt() == index)
            return kill.at(1).toInt();
    // 0 stands for a socket that is still open; backlogRules compares with it for its kept rows.
    return 0;
}

// An outgoing connection with its handshake done; its slot is 0.
std::unique_ptr<ScriptedPeer> establishOutgoing(PoolFixture &f, ScriptedServer &server)
{
    // In a new pool the link gets slot 0. A second call while the first link is up gets slot 1, as
    // peerThatNeverReadsIsClosedWhileTrafficFlows relies on.
    f.connections.AddNewConnection(*f.pool, QStringLiteral("127.0.0.1"), server.port());
    auto peer = server.waitForPeer();
    if (!peer || !peer->waitForBytes(Connect04.size()))
        return nullptr;
    peer->send(Ok04);
    // The node's own 23-byte ping behind the connect line proves that the OK was read and the link
    // is up. If it does not come the result is null, which callers must check before using the
    // peer.
    return peer->waitForBytes(Connect04.size() + 23) ? std::move(peer) : nullptr;
}

// The peer answers the node's first ping, as a live servent does: the link is not taken for
// dead however long a case runs on a loaded machine.
void answerOurPing(ScriptedPeer &peer)
{
    // The ping follows the connect line directly, so its id is the 16 bytes from there. The pong
    // carries the same id, as that is what ties it to the ping. Call this after establishOutgoing,
    // when the ping has arrived.
    const QByteArray ourPing = peer.received().mid(Connect04.size(), 16);
    peer.send(WireMessages::pong(ourPing, 1, 0, 6346, QStringLiteral("127.0.0.1")));
}

} // namespace

// Most cases watch socketKilled, which gives the slot and the reason, since a peer that sees its
// stream closed cannot tell a time-out from a refusal. Limits are taken from the pool's constants
// through TimeScale, so that the checks follow whatever scale the pool runs at. Lower bounds on
// the elapsed time show that a socket was not closed too early, and the reason shows that the
// intended rule closed it.
class tst_SocketPool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every data row and also after a failed one. The tick offset outlives
    // the fixture, so without the reset a shifted clock would carry over into the next case.
    void cleanup() { setTickCountOffset(0); }
    void slotsAreTakenAndReleased();
    void refusedConnections_data();
    void refusedConnections();
    void unclassifiedStreamsAreCapped();
    void handshakeTimeOuts_data();
    void handshakeTimeOuts();
    void incomingWithoutPingTimesOut();
    void answeredHelperIsClosed();
    void timeOutAcrossTickWrap();
    void backlogRules_data();
    void backlogRules();
    void peerThatStopsReadingIsDropped();
    void peerThatNeverReadsIsClosedWhileTrafficFlows();
    void linkThatNeverAnswersIsClosedAsDead();
    void closeByPeerAndErrors();
    void listenPort_data();
    void listenPort();
};

void tst_SocketPool::slotsAreTakenAndReleased()
{
    PoolFixture f;
    // No slots exist until the first one is asked for, so the upper bound starts at -1.
    QCOMPARE(f.pool->SocketUpperBound(), -1);
    QCOMPARE(f.pool->GetNewSocket(), 0);
    QCOMPARE(f.pool->GetNewSocket(), 1);
    QCOMPARE(f.pool->SocketUpperBound(), 1);
    QCOMPARE(f.pool->Sockets(1)->mvarSockIndex, 1);
    QVERIFY(!f.pool->Sockets(1)->Available);

    cSocket *old = f.pool->Sockets(0);
    QVERIFY(f.pool->KillThisSocket(0, frmSockets::ReasonClosedByUser));
    // Releasing a slot puts a new socket object into it. Pointers from before the kill must not be
    // used any more; here the old one is merely compared.
    QVERIFY(f.pool->Sockets(0) != old);
    QVERIFY(f.pool->Sockets(0)->Available);
    QCOMPARE(int(f.pool->Sockets(0)->SocketType()), int(cSocket::KindFree));
    // Free slots are used again before the pool grows: slot 0 comes back first, then 2, since 1 is
    // still taken.
    QCOMPARE(f.pool->GetNewSocket(), 0);
    QCOMPARE(f.pool->GetNewSocket(), 2);
    // Indexes outside the pool are turned down with false, below 0 as well as past the bound of 2,
    // and do not make it grow.
    QVERIFY(!f.pool->KillThisSocket(-1, frmSockets::ReasonRefused));
    QVERIFY(!f.pool->KillThisSocket(3, frmSockets::ReasonRefused));
    QCOMPARE(f.pool->SocketUpperBound(), 2);
}

void tst_SocketPool::refusedConnections_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("why");
    QTest::newRow("blocked address") << true << QStringLiteral("blocked");
    QTest::newRow("not blocked") << false << QString();
}

void tst_SocketPool::refusedConnections()
{
    QFETCH(bool, blocked);
    QFETCH(QString, why);

    PoolFixture f;
    if (blocked)
        globals().BlockedIPList.add(QStringLiteral("127.0.0.1"));
    QSignalSpy rejected(f.pool.get(), &frmSockets::connectionRejected);
    QSignalSpy accepted(f.pool.get(), &frmSockets::connectionAccepted);
    auto peer = f.peer();
    // One connection must end in exactly one of the two signals, so the sum is awaited and the
    // branches below look at which it was.
    QTRY_COMPARE_WITH_TIMEOUT(rejected.size() + accepted.size(), 1, ScriptedPeer::DefaultTimeoutMs);
    if (blocked) {
        QVERIFY(peer->waitClosed());
        QCOMPARE(rejected.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rejected.at(0).at(1).toString(), why);
        // A blocked address is turned away before a slot is taken for it.
        QCOMPARE(f.pool->SocketUpperBound(), -1);
    } else {
        QCOMPARE(accepted.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(int(f.pool->Sockets(0)->SocketType()), int(cSocket::KindIncoming));
    }
}

void tst_SocketPool::unclassifiedStreamsAreCapped()
{
    PoolFixture f;
    // Real time-outs: the first silent peers must still be waiting when the last one comes,
    // however slowly a loaded machine lets them in.
    TimeScale::setFactor(1.0);
    QSignalSpy rejected(f.pool.get(), &frmSockets::connectionRejected);
    QSignalSpy accepted(f.pool.get(), &frmSockets::connectionAccepted);
    std::vector<std::unique_ptr<ScriptedPeer>> silent;
    // The loop runs from 0 up to and including the maximum, so one peer more than allowed
    // connects.
    for (int i = 0; i <= frmSockets::MaximumUnclassifiedPerAddress; ++i) {
        // The peers are kept in the vector so that their streams stay open; one that went away
        // would make room for the next.
        silent.push_back(f.peer());
        // Waiting for each outcome before the next connect fixes the order, so the one refused
        // must be the last in the vector.
        QTRY_COMPARE_WITH_TIMEOUT(rejected.size() + accepted.size(), i + 1,
                                  ScriptedPeer::DefaultTimeoutMs);
    }
    QCOMPARE(accepted.size(), frmSockets::MaximumUnclassifiedPerAddress);
    QCOMPARE(rejected.size(), 1);
    QVERIFY(silent.back()->waitClosed());
    // Another address still gets in.
    auto other = f.peer(QHostAddress(QStringLiteral("127.0.0.2")));
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), frmSockets::MaximumUnclassifiedPerAddress + 1,
                              ScriptedPeer::DefaultTimeoutMs);
}

void tst_SocketPool::handshakeTimeOuts_data()
{
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("outgoing without an answer") << true << QByteArray();
    // The start of a right answer must not stop the clock; the handshake has to be complete within
    // the limit.
    QTest::newRow("outgoing with half an answer") << true << QByteArray("GNUTELLA");
    QTest::newRow("incoming that says nothing") << false << QByteArray();
    // This has 20 bytes and lacks the two line feeds, so the pool can do nothing but wait for
    // more.
    QTest::newRow("incoming short of 22 bytes") << false << QByteArray("GNUTELLA CONNECT/0.4");
    // The pool answers this head with its OK, yet the handshake is not over: the wait for the
    // final block has to end as well.
    QTest::newRow("0.6 without its final block")
        << false << QByteArray("GNUTELLA CONNECT/0.6\r\n\r\n");
}

void tst_SocketPool::handshakeTimeOuts()
{
    QFETCH(bool, outgoing);
    QFETCH(QByteArray, sent);

    PoolFixture f;
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    ScriptedServer server;
    std::unique_ptr<ScriptedPeer> peer;
    if (outgoing) {
        f.connections.AddNewConnection(*f.pool, QStringLiteral("127.0.0.1"), server.port());
        peer = server.waitForPeer();
    } else {
        peer = f.peer();
    }
    QVERIFY(peer);
    peer->send(sent);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(peer->waitClosed());
    // The pool began to count when it took the socket, before this clock was started. Demanding
    // the full limit could fail on a slow machine, so half of it is enough to rule out an
    // immediate close.
    QVERIFY(clock.elapsed() >= TimeScale::timeoutMs(frmSockets::HandshakeTimeout) / 2);
    QCOMPARE(killReason(kills, 0), int(frmSockets::ReasonTimeOut));
}

void tst_SocketPool::incomingWithoutPingTimesOut()
{
    PoolFixture f;
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    // The first peer is through its handshake before the second connects, which gives it slot 0
    // and the silent one slot 1.
    auto pinging = f.peer(QHostAddress(QStringLiteral("127.0.0.2")));
    pinging->send(Connect04);
    QVERIFY(pinging->waitFor(Ok04));
    pinging->send(ping());
    auto silent = f.peer(QHostAddress(QStringLiteral("127.0.0.3")));
    silent->send(Connect04);
    QVERIFY(silent->waitFor(Ok04));

    // The silent one negotiated later, so the pinging one would have gone first.
    QVERIFY(silent->waitClosed());
    QCOMPARE(killReason(kills, 1), int(frmSockets::ReasonTimeOut));
    QVERIFY(!pinging->isClosed());
    QCOMPARE(f.pool->Sockets(0)->mvarPingIn, 1);
}

void tst_SocketPool::answeredHelperIsClosed()
{
    PoolFixture f;
    // The helper is closed by the next housekeeping, long before it could time out.
    f.connections.setMaximumConnections(0);
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    auto peer = f.peer();
    // With a maximum of 0 this connect is beyond the limit and is taken in as a helper.
    peer->send(Connect04);
    QVERIFY(peer->waitFor(Ok04));
    const QString key = QStringLiteral("127.0.0.1:%1").arg(peer->localPort());
    QCOMPARE(f.connections.connType(key), int(ConnectionReceiver::TypeHelper));
    // What the ping handler does once it has answered a helper connection.
    f.connections.UpdateConnectionStatus(key, ConnectionReceiver::StatusClosed);
    // Together with the closed status above, this is the state in which housekeeping is expected
    // to end the connection.
    f.pool->Sockets(0)->mvarNegotiated = false;
    QElapsedTimer clock;
    clock.start();
    // A ping that comes after the helper has been dealt with must be dropped, as the empty message
    // list at the end shows.
    peer->send(ping());
    QVERIFY(peer->waitClosed());
    // Being faster than the handshake limit, and closed as refused, shows that the time-out was
    // not what ended it.
    QVERIFY(clock.elapsed() < TimeScale::timeoutMs(frmSockets::HandshakeTimeout));
    QCOMPARE(killReason(kills, 0), int(frmSockets::ReasonRefused));
    QCOMPARE(f.messages.messages.size(), 0);
}

void tst_SocketPool::timeOutAcrossTickWrap()
{
    // The offset set below is 2^32 less one housekeeping interval: for an interval of 100 ms it
    // would be 4294967196. The counter then starts again from 0 while the socket waits, and its
    // age must still come out right, neither huge, which would close it at once, nor stuck, which
    // would keep it open.
    PoolFixture f;
    // The tick count wraps shortly after the socket is taken.
    setTickCountOffset(quint32(0) - quint32(TimeScale::ms(frmSockets::HousekeepingInterval)));
    // Started before the peer connects, so the pool's count cannot be ahead of it and the full
    // limit can be demanded, unlike in handshakeTimeOuts.
    QElapsedTimer clock;
    clock.start();
    auto peer = f.peer();
    QVERIFY(peer->waitClosed());
    QVERIFY(clock.elapsed() >= TimeScale::timeoutMs(frmSockets::HandshakeTimeout));
}

void tst_SocketPool::backlogRules_data()
{
    // The socket's unwritten bytes: filled, some released, then a broadcast; afterwards
    // housekeeping ticks with trickle bytes written between them.
    QTest::addColumn<qint64>("fill");
    QTest::addColumn<qint64>("release");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<qint64>("trickle");
    QTest::addColumn<bool>("broadcastSent");
    QTest::addColumn<bool>("routedSent");
    QTest::addColumn<bool>("closed");

    // The line for broadcasts is crossed above 10,000, not at it. The 29 bytes of the search may
    // take the backlog past the line.
    QTest::newRow("10,000 unwritten: sent")
        << qint64(10000) << qint64(0) << 2 << qint64(0) << true << true << false;
    // A broadcast is skipped here, but a message meant for this one link still goes out; that has
    // the higher line of 50,000.
    QTest::newRow("10,001: skipped, kept")
        << qint64(10001) << qint64(0) << 2 << qint64(0) << false << true << false;
    // 10,001 less 2 is 9,999. Being above the line leaves no lasting mark: the next broadcast goes
    // out as soon as the backlog is back under it.
    QTest::newRow("back at 9,999")
        << qint64(10001) << qint64(2) << 0 << qint64(0) << true << true << false;
    QTest::newRow("back after a full drain")
        << qint64(30000) << qint64(30000) << 0 << qint64(0) << true << true << false;
    // The routed message brings the backlog to 50,000 exactly.
    QTest::newRow("50,000 stalled: kept")
        << qint64(49971) << qint64(0) << 3 << qint64(0) << false << true << false;
    // A single tick has nothing to compare with, so it cannot tell a stalled socket from a busy
    // one.
    QTest::newRow("50,001 at one tick: kept")
        << qint64(50001) << qint64(0) << 1 << qint64(0) << false << false << false;
    // The second tick finds the backlog above 50,000 and no byte written since the first, which
    // closes the socket.
    QTest::newRow("50,001 at two stalled ticks: closed")
        << qint64(50001) << qint64(0) << 2 << qint64(0) << false << false << true;
    // The 100 bytes written between ticks come to 300 over four ticks, which leaves 79,700. That
    // is far above the line, but a socket that makes progress is kept; it merely takes no new
    // messages.
    QTest::newRow("above 50,000 but writing: kept")
        << qint64(80000) << qint64(0) << 4 << qint64(100) << false << false << false;
}

void tst_SocketPool::backlogRules()
{
    QFETCH(qint64, fill);
    QFETCH(qint64, release);
    QFETCH(int, ticks);
    QFETCH(qint64, trickle);
    QFETCH(bool, broadcastSent);
    QFETCH(bool, routedSent);
    QFETCH(bool, closed);

    PoolFixture f;
    // The test gives the housekeeping ticks itself.
    f.pool->findChild<cTimer *>()->setEnabled(false);
    QList<HeldSocketControl *> controls;
    // The factory must be in place before the connection is made, because that is when the socket
    // gets its control.
    f.pool->setControlFactory([&controls](QObject *parent) {
        controls.append(new HeldSocketControl(parent));
        return controls.last();
    });
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    ScriptedServer server;
    auto peer = establishOutgoing(f, server);
    QVERIFY(peer);
    const QString key = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // One connection has been made, so the first control is the one of slot 0.
    HeldSocketControl *control = controls.at(0);
    cSocket *socket = f.pool->Sockets(0);

    // Held back from here on and not before, since the handshake still had to reach the peer.
    control->hold();
    // Written to the control directly: the socket itself takes no messages above 50,000, so a
    // backlog of 80,000 could not be built through it.
    control->sendData(QByteArray(fill, 'x'));
    control->release(release);
    const qint64 before = control->held();
    modMain::BroadcastSearch(*f.pool, query(), -1);
    QCOMPARE(control->held() > before, broadcastSent);
    // A skipped broadcast is counted as one dropped message, and the connection is marked with a
    // bandwidth problem.
    QCOMPARE(socket->mvarMessagesDropped, broadcastSent ? 0 : 1);
    QCOMPARE(f.connections.connection(key)->bandwidthProblem, !broadcastSent);
    // A skipped socket stays among the broadcast targets.
    QVERIFY(f.pool->ConnectedSockets().contains(key));
    QCOMPARE(socket->SendAMessageNew(query()), routedSent ? 1 : 0);

    // Bytes are released between ticks and not before the first, so each later tick sees what was
    // written since the one before it.
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick > 0)
            control->release(trickle);
        f.pool->housekeeping();
    }
    QCOMPARE(killReason(kills, 0), closed ? int(frmSockets::ReasonSendBacklog) : 0);
}

void tst_SocketPool::peerThatStopsReadingIsDropped()
{
    PoolFixture f;
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    ScriptedServer server;
    auto peer = establishOutgoing(f, server);
    QVERIFY(peer);
    // Without the pong the link could be closed as dead first, and the reason checked below would
    // be the wrong one.
    answerOurPing(*peer);
    peer->stopReading();
    // A large message fills the system's buffers and then the control's own.
    const QByteArray big = QByteArray(16, 'q') + QByteArray("\x80\x07\x00", 3) +
                           QByteArray("\x00\x00\x01\x00", 4) + QByteArray(65536, 'x');
    // Above the close line the socket takes no more messages; once the system's buffers are
    // full too, two housekeeping ticks without a byte written close it.
    for (int i = 0; i < 4000 && kills.isEmpty(); ++i) {
        // Each message has 16 + 3 + 4 + 65,536 = 65,559 bytes, its length field being 65,536 with
        // the low byte first. Once the socket refuses messages, the further calls add nothing and
        // the loop just waits for the close.
        f.pool->Sockets(0)->SendAMessageNew(big);
        // Runs the event loop for up to a millisecond, in which bytes are written and housekeeping
        // gets its turn.
        kills.wait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(kills.size(), 1, ScriptedPeer::DefaultTimeoutMs);
    QCOMPARE(killReason(kills, 0), int(frmSockets::ReasonSendBacklog));
    // The closed link must be gone from the broadcast targets too.
    QCOMPARE(f.pool->ConnectedSockets().count(), 0);
}

void tst_SocketPool::peerThatNeverReadsIsClosedWhileTrafficFlows()
{
    PoolFixture f;
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    ScriptedServer readingServer, stalledServer;
    auto reading = establishOutgoing(f, readingServer);
    QVERIFY(reading);
    answerOurPing(*reading);
    auto stalled = establishOutgoing(f, stalledServer);
    QVERIFY(stalled);
    answerOurPing(*stalled);
    stalled->stopReading();
    // Has to be announced before the warning is logged. It is a check as well: Qt Test fails the
    // case if the message does not come.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("closed 127\\.0\\.0\\.1:%1: it took no "
                                                        "byte of the \\d+ waiting for it in 30 s")
                                             .arg(stalledServer.port())));

    // Queries go out one after another, each taken by the reading peer before the next. The
    // stalled peer's bytes back up once the system's buffers are full; broadcasts then skip it.
    const qsizetype before = reading->received().size();
    QByteArray sent;
    // The stalled link was made second and so has slot 1.
    SocketControl *stalledControl = f.pool->Sock(1);
    qint64 taken = stalledControl->bytesWrittenTotal();
    const qint64 idleLimit = TimeScale::timeoutMs(frmSockets::BacklogIdleTimeout);
    QElapsedTimer sinceTaken; // since the stalled peer's side last took a byte
    sinceTaken.start();
    // Closed no sooner than the limit allows (less one housekeeping tick), and no later than a
    // loaded machine may take after it.
    const qint64 latest = idleLimit + TimeScale::SlowestAnswerMs;
    // Ends with the kill, or when the stalled side has taken nothing for longer than allowed; the
    // count of 100,000 keeps a broken rule from running on for ever.
    for (int i = 0; kills.isEmpty() && sinceTaken.elapsed() <= latest && i < 100000; ++i) {
        // The id is the running number filled up with dots to 16 bytes, so no two searches are
        // alike. The length bytes a3 0f are 0x0fa3 = 4003, which is the body's 2 + 4000 + 1.
        QByteArray message = QByteArray::number(i).leftJustified(16, '.') +
                             QByteArray("\x80\x07\x00", 3) + QByteArray("\xa3\x0f\x00\x00", 4) +
                             QByteArray(2, '\0') + QByteArray(4000, 'a') + QByteArray(1, '\0');
        modMain::BroadcastSearch(*f.pool, message, -1);
        sent += message;
        // The reading peer has everything before the next search is sent, so its own backlog
        // cannot grow and cause a skipped broadcast.
        QVERIFY(reading->waitForBytes(before + sent.size()));
        QTest::qWait(2);
        // The order of the two conditions matters: after the kill the control may be gone, so it
        // must not be asked any more.
        if (kills.isEmpty() && stalledControl->bytesWrittenTotal() != taken) {
            taken = stalledControl->bytesWrittenTotal();
            // The system's buffers go on taking bytes for a while after the peer stops reading.
            // The limit runs from the last byte taken, not from the moment the peer stopped.
            sinceTaken.restart();
        }
    }
    QCOMPARE(kills.size(), 1);
    QCOMPARE(killReason(kills, 1), int(frmSockets::ReasonSendBacklog));
    const qint64 quiet = sinceTaken.elapsed();
    QVERIFY2(quiet >= idleLimit - TimeScale::ms(frmSockets::HousekeepingInterval) &&
                 quiet <= latest,
             qPrintable(QString::number(quiet)));
    // Dropping one slow link must not disturb the other: every search arrived there whole, in
    // order and with nothing in between.
    QCOMPARE(reading->received().mid(before), sent);
    QCOMPARE(f.pool->ConnectedSockets().count(), 1);
}

// A peer that reads our pings and never sends a byte back is taken for dead, and its address
// may link again.
void tst_SocketPool::linkThatNeverAnswersIsClosedAsDead()
{
    PoolFixture f;
    QSignalSpy kills(f.pool.get(), &frmSockets::socketKilled);
    ScriptedServer server;
    // Started before the link exists, so the elapsed time cannot come out shorter than the silence
    // the pool measured.
    QElapsedTimer beforeOurPing;
    beforeOurPing.start();
    auto peer = establishOutgoing(f, server);
    QVERIFY(peer);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("closed 127\\.0\\.0\\.1:%1: No reply to "
                                                           "alive pings in 120 s")
                                                .arg(server.port())));

    const qint64 deadAfter = TimeScale::timeoutMs(frmSockets::DeadLinkTimeout);
    QVERIFY(peer->waitClosed(int(3 * deadAfter)));
    QVERIFY(beforeOurPing.elapsed() >= deadAfter);
    QCOMPARE(killReason(kills, 0), int(frmSockets::ReasonTimeOut));
    // Our pings went out on the link while it was silent: the first one and alive ones.
    int pings = 0;
    // The received bytes are cut into messages behind the connect line, and the pings among them
    // counted. At least two are needed: the one after the handshake and one sent to see whether
    // the peer is alive.
    for (const QByteArray &message : WireMessages::cut(peer->received().mid(Connect04.size())))
        pings += WireMessages::functionOf(message) == WireMessages::Ping ? 1 : 0;
    QVERIFY2(pings >= 2, qPrintable(QString::number(pings)));
    auto again = f.peer();
    again->send(Connect04);
    QVERIFY(again->waitFor(Ok04));
}

void tst_SocketPool::closeByPeerAndErrors()
{
    PoolFixture f;
    QSignalSpy closes(&f.connections, &BasicConnections::connectionClosed);
    {
        // Peer and server live in this block; leaving it destroys them and so closes the stream
        // from the far side.
        ScriptedServer server;
        auto peer = establishOutgoing(f, server);
        QVERIFY(peer);
    }
    QTRY_COMPARE_WITH_TIMEOUT(closes.size(), 1, ScriptedPeer::DefaultTimeoutMs);
    QCOMPARE(closes.at(0).at(2).toInt(), int(frmSockets::ReasonClosedByPeer));
    QCOMPARE(f.pool->ConnectedSockets().count(), 0);

    // Nothing listens there: the connection is refused.
    const ClosedPort closed;
    f.connections.AddNewConnection(*f.pool, QStringLiteral("127.0.0.1"), closed.port());
    QTRY_COMPARE_WITH_TIMEOUT(closes.size(), 2, ScriptedPeer::DefaultTimeoutMs);
    // When the connect itself fails, the reason is the socket's error code and not one of the
    // pool's own reasons.
    QCOMPARE(closes.at(1).at(2).toInt(), int(SocketControl::ErrorRefused));
    QVERIFY(f.pool->Sockets(0)->Available);

    // The same on a download socket ends the download with stop reason 1 and frees the slot.
    const int index = f.pool->GetNewSocket();
    // The kind set here decides who is told of the failure: the download side, not the connection
    // list.
    f.pool->Sockets(index)->setSocketType(cSocket::KindDownload);
    f.pool->Sockets(index)->mvarListKey = QStringLiteral("song.mp31000");
    f.pool->connectSocket(index, QStringLiteral("127.0.0.1"), closed.port());
    QTRY_COMPARE_WITH_TIMEOUT(f.downloads->killReasons.size(), 1, ScriptedPeer::DefaultTimeoutMs);
    QVERIFY(f.downloads->killReasons.at(0).startsWith(QLatin1String("1 ")));
    QVERIFY(f.pool->Sockets(index)->Available);
}

void tst_SocketPool::listenPort_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("listening");

    // An empty text stands for the port the pool holds at that moment, which is not known until
    // the test runs; the %1 is filled in there.
    QTest::newRow("free port") << QString() << QStringLiteral("Current port: %1") << false << true;
    // Zero and text that is no number both mean that listening is turned off on purpose: a plain
    // label and no request for the options.
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("Listening Disabled") << false
                          << false;
    QTest::newRow("no number") << QStringLiteral("abc") << QStringLiteral("Listening Disabled")
                               << false << false;
    QTest::newRow("port in use") << QStringLiteral("in use")
                                 << QStringLiteral("Port unavailable, please try a different one.")
                                 << true << false;
    // 70000 is a number, but above 65535, the highest port. It is treated like a port in use: bold
    // label, and the options are asked for.
    QTest::newRow("out of range") << QStringLiteral("70000")
                                  << QStringLiteral("Port unavailable, please try a different one.")
                                  << true << false;
}

void tst_SocketPool::listenPort()
{
    QFETCH(QString, portText);
    QFETCH(QString, label);
    QFETCH(bool, bold);
    QFETCH(bool, listening);

    PoolFixture f;
    QTcpServer occupier;
    if (portText.isEmpty()) {
        // The port the pool's listener holds now: reopened at once by the same listener.
        portText = QString::number(f.pool->listenPort());
        label = label.arg(portText);
    } else if (portText == QLatin1String("in use")) {
        // Port 0 lets the system pick a free one, which is then taken for sure when the pool tries
        // it.
        occupier.listen(QHostAddress::LocalHost, 0);
        portText = QString::number(occupier.serverPort());
    }
    const qint32 portBefore = globals().Port;
    QSignalSpy labels(f.pool.get(), &frmSockets::portLabelChanged);
    QSignalSpy options(f.pool.get(), &frmSockets::portOptionsRequested);
    f.pool->Init_Listen_Port(portText);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.at(0).at(0).toString(), label);
    QCOMPARE(labels.at(0).at(1).toBool(), bold);
    QCOMPARE(options.size(), bold ? 1 : 0);
    // In the failing rows the old listener is gone as well: a change that does not work out leaves
    // the pool not listening.
    QCOMPARE(f.pool->listenPort() != 0, listening);
    if (listening)
        QCOMPARE(globals().Port, portText.toInt());
    else if (bold)
        QCOMPARE(globals().Port, portBefore);
    else
        QCOMPARE(globals().Port, 0);
    // The low byte comes first: port 6346 is 0x18ca and gives ca 18. Without a listener both bytes
    // are zero, even where globals().Port keeps its former number because the new port was
    // unavailable.
    QCOMPARE(globals().MyPortBytes,
             listening ? QByteArray(1, char(globals().Port & 0xff)) + char(globals().Port >> 8)
                       : QByteArray(2, '\0'));
}

QTEST_MAIN(tst_SocketPool)
#include "tst_socketpool.moc"
