// The five message handlers on real loopback connections: what is answered, forwarded,
// routed back, delivered to the client's receivers, or dropped.

#include "broadcasts.h"
#include "routerfixture.h"

#include <QTest>
#include <QtEndian>

using namespace WireMessages;

namespace {

// The two peers need different addresses, because the manager refuses a second link from an
// address it already has.
const QString AddressA = QStringLiteral("127.0.0.2");
const QString AddressB = QStringLiteral("127.0.0.3");

// The first 17 bytes of a message: the identifier and the function. TTL and hops come after them,
// so a wait for this text finds the message whatever the forwarding did to those two.
QByteArray head(const QByteArray &guid, quint8 function)
{
    return guid + char(function);
}

// How a message left the node, and how it should have: lowered and raised once, or not at all.
QString forwarding(const QByteArray &passed)
{
    return passed.isEmpty()
               ? QStringLiteral("not forwarded")
               : QStringLiteral("TTL %1 hops %2").arg(ttlOf(passed)).arg(hopsOf(passed));
}

// For TTL 3 and hops 2 this gives "TTL 2 hops 3". Comparing texts lets a failed test show at once
// what was sent on.
QString expectedForwarding(bool forwarded, int ttl, int hops)
{
    return forwarded ? QStringLiteral("TTL %1 hops %2").arg(ttl - 1).arg(hops + 1)
                     : QStringLiteral("not forwarded");
}

// Sends a query from one peer and waits until the node has forwarded it to the other: the
// query's identifier, empty when it did not arrive.
QByteArray queryAcross(ScriptedPeer &from, ScriptedPeer &to)
{
    // A new identifier each time keeps the query from being dropped as a repeat. Once it has
    // crossed, the node also knows the way back for hits with that identifier.
    const QByteArray guid = newGuid();
    from.send(WireMessages::query(guid, 3, 0, "some song"));
    return to.waitFor(head(guid, Query)) ? guid : QByteArray();
}

} // namespace

// The usual course is to connect peer A and often peer B, send from one, and look at what the
// other received and at the receivers and counters of the fixture. Many checks are about something
// that must not arrive. For these the sync calls are the barrier: a link keeps its order, so once
// a later message has made the trip, an earlier one that is missing was really dropped.
class tst_Handlers : public QObject
{
    Q_OBJECT

private slots:
    void establishing();
    void ping_data();
    void ping();
    void pingAnswers_data();
    void pingAnswers();
    void routedPong_data();
    void routedPong();
    void ownPong();
    void query_data();
    void query();
    void wholeListQuery();
    void pushForMe_data();
    void pushForMe();
    void pushConnectCap_data();
    void pushConnectCap();
    void routedPush_data();
    void routedPush();
    void queryHit_data();
    void queryHit();
    void hitForOwnSearch();
    void unroutedHitSteersNoPush();
    void helperConnection();
    void broadcastPingToBusySockets_data();
    void broadcastPingToBusySockets();
    void broadcastSearchAndPush();
};

void tst_Handlers::establishing()
{
    RouterFixture fixture;
    QByteArray ownPing;
    auto peer = fixture.establishedPeer(AddressA, &ownPing);
    QVERIFY(peer);
    QCOMPARE(ownPing.size(), 16);
    QCOMPARE(fixture.pool->ConnectedSockets().count(), 1);
    // The node's own ping is entered with a special mark in place of a connection, which is how a
    // later pong is known to be for the node itself.
    QCOMPARE(cMessages::instance().PingExist(ownPing), cMessages::OwnPing);

    // A second ping gets its pong, but the own ping went out once.
    QVERIFY(RouterFixture::sync(*peer));
    int ownPings = 0;
    for (const QByteArray &message : cut(peer->received()))
        ownPings += functionOf(message) == Ping ? 1 : 0;
    QCOMPARE(ownPings, 1);
    QCOMPARE(cStat::instance().PingOutMe, 1);
}

