// Name resolution: the forward lookup and the delivery of reverse lookups to the socket
// that asked. Only loopback names are looked up.

#include "moddns.h"
#include "poolfixture.h"

#include <QSignalSpy>
#include <QTest>

// Ties a lookup's answer to the socket that asked for it by way of an id. Two cases write the id
// into TagForDNS by hand and call LookupDone themselves, so which answer comes, and when, does not
// hang on a resolver. An answer whose id matches a socket puts the name on the connection listed
// under that socket's mvarListKey, emits hostNameResolved and sets the tag back to 0. Delivery
// needs StartDNSHandler first. The later cases start lookups through the pool itself, by a peer's
// connect or by LookupName.
class tst_SocketDns : public QObject
{
    Q_OBJECT

private slots:
    void resolveToIP_data();
    void resolveToIP();
    void answerReachesTheSocketThatAsked();
    void answersOnlyWhileDelivering();
    void peerNameIsLookedUp();
    void releasedSlotGetsNoAnswer();
};

void tst_SocketDns::resolveToIP_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::newRow("dotted") << QStringLiteral("10.1.2.3") << QStringLiteral("10.1.2.3");
    QTest::newRow("local name") << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    // With no text to look up the result is NoAddress, and NoAddress as input passes through
    // unchanged.
    QTest::newRow("empty") << QString() << modDNS::NoAddress;
    QTest::newRow("no address") << modDNS::NoAddress << modDNS::NoAddress;
}

void tst_SocketDns::resolveToIP()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(modDNS::ResolveToIP(text), address);
}

void tst_SocketDns::answerReachesTheSocketThatAsked()
{
    PoolFixture f;
    f.pool->dns().StartDNSHandler();
    QSignalSpy names(&f.connections, &BasicConnections::hostNameResolved);
    for (int i = 0; i < 2; ++i) {
        const int index = f.pool->GetNewSocket();
        f.pool->Sockets(index)->setSocketType(cSocket::KindIncoming);
        f.pool->Sockets(index)->mvarListKey = QStringLiteral("10.0.0.%1:6346").arg(index);
        f.connections.AddIncomingConnection(f.pool->Sockets(index)->mvarListKey, index, 0);
        f.pool->Sockets(index)->TagForDNS = 100 + index;
    }
    // Id 101 belongs to slot 1; slot 0 waits with 100 and must not be touched.
    f.pool->dns().LookupDone(101, QStringLiteral("second.example"));
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("10.0.0.1:6346"));
    QCOMPARE(f.connections.connection(QStringLiteral("10.0.0.1:6346"))->hostName,
             QStringLiteral("second.example"));
    QCOMPARE(f.pool->Sockets(1)->TagForDNS, 0);
    QCOMPARE(f.pool->Sockets(0)->TagForDNS, 100);
    // A second answer with the same id finds nobody.
    f.pool->dns().LookupDone(101, QStringLiteral("again.example"));
    QCOMPARE(names.size(), 1);
}

void tst_SocketDns::answersOnlyWhileDelivering()
{
    PoolFixture f;
    QSignalSpy names(&f.connections, &BasicConnections::hostNameResolved);
    const int index = f.pool->GetNewSocket();
    f.pool->Sockets(index)->setSocketType(cSocket::KindOutgoing);
    f.pool->Sockets(index)->mvarListKey = QStringLiteral("10.0.0.9:6346");
    f.connections.AddIncomingConnection(QStringLiteral("10.0.0.9:6346"), index, 0);
    f.pool->Sockets(index)->TagForDNS = 7;
    // The id matches the socket's tag, so what holds this answer back is the handler not having
    // been started.
    f.pool->dns().LookupDone(7, QStringLiteral("early.example"));
    f.pool->dns().StartDNSHandler();
    f.pool->dns().StopDNSHandler();
    f.pool->dns().LookupDone(7, QStringLiteral("late.example"));
    QCOMPARE(names.size(), 0);
}

void tst_SocketDns::peerNameIsLookedUp()
{
    PoolFixture f;
    // Set before the peer connects: the lookup has to follow from the connect, as the test does
    // not call LookupName here.
    globals().GetHostnames = true;
    f.pool->dns().StartDNSHandler();
    QSignalSpy names(&f.connections, &BasicConnections::hostNameResolved);
    auto peer = f.peer();
    // A ping right behind the connect keeps the no-ping time-out away on a slow machine.
    const QByteArray ping = QByteArray(16, 'p') + QByteArray("\x00\x01\x00\x00\x00\x00\x00", 7);
    peer->send("GNUTELLA CONNECT/0.4\n\n" + ping);
    QVERIFY(peer->waitFor("GNUTELLA OK\n\n"));
    // The signal may already have come while waitFor ran. wait() looks for a further one and would
    // then fail, hence the second condition.
    QVERIFY(names.wait(5000) || !names.isEmpty());
    QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("127.0.0.1:%1").arg(peer->localPort()));
    // Which name the address has depends on the machine, so any text will do.
    QVERIFY(!names.at(0).at(1).toString().isEmpty());
}

void tst_SocketDns::releasedSlotGetsNoAnswer()
{
    PoolFixture f;
    f.pool->dns().StartDNSHandler();
    QSignalSpy names(&f.connections, &BasicConnections::hostNameResolved);
    const int index = f.pool->GetNewSocket();
    cSocket *asking = f.pool->Sockets(index);
    asking->setSocketType(cSocket::KindIncoming);
    asking->mvarListKey = QStringLiteral("127.0.0.1:1");
    f.connections.AddIncomingConnection(asking->mvarListKey, index, 0);
    asking->LookupName(QStringLiteral("127.0.0.1"));
    // Read before the kill, which puts a new socket object into the slot; the pointer is not used
    // after it.
    const int id = asking->TagForDNS;
    QVERIFY(id != 0);
    f.pool->KillThisSocket(index, frmSockets::ReasonClosedByUser);
    QCOMPARE(f.pool->Sockets(index)->TagForDNS, 0);
    // Even a late answer under that id finds nobody.
    f.pool->dns().LookupDone(id, QStringLiteral("localhost"));
    QCOMPARE(names.size(), 0);
    // A lookup that does not parse starts nothing.
    f.pool->Sockets(f.pool->GetNewSocket())->LookupName(QStringLiteral("255.255.255.255"));
    // The kill freed slot 0 and GetNewSocket gave it out again, so this is the socket that was
    // just asked.
    QCOMPARE(f.pool->Sockets(0)->TagForDNS, 0);
}

QTEST_MAIN(tst_SocketDns)
#include "tst_socketdns.moc"