// Expired and dead are two different ends. An expired ping is dropped altogether, while a dead one
// is still answered and merely not sent on. TTL 8 and hops 7 are expired.
void tst_Handlers::ping_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("forwarded");

    QTest::newRow("TTL 3 hops 2 forwarded as 2/3") << 3 << 2 << true << true;
    QTest::newRow("TTL 7 hops 3 dead but answered") << 7 << 3 << true << false;
    QTest::newRow("TTL 1 dead but answered") << 1 << 0 << true << false;
    QTest::newRow("TTL 8 expired") << 8 << 0 << false << false;
    QTest::newRow("hops 7 expired") << 2 << 7 << false << false;
}

void tst_Handlers::ping()
{
    QFETCH(int, ttl);
    QFETCH(int, hops);
    QFETCH(bool, answered);
    QFETCH(bool, forwarded);

    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    const QByteArray guid = newGuid();
    a->send(WireMessages::ping(guid, ttl, hops));
    QVERIFY(RouterFixture::sync(*a));
    QVERIFY(RouterFixture::syncForwarding(*a, *b));

    QCOMPARE(!find(a->received(), Pong, guid).isEmpty(), answered);
    const QByteArray passed = find(b->received(), Ping, guid);
    QCOMPARE(forwarding(passed), expectedForwarding(forwarded, ttl, hops));

    // The same ping again is a repeat: neither answered nor forwarded.
    if (answered) {
        // The first pong carries the same identifier, so only the bytes received after this point
        // may be searched for a second one.
        const qsizetype before = a->received().size();
        a->send(WireMessages::ping(guid, ttl, hops));
        QVERIFY(RouterFixture::sync(*a));
        QVERIFY(find(a->received().mid(before), Pong, guid).isEmpty());
        QCOMPARE(cStat::instance().PingRepeat, 1);
    }
}

// The port column carries two special values: -1 for no answer at all and 1 for the listening
// port, which is known only once the fixture runs. 0 is meant literally, as the port of a null
// pong.
void tst_Handlers::pingAnswers_data()
{
    QTest::addColumn<bool>("firewalled");
    QTest::addColumn<int>("hops");
    QTest::addColumn<int>("pongPort"); // -1: no answer, 1: the listening port

    QTest::newRow("own pong") << false << 2 << 1; // 1: the listening port
    QTest::newRow("firewalled, from the neighbour: null pong") << true << 0 << 0;
    QTest::newRow("firewalled, from further away: nothing") << true << 2 << -1;
}

void tst_Handlers::pingAnswers()
{
    QFETCH(bool, firewalled);
    QFETCH(int, hops);
    QFETCH(int, pongPort);

    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    QVERIFY(a);
    // Set only after the peer is connected, so that the handshake and the first exchange run in
    // the ordinary state.
    globals().Firewalled = firewalled;
    const QByteArray guid = newGuid();
    a->send(WireMessages::ping(guid, 3, hops));
    // While firewalled, the result of this sync is not relied on. The one after the flag is
    // cleared is the real barrier: when it succeeds, the ping sent before it has been handled.
    QVERIFY(RouterFixture::sync(*a) || firewalled);
    if (firewalled) {
        // The sync ping (hops 0) is answered with a null pong as well.
        globals().Firewalled = false;
        QVERIFY(RouterFixture::sync(*a));
    }
    const QByteArray answer = find(a->received(), Pong, guid);
    QCOMPARE(answer.isEmpty(), pongPort < 0);
    if (pongPort >= 0) {
        // The port is the first field of the payload, directly behind the 23-byte header, in
        // little-endian order.
        QCOMPARE(int(qFromLittleEndian<quint16>(answer.constData() + 23)),
                 pongPort == 1 ? int(fixture.pool->listenPort()) : pongPort);
        // A null pong goes out with TTL 1, enough for the neighbour that asked and no further. An
        // ordinary pong gets the configured TTL.
        QCOMPARE(ttlOf(answer), pongPort == 0 ? 1 : int(globals().TTL));
    }
}

// The rows fall into three kinds of failure: a bad address or port, an expired TTL and a dead
// message. Only the first kind raises the bad address counter checked below.
void tst_Handlers::routedPong_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("forwarded");

    QTest::newRow("forwarded") << 6346 << QStringLiteral("127.0.0.9") << 5 << 1 << true;
    QTest::newRow("port 0 invalid") << 0 << QStringLiteral("127.0.0.9") << 5 << 1 << false;
    QTest::newRow("multicast address invalid")
        << 6346 << QStringLiteral("224.0.0.1") << 5 << 1 << false;
    QTest::newRow("TTL 15 expired") << 6346 << QStringLiteral("127.0.0.9") << 15 << 1 << false;
    QTest::newRow("TTL 1 dead") << 6346 << QStringLiteral("127.0.0.9") << 1 << 1 << false;
    QTest::newRow("hops 14 dead") << 6346 << QStringLiteral("127.0.0.9") << 5 << 14 << false;
}

void tst_Handlers::routedPong()
{
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(int, ttl);
    QFETCH(int, hops);
    QFETCH(bool, forwarded);

    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    // Firewalled, the node answers no ping from further away itself: any pong is B's.
    globals().Firewalled = true;
    const QByteArray guid = newGuid();
    a->send(WireMessages::ping(guid, 3, 1));
    // B may answer only after the ping has reached it. A pong is led back by the identifier of the
    // ping, and the node knows that way only after it has handled the ping.
    QVERIFY(b->waitFor(head(guid, Ping)));
    b->send(pong(guid, ttl, hops, quint16(port), address, 3, 4096));
    QVERIFY(RouterFixture::sync(*b));
    QVERIFY(RouterFixture::syncForwarding(*b, *a));

    const QByteArray back = find(a->received(), Pong, guid);
    QCOMPARE(forwarding(back), expectedForwarding(forwarded, ttl, hops));
    // Counted for port 0 and for the multicast address, not for pongs that are dropped because of
    // TTL or hops.
    QCOMPARE(cStat::instance().PongBadIPPort, port == 0 || address.startsWith(u"224") ? 1 : 0);
    // The cache takes any announced host with a port.
    QCOMPARE(fixture.hosts.getCount(), port == 0 ? 0 : 1);
}

void tst_Handlers::ownPong()
{
    RouterFixture fixture;
    fixture.manager.setDisconnectFreeloaders(true);
    QByteArray ownPing;
    auto a = fixture.establishedPeer(AddressA, &ownPing);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    // The identifier is that of the node's own ping to A, so the pong ends here. It is counted as
    // the node's own and fills A's row, and B must not see it.
    a->send(pong(ownPing, 7, 0, 6346, QStringLiteral("127.0.0.9"), 12, 2048));
    QVERIFY(RouterFixture::sync(*a));
    QVERIFY(RouterFixture::syncForwarding(*a, *b));
    QVERIFY(find(b->received(), Pong, ownPing).isEmpty());
    QCOMPARE(cStat::instance().PongInMe, 1);
    // A was connected first, so its row is expected at the head of the list.
    const cConnection *record =
        fixture.manager.connection(fixture.manager.connections().first()->connKey);
    QCOMPARE(record->connShared, QStringLiteral("12/") + modMain::FormatKB(2048));
    QCOMPARE(record->connHosts, 1);

    // A freeloading incoming neighbour is closed at its first own pong.
    QByteArray ownPingB;
    for (const QByteArray &message : cut(b->received())) {
        if (functionOf(message) == Ping)
            ownPingB = message.left(16);
    }
    // Zero files and zero kilobytes are what makes B a freeloader. A announced 12 files above.
    b->send(pong(ownPingB, 7, 0, 6346, QStringLiteral("127.0.0.10"), 0, 0));
    QVERIFY(b->waitClosed());
}

// Being answered and being forwarded are decided separately: a dead query still reaches the
// library, a query asking for more speed than ours is only sent on, and expired or spam queries
// get neither.
void tst_Handlers::query_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("hops");
    QTest::addColumn<int>("minimumSpeed");
    QTest::addColumn<bool>("forwarded");
    QTest::addColumn<bool>("answered");

    QTest::newRow("forwarded and answered")
        << QByteArray("some song") << 3 << 1 << 0 << true << true;
    QTest::newRow("TTL 1 dead but answered")
        << QByteArray("some song") << 1 << 1 << 0 << false << true;
    QTest::newRow("hops 6 dead but answered")
        << QByteArray("some song") << 1 << 6 << 0 << false << true;
    QTest::newRow("TTL 8 expired") << QByteArray("some song") << 8 << 0 << 0 << false << false;
    QTest::newRow("hops 7 expired") << QByteArray("some song") << 1 << 7 << 0 << false << false;
    QTest::newRow("minimum speed above ours: forwarded only")
        << QByteArray("some song") << 3 << 1 << 100 << true << false;
    QTest::newRow("spam") << QByteArray("mp3") << 3 << 1 << 0 << false << false;
}

void tst_Handlers::query()
{
    QFETCH(QByteArray, text);
    QFETCH(int, ttl);
    QFETCH(int, hops);
    QFETCH(int, minimumSpeed);
    QFETCH(bool, forwarded);
    QFETCH(bool, answered);

    RouterFixture fixture;
    // 56 lies between the minimum speeds in the table, 0 and 100, so only the row asking for 100
    // goes unanswered.
    globals().ConnectionSpeed = 56;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    const QByteArray guid = newGuid();
    a->send(WireMessages::query(guid, ttl, hops, text, quint16(minimumSpeed)));
    QVERIFY(RouterFixture::syncForwarding(*a, *b));

    const QByteArray passed = find(b->received(), Query, guid);
    QCOMPARE(forwarding(passed), expectedForwarding(forwarded, ttl, hops));
    QCOMPARE(fixture.library.queries.contains(text), answered);
    QCOMPARE(fixture.monitor.queries.contains(text), answered);

    // Seen before: dropped as a repeat, whatever else it is.
    const qint64 repeats = cStat::instance().SearchRepeat;
    const qsizetype queued = fixture.library.queries.size();
    // Sent with TTL 3 and hops 0 whatever the row says, so that nothing but the known identifier
    // can stop it.
    a->send(WireMessages::query(guid, 3, 0, text));
    QVERIFY(RouterFixture::sync(*a));
    // An expired query leaves no record, so the second one counts as new: the row with TTL 8 adds
    // no repeat. The spam row has valid limits and is recorded although it was dropped, so there
    // the second one is a repeat.
    const bool recorded = ttl <= 7 && hops <= 6;
    QCOMPARE(cStat::instance().SearchRepeat, repeats + (recorded ? 1 : 0));
    // Without a record the second query is handled as a new one and may well be queued, so the
    // size is only compared in the other rows.
    if (recorded)
        QCOMPARE(fixture.library.queries.size(), queued);
}

void tst_Handlers::wholeListQuery()
{
    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    const QByteArray guid = newGuid();
    // TTL 20 and a repeat: the request for the whole list is still queued, and never routed.
    a->send(WireMessages::query(guid, 20, 0, "    "));
    a->send(WireMessages::query(guid, 20, 0, "    "));
    QVERIFY(RouterFixture::syncForwarding(*a, *b));
    QCOMPARE(fixture.library.queries.count("    "), 2);
    QCOMPARE(cStat::instance().BigSearchesOfMe, 2);
    QVERIFY(find(b->received(), Query, guid).isEmpty());
    // No record is made for such a request. That is why the second one, with the same identifier,
    // was not taken for a repeat.
    QCOMPARE(cMessages::instance().SearchExist(guid), -1);

    // During a scan it takes the ordinary road and the spam test drops it.
    globals().LibraryScanning = true;
    // A new identifier and an ordinary TTL rule out the repeat and expiry tests as the reason for
    // the drop.
    a->send(WireMessages::query(newGuid(), 3, 0, "    "));
    QVERIFY(RouterFixture::sync(*a));
    QCOMPARE(fixture.library.queries.count("    "), 2);
}

// A push is delivered only if the node could connect to the requester it names. The first and the
// last row have the same requester and port and differ only in the binding, which decides whether
// a loopback address counts as our own.
void tst_Handlers::pushForMe_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("bound"); // to 127.0.0.1, else to every address
    QTest::addColumn<bool>("delivered");

    const QString requester = QStringLiteral("127.0.0.9");
    QTest::newRow("routable requester") << requester << 6347 << true << true;
    QTest::newRow("port 0") << requester << 0 << true << false;
    QTest::newRow("our own address") << QStringLiteral("127.0.0.1") << 6347 << true << false;
    QTest::newRow("multicast") << QStringLiteral("224.0.0.1") << 6347 << true << false;
    QTest::newRow("this network") << QStringLiteral("0.0.0.0") << 6347 << true << false;
    QTest::newRow("blocked") << QStringLiteral("127.0.0.66") << 6347 << true << false;
    QTest::newRow("unbound: every loopback address is ours") << requester << 6347 << false << false;
}

void tst_Handlers::pushForMe()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, bound);
    QFETCH(bool, delivered);

    RouterFixture fixture;
    // Entered for every row, but only the row named blocked uses this address.
    globals().BlockedIPList.add(QStringLiteral("127.0.0.66"));
    auto a = fixture.establishedPeer(AddressA);
    QVERIFY(a);
    if (!bound)
        fixture.pool->setBindAddress(QHostAddress());
    // TTL 200: no TTL test applies to a push for us.
    a->send(WireMessages::push(newGuid(), 200, 0, globals().ClientID, 42, address, quint16(port)));
    QVERIFY(RouterFixture::sync(*a));
    // Counted when the push is recognised as ours, before the requester is looked at, so it is 1
    // in the refused rows too.
    QCOMPARE(cStat::instance().PushInMe, 1);
    QCOMPARE(fixture.pushUploads.pushes.size(), delivered ? 1 : 0);
    if (delivered) {
        QCOMPARE(fixture.pushUploads.pushes.first().fileIndex, 42);
        QCOMPARE(fixture.pushUploads.pushes.first().address, address);
        QCOMPARE(int(fixture.pushUploads.pushes.first().port), port);
    }
}

// Taken from the router's own constant, so the rows stay on either side of the limit if it is
// changed.
void tst_Handlers::pushConnectCap_data()
{
    QTest::addColumn<int>("underWay");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("one below the cap") << MessageRouter::MaximumPushConnects - 1 << true;
    QTest::newRow("at the cap") << MessageRouter::MaximumPushConnects << false;
}

void tst_Handlers::pushConnectCap()
{
    QFETCH(int, underWay);
    QFETCH(bool, delivered);

    RouterFixture fixture;
    // Push uploads still connecting (nothing listens there; all of this runs before the
    // refusals can arrive).
    for (int i = 0; i < underWay; ++i) {
        // Each of these sockets is an upload still connecting, the kind the cap counts. The socket
        // that brings the push below is an incoming one and does not add to them.
        const int index = fixture.pool->GetNewSocket();
        fixture.pool->Sockets(index)->setSocketType(cSocket::KindUpload);
        fixture.pool->connectSocket(index, QStringLiteral("127.0.0.9"), 1);
    }
    const int index = fixture.pool->GetNewSocket();
    cSocket *socket = fixture.pool->Sockets(index);
    socket->setSocketType(cSocket::KindIncoming);
    // Marking the socket as negotiated lets the push be handed in directly. No event loop runs, so
    // the uploads above are all still connecting when it is judged.
    socket->mvarNegotiated = true;
    socket->NewSocketData(WireMessages::push(newGuid(), 3, 0, globals().ClientID, 1,
                                             QStringLiteral("127.0.0.8"), 6346));
    // The push is counted even when the cap keeps it from being delivered.
    QCOMPARE(socket->mvarPushInMine, 1);
    QCOMPARE(fixture.pushUploads.pushes.size(), delivered ? 1 : 0);
}

void tst_Handlers::routedPush_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("forwarded");

    QTest::newRow("forwarded") << 3 << 0 << true;
    QTest::newRow("TTL 1 dead") << 1 << 0 << false;
    QTest::newRow("TTL 15 expired") << 15 << 0 << false;
}

void tst_Handlers::routedPush()
{
    QFETCH(int, ttl);
    QFETCH(int, hops);
    QFETCH(bool, forwarded);

    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    // A's query reaches B; B's hit goes back to A and leaves a push route to B's servent.
    const QByteArray queryGuid = queryAcross(*a, *b);
    QVERIFY(!queryGuid.isEmpty());
    // A push names the servent it is for, not a connection. The node learns which connection leads
    // there from the servent identifier in a hit it has passed back.
    const QByteArray servent = newGuid();
    b->send(WireMessages::queryHit(queryGuid, 5, 0, servent));
    // Once the hit has come back to A the push route exists. A push sent earlier could find none.
    QVERIFY(a->waitFor(head(queryGuid, QueryHit)));

    const QByteArray pushGuid = newGuid();
    a->send(WireMessages::push(pushGuid, ttl, hops, servent, 7, QStringLiteral("127.0.0.2"), 6346));
    QVERIFY(RouterFixture::syncForwarding(*a, *b));
    const QByteArray passed = find(b->received(), Push, pushGuid);
    QCOMPARE(forwarding(passed), expectedForwarding(forwarded, ttl, hops));
    // A dead push is counted twice, an expired one once. TTL 3 gives 1, 0, 0 for others, dead and
    // expired; TTL 1 gives 1, 1, 0; TTL 15 gives 0, 0, 1.
    QCOMPARE(cStat::instance().PushInOthers, ttl <= 14 ? 1 : 0);
    QCOMPARE(cStat::instance().PushDead, ttl == 1 ? 1 : 0);
    QCOMPARE(cStat::instance().PushExpired, ttl > 14 ? 1 : 0);
}

// Hits may travel further than queries: hops 15 still passes and leaves as 16, whereas a query
// with hops 7 is already expired.
void tst_Handlers::queryHit_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("forwarded");

    QTest::newRow("hops 15 TTL 2 forwarded as 16/1") << 2 << 15 << true;
    QTest::newRow("TTL 1 dead") << 1 << 3 << false;
    QTest::newRow("hops 16 expired") << 5 << 16 << false;
    QTest::newRow("TTL 16 expired") << 16 << 0 << false;
}

void tst_Handlers::queryHit()
{
    QFETCH(int, ttl);
    QFETCH(int, hops);
    QFETCH(bool, forwarded);

    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    const QByteArray queryGuid = queryAcross(*a, *b);
    QVERIFY(!queryGuid.isEmpty());
    b->send(WireMessages::queryHit(queryGuid, ttl, hops, newGuid()));
    QVERIFY(RouterFixture::syncForwarding(*b, *a));

    const QByteArray back = find(a->received(), QueryHit, queryGuid);
    QCOMPARE(forwarding(back), expectedForwarding(forwarded, ttl, hops));
    // The spy gets the hit in every row, also when it is expired or dead. TTL and hops only decide
    // whether it is sent on to A.
    QCOMPARE(fixture.spy.hits.size(), 1);
    QCOMPARE(cStat::instance().SearchHitsInOthers, 1);
}

void tst_Handlers::hitForOwnSearch()
{
    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    QVERIFY(a);
    fixture.searches.ownGuid = newGuid();
    // Entering the query with the own mark makes the node keep hits for it instead of looking for
    // a connection to pass them to.
    cMessages::instance().AddQuery(fixture.searches.ownGuid, cMessages::OwnQuery);
    const QByteArray servent = newGuid();
    a->send(WireMessages::queryHit(fixture.searches.ownGuid, 5, 1, servent));
    QVERIFY(RouterFixture::sync(*a));
    QCOMPARE(fixture.searches.hits.size(), 1);
    QCOMPARE(fixture.spy.hits.size(), 0);
    // A hit for an own search goes to the search receiver and leaves no push route, unlike a hit
    // that is passed on for others.
    QCOMPARE(cMessages::instance().PushExist(servent), -1);
    QCOMPARE(cStat::instance().SearchHitsInMe, 1);

    // The worm's hits are dropped before anything sees them.
    a->send(WireMessages::queryHit(fixture.searches.ownGuid, 5, 1,
                                   QByteArray::fromHex("EDDFEA1D").repeated(4)));
    QVERIFY(RouterFixture::sync(*a));
    // Still the one hit from before: the second carried the search's own identifier and was
    // dropped only because of its servent identifier.
    QCOMPARE(fixture.searches.hits.size(), 1);
    QCOMPARE(cSpamTester::instance().VirusBlocked, 1);
}

void tst_Handlers::unroutedHitSteersNoPush()
{
    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    QVERIFY(a);
    const QByteArray servent = newGuid();
    // The identifier belongs to no query the node has seen, so there is no way back for the hit.
    // It counts as a routing error, and no push route may come from it: compare routedPush, where
    // a hit that was routed does leave one.
    a->send(WireMessages::queryHit(newGuid(), 5, 1, servent));
    QVERIFY(RouterFixture::sync(*a));
    QCOMPARE(cStat::instance().SearchHitsInRoutingError, 1);
    QCOMPARE(cMessages::instance().PushExist(servent), -1);
}

void tst_Handlers::helperConnection()
{
    RouterFixture fixture;
    // One connection at most: a second peer is taken as a helper.
    fixture.manager.InitHostStuff(false, 1, false, true);
    // Of these two hosts only the first can be handed on, as the second is a multicast address.
    // Together with the null pong that makes two pongs.
    fixture.hosts.AddHostToCatcher(QStringLiteral("127.0.0.9:6346"), 1, 2);
    fixture.hosts.AddHostToCatcher(QStringLiteral("224.0.0.1:6346"), 1, 2);
    // Takes the only place there is, so the next peer finds the node full.
    auto a = fixture.establishedPeer(AddressA);
    QVERIFY(a);

    ScriptedPeer helper(QHostAddress(AddressB), QHostAddress::LocalHost,
                        fixture.pool->listenPort());
    QVERIFY(helper.waitConnected());
    helper.send("GNUTELLA CONNECT/0.4\n\n");
    QVERIFY(helper.waitFor("GNUTELLA OK\n\n"));
    QCOMPARE(fixture.manager.TempConnections(), 1);
    const QByteArray guid = newGuid();
    helper.send(WireMessages::ping(guid, 7, 0));
    // The null pong and a pong for each cached host that can be handed on, then the close.
    QVERIFY(helper.waitClosed());
    QList<QByteArray> pongs;
    for (const QByteArray &message : cut(helper.received())) {
        // The identifier leaves only the answers to the helper's ping.
        if (functionOf(message) == Pong && message.startsWith(guid))
            pongs.append(message);
    }
    QCOMPARE(pongs.size(), 2);
    // The null pong with port 0 comes first and the cached host after it.
    QCOMPARE(qFromLittleEndian<quint16>(pongs.at(0).constData() + 23), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(pongs.at(1).constData() + 23), quint16(6346));
    QCOMPARE(fixture.manager.TempConnections(), 0);
    // Only A is left: the helper's close lowers both the temporary and the open count.
    QCOMPARE(fixture.manager.ConnectionsOpen(), 1);
    // The helper never joined the broadcasts.
    QCOMPARE(fixture.pool->ConnectedSockets().count(), 1);
}

// A socket that is still sending gets a broadcast ping only if it has TTL 1. With TTL 2 the ping
// is dropped there and counted, which leaves one of the two sockets.
void tst_Handlers::broadcastPingToBusySockets_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("sent");

    QTest::newRow("TTL 1 goes to busy sockets too") << 1 << 2;
    QTest::newRow("TTL 2 is dropped on busy sockets") << 2 << 1;
}

void tst_Handlers::broadcastPingToBusySockets()
{
    QFETCH(int, ttl);
    QFETCH(int, sent);

    RouterFixture fixture;
    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    const QList<int> targets = fixture.pool->broadcastTargets();
    QCOMPARE(targets.size(), 2);
    cSocket *busy = fixture.pool->Sockets(targets.last());
    // Set by hand, since over loopback the data would be gone before a socket could be caught
    // sending.
    busy->SendingData = true;
    // Connecting the peers may already have moved this counter, so only the difference is
    // compared.
    const qint64 pingsBefore = cStat::instance().PingOutOthers;
    QCOMPARE(modMain::BroadcastPing(*fixture.pool, WireMessages::ping(newGuid(), ttl, 1), ttl, -1),
             sent);
    // What was not sent must turn up as dropped: with TTL 2 one ping is sent and 2 - 1 = 1 is
    // dropped, on the busy socket and in the global count alike.
    QCOMPARE(busy->mvarMessagesDropped, qint64(2 - sent));
    QCOMPARE(cStat::instance().DroppedMessages, qint64(2 - sent));
    QCOMPARE(cStat::instance().PingOutOthers, pingsBefore + sent);
}

void tst_Handlers::broadcastSearchAndPush()
{
    RouterFixture fixture;
    // With no peer connected the broadcast reaches nobody, returns 0 and leaves the counter alone.
    QCOMPARE(modMain::BroadcastPush(
                 *fixture.pool, WireMessages::push(newGuid(), 3, 0, newGuid(), 1, AddressA, 6346)),
             0);
    QCOMPARE(cStat::instance().PushOutMe, 0);

    auto a = fixture.establishedPeer(AddressA);
    auto b = fixture.establishedPeer(AddressB);
    QVERIFY(a && b);
    const QList<int> targets = fixture.pool->broadcastTargets();
    const QByteArray own = WireMessages::query(newGuid(), 3, 0, "own query");
    // The last argument names the socket the query came from. With -1 it is the node's own: it
    // goes to both peers and is counted as ours, once for each.
    modMain::BroadcastSearch(*fixture.pool, own, -1);
    QVERIFY(a->waitFor(own) && b->waitFor(own));
    QCOMPARE(cStat::instance().SearchOutMine, 2);
    QCOMPARE(fixture.pool->Sockets(targets.first())->mvarSearchOutMine, 1);

    const QByteArray forwarded = WireMessages::query(newGuid(), 3, 1, "their query");
    // Coming from the first target, the query is not sent back there. It goes to the other peer
    // alone and is counted as one for others.
    modMain::BroadcastSearch(*fixture.pool, forwarded, targets.first());
    QCOMPARE(cStat::instance().SearchOutOthers, 1);
    QCOMPARE(fixture.pool->Sockets(targets.last())->mvarSearchOutOthers, 1);

    const QByteArray push = WireMessages::push(newGuid(), 3, 0, newGuid(), 1, AddressA, 6346);
    QCOMPARE(modMain::BroadcastPush(*fixture.pool, push), 2);
    QVERIFY(a->waitFor(push) && b->waitFor(push));
    // The total must stay the sum of both directions after all the kinds of sending above.
    QCOMPARE(cStat::instance().Messages,
             cStat::instance().MessagesIn + cStat::instance().MessagesOut);
}

QTEST_GUILESS_MAIN(tst_Handlers)
#include "tst_handlers.moc"
