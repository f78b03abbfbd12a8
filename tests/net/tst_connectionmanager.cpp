// The connection manager: outgoing host texts, admission of incoming peers, the counters, the
// flood that keeps connections up from the host cache, the network state and the close
// reasons. Outgoing connections go to loopback ports nothing listens on.

#include "routerfixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The address is on loopback, so a dial to it never leaves the machine. The tests look at the rows
// straight after dialling, before the event loop can report a refusal, and so find them still
// connecting.
const QString Nowhere = QStringLiteral("127.0.0.9");

// n incoming records from distinct addresses, as the stream handler makes them.
void addIncoming(cConnectionManager &manager, int n)
{
    for (int i = 0; i < n; ++i)
        manager.AddIncomingConnection(QStringLiteral("127.0.1.%1:1000").arg(i + 1), -1,
                                      cConnection::TypeIncoming);
}

// Goes by the type of each row and not by its status, so hosts still being dialled count too. The
// incoming rows in the same list are left out.
int outgoingRecords(const cConnectionManager &manager)
{
    int count = 0;
    for (const cConnection *record : manager.connections())
        count += record->connType == cConnection::TypeOutgoing ? 1 : 0;
    return count;
}

// The last state the network light was set to.
int networkLight(const QSignalSpy &spy)
{
    // The signal is shared by several lights, so the search runs backwards to the newest emission
    // for the network light. The index is signed: with an empty spy it starts at -1 and the loop
    // is skipped. The -1 returned then matches none of the states 1 to 4 in the networkState
    // table.
    for (qsizetype i = spy.size() - 1; i >= 0; --i) {
        if (spy.at(i).at(0).toInt() == cConnectionManager::LightNetwork)
            return spy.at(i).at(1).toInt();
    }
    return -1;
}

} // namespace

// Most of the tests come in pairs: a _data slot fills a table and Qt Test runs the slot of the
// same name once for each row. A test that needs a manager builds its own RouterFixture. Tests of
// admission and counting pass -1 as the socket number, while tests of closing and of the timer
// take a real socket from the pool, because those paths work on the socket's own figures and key.
class tst_ConnectionManager : public QObject
{
    Q_OBJECT

private slots:
    void outgoingHostText_data();
    void outgoingHostText();
    void duplicateKey();
    void admission_data();
    void admission();
    void hostDialledByNameHoldsItsAddress();
    void counters();
    void resolvedNameGivesLocation();
    void floodTarget_data();
    void floodTarget();
    void flood_data();
    void flood();
    void floodWithoutHosts();
    void networkState_data();
    void networkState();
    void closeReason_data();
    void closeReason();
    void closedRowRemovedAtOnceOffTheHostsScreen();
    void figures();
    void connectionTimerTick();
};

// The expected key also serves as the verdict: an empty one says the text must be refused without
// leaving a row.
void tst_ConnectionManager::outgoingHostText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key"); // empty: nothing happens

    QTest::newRow("no port") << Nowhere << Nowhere + QStringLiteral(":6346");
    QTest::newRow("port 1") << Nowhere + QStringLiteral(":1") << Nowhere + QStringLiteral(":1");
    QTest::newRow("port 40000") << Nowhere + QStringLiteral(":40000")
                                << Nowhere + QStringLiteral(":40000");
    // 65535 is the last valid port. The rows for 65536 and 0 lie just outside the range on either
    // side.
    QTest::newRow("port 65535") << Nowhere + QStringLiteral(":65535")
                                << Nowhere + QStringLiteral(":65535");
    QTest::newRow("port 0") << Nowhere + QStringLiteral(":0") << QString();
    QTest::newRow("bare colon") << Nowhere + QStringLiteral(":") << QString();
    QTest::newRow("port 65536") << Nowhere + QStringLiteral(":65536") << QString();
    QTest::newRow("negative port") << Nowhere + QStringLiteral(":-5") << QString();
    // This row and the next ask for a port of digits only. A lenient conversion that skips leading
    // blanks or stops at the first letter would read 80 from both.
    QTest::newRow("port with a blank") << Nowhere + QStringLiteral(": 80") << QString();
    QTest::newRow("port with letters") << Nowhere + QStringLiteral(":80x") << QString();
    QTest::newRow("no host") << QStringLiteral(":6346") << QString();
}

void tst_ConnectionManager::outgoingHostText()
{
    QFETCH(QString, text);
    QFETCH(QString, key);

    RouterFixture fixture;
    fixture.manager.AddNewConnection(text);
    const QList<const cConnection *> records = fixture.manager.connections();
    QCOMPARE(records.size(), key.isEmpty() ? 0 : 1);
    QCOMPARE(fixture.manager.ConnectionsOpen(), key.isEmpty() ? 0 : 1);
    // A refused text leaves the list empty, and first() may not be called on an empty list.
    if (key.isEmpty())
        return;
    const cConnection *record = records.first();
    QCOMPARE(record->connKey, key);
    QCOMPARE(record->connConnectionAddy, key);
    QCOMPARE(record->connStatus, cConnection::StatusConnecting);
    QCOMPARE(record->connType, cConnection::TypeOutgoing);
    QVERIFY(record->connActiveCSocket);
    // Row and socket refer to each other: the row holds the socket's number in the pool, the
    // socket holds the row's key. Both directions must agree, since closing a socket finds its row
    // through that key.
    const cSocket *socket = fixture.pool->Sockets(record->connSocketNumber);
    QCOMPARE(socket->mvarListKey, key);
    QCOMPARE(socket->SocketType(), cSocket::KindOutgoing);
}

void tst_ConnectionManager::duplicateKey()
{
    RouterFixture fixture;
    fixture.manager.AddNewConnection(Nowhere);
    fixture.manager.AddNewConnection(Nowhere + QStringLiteral(":6346"));
    QCOMPARE(fixture.manager.connections().size(), 1);
    QCOMPARE(fixture.manager.ConnectionsOpen(), 1);
}

void tst_ConnectionManager::admission_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("same address") << QStringLiteral("1.2.3.4:6346")
                                  << QStringLiteral("1.2.3.4:5000") << false;
    QTest::newRow("address that ends the same")
        << QStringLiteral("11.2.3.4:6346") << QStringLiteral("1.2.3.4:5000") << true;
    QTest::newRow("address that starts the same")
        << QStringLiteral("1.2.3.45:6346") << QStringLiteral("1.2.3.4:5000") << true;
    QTest::newRow("shorter address")
        << QStringLiteral("1.2.3.4:6346") << QStringLiteral("1.2.3.44:5000") << true;
}

void tst_ConnectionManager::admission()
{
    QFETCH(QString, existing);
    QFETCH(QString, incoming);
    QFETCH(bool, accepted);

    RouterFixture fixture;
    // The first peer has to be admitted, or the answer for the second would say nothing about the
    // comparison.
    QVERIFY(fixture.manager.AddIncomingConnection(existing, -1, cConnection::TypeIncoming));
    QCOMPARE(fixture.manager.AddIncomingConnection(incoming, -1, cConnection::TypeIncoming),
             accepted);
    QCOMPARE(fixture.manager.ConnectionsOpen(), accepted ? 2 : 1);
}

// A host dialled by name is linked to the address it resolved to: a 0.6 connect from that
// address is a second link and is refused.
void tst_ConnectionManager::hostDialledByNameHoldsItsAddress()
{
    RouterFixture fixture;
    // The dialled link must not time out on a loaded machine.
    TimeScale::setFactor(1);
    ScriptedServer server;
    // The hosts file gives "localhost" its address: no name server is asked.
    const QString key = QStringLiteral("localhost:%1").arg(server.port());
    fixture.manager.AddNewConnection(key);
    // The server end of the link is played by the test: it waits for the node's 0.4 greeting and
    // accepts it. Only after that answer has been read does the row become connected, which is why
    // the status is polled and not compared once.
    auto dialled = server.waitForPeer();
    QVERIFY(dialled);
    QVERIFY(dialled->waitFor("GNUTELLA CONNECT/0.4\n\n"));
    dialled->send("GNUTELLA OK\n\n");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.manager.connection(key)->connStatus,
                              int(cConnection::StatusConnected), ScriptedPeer::DefaultTimeoutMs);

    ScriptedPeer incoming(QHostAddress::LocalHost, QHostAddress::LocalHost,
                          fixture.pool->listenPort());
    QVERIFY(incoming.waitConnected());
    incoming.send("GNUTELLA CONNECT/0.6\r\nUser-Agent: Test\r\n\r\n");
    // Waiting for the close first makes sure the whole refusal has arrived before it is compared.
    QVERIFY(incoming.waitClosed());
    QCOMPARE(incoming.received(), QByteArray("GNUTELLA/0.6 503 Already Connected\r\n\r\n"));
    QCOMPARE(fixture.manager.IncomingConnections(), 0);
    // Refusing the second link must leave the first one open.
    QVERIFY(!dialled->isClosed());
}

// Takes one row of each kind through its life. A helper counts as open and temporary but not as
// established, and an outgoing row counts only as open until it is connected.
void tst_ConnectionManager::counters()
{
    RouterFixture fixture;
    cConnectionManager &manager = fixture.manager;
    QVERIFY(manager.AddIncomingConnection(QStringLiteral("127.0.1.1:1000"), -1,
                                          cConnection::TypeIncoming));
    QVERIFY(manager.AddIncomingConnection(QStringLiteral("127.0.1.2:1000"), -1,
                                          cConnection::TypeHelper));
    manager.AddNewConnection(Nowhere);
    const QString outgoing = Nowhere + QStringLiteral(":6346");
    // Three rows are open: the incoming one, the helper and the host being dialled. Only the
    // incoming one is established so far.
    QCOMPARE(manager.ConnectionsOpen(), 3);
    QCOMPARE(manager.ConnectionsEstablished(), 1);
    QCOMPARE(manager.IncomingConnections(), 1);
    QCOMPARE(manager.OutgoingConnections(), 0);
    QCOMPARE(manager.TempConnections(), 1);

    // The change of status moves the counters: established goes from 1 to 2 and outgoing from 0 to
    // 1, while the number of open rows stays the same.
    manager.UpdateConnectionStatus(outgoing, cConnection::StatusConnected);
    QCOMPARE(manager.ConnectionsEstablished(), 2);
    QCOMPARE(manager.OutgoingConnections(), 1);

    // The socket number has to be read before the kill, because the row goes away with its socket.
    // The other two rows have no socket and are therefore removed by key.
    const int socket = manager.connection(outgoing)->connSocketNumber;
    fixture.pool->KillThisSocket(socket, frmSockets::ReasonClosedByUser);
    manager.RemoveHostFromCollection(QStringLiteral("127.0.1.1:1000"), 10000);
    manager.RemoveHostFromCollection(QStringLiteral("127.0.1.2:1000"), 10000);
    // Every counter must come back to zero. One that was raised on a path but not lowered again
    // would skew the flood and the admission of later peers.
    QCOMPARE(manager.ConnectionsOpen(), 0);
    QCOMPARE(manager.ConnectionsEstablished(), 0);
    QCOMPARE(manager.IncomingConnections(), 0);
    QCOMPARE(manager.OutgoingConnections(), 0);
    QCOMPARE(manager.TempConnections(), 0);
    QVERIFY(manager.connections().isEmpty());
}

// A peer's host name, once looked up, names its location in the hosts list.
void tst_ConnectionManager::resolvedNameGivesLocation()
{
    RouterFixture fixture;
    cConnectionManager &manager = fixture.manager;
    const QString key = QStringLiteral("127.0.1.1:1000");
    QVERIFY(manager.AddIncomingConnection(key, -1, cConnection::TypeIncoming));
    manager.setHostName(key, QStringLiteral("pc1.provider.de"));
    // The row is still found under its numeric key: setting the name changes the address shown and
    // the location, not the key.
    const cConnection *record = manager.connection(key);
    QCOMPARE(record->connConnectionAddy, QStringLiteral("pc1.provider.de"));
    QCOMPARE(record->connLocationID, 7114);
    QCOMPARE(record->connLocationName, QStringLiteral("Germany"));
}

// With incoming connections allowed the target is half the maximum rounded up, (M + 1) / 2: 5
// gives 3, 4 gives 2, and 1 still gives 1. Without them nobody else fills the places, so the
// target is the whole maximum.
void tst_ConnectionManager::floodTarget_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("allowIncoming");
    QTest::addColumn<int>("target");

    QTest::newRow("1 with incoming") << 1 << true << 1;
    QTest::newRow("2 with incoming") << 2 << true << 1;
    QTest::newRow("3 with incoming") << 3 << true << 2;
    QTest::newRow("4 with incoming") << 4 << true << 2;
    QTest::newRow("5 with incoming") << 5 << true << 3;
    QTest::newRow("10 with incoming") << 10 << true << 5;
    QTest::newRow("5 without incoming") << 5 << false << 5;
}

void tst_ConnectionManager::floodTarget()
{
    QFETCH(int, maximum);
    QFETCH(bool, allowIncoming);
    QFETCH(int, target);
    QCOMPARE(cConnectionManager::floodTarget(maximum, allowIncoming), target);
}

// The flood target only decides whether to dial at all. Once below it, the manager dials up to the
// maximum. For M 5 with incoming the target is 3: with 2 established it opens 5 - 2 = 3, with 3
// established none.
void tst_ConnectionManager::flood_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("allowIncoming");
    QTest::addColumn<int>("established");
    QTest::addColumn<int>("opened");

    QTest::newRow("M 5 incoming, 3 established: target reached") << 5 << true << 3 << 0;
    QTest::newRow("M 5 incoming, 2 established: up to 5 open") << 5 << true << 2 << 3;
    QTest::newRow("M 5 no incoming, 3 established") << 5 << false << 3 << 2;
    QTest::newRow("M 5 no incoming, 5 established") << 5 << false << 5 << 0;
    QTest::newRow("M 4 incoming, 2 established: target reached") << 4 << true << 2 << 0;
    QTest::newRow("M 4 incoming, 1 established") << 4 << true << 1 << 3;
}

void tst_ConnectionManager::flood()
{
    QFETCH(int, maximum);
    QFETCH(bool, allowIncoming);
    QFETCH(int, established);
    QFETCH(int, opened);

    RouterFixture fixture;
    // Ten hosts are more than any row of the table dials, so the cache never limits the result.
    for (int port = 1; port <= 10; ++port)
        fixture.hosts.AddHostToCatcher(Nowhere + QLatin1Char(':') + QString::number(port), 0, 0);
    // Automatic connecting stays off until the incoming rows are in place. Otherwise the flood
    // could run before they are counted and dial too many hosts.
    fixture.manager.InitHostStuff(false, maximum, false, allowIncoming);
    addIncoming(fixture.manager, established);
    // Switching it on runs the flood at once, with no timer in between, so the rows can be counted
    // right after.
    fixture.manager.setAutoConnect(true);
    QCOMPARE(outgoingRecords(fixture.manager), opened);
    // A host leaves the cache when it is dialled: 3 opened leaves 7.
    QCOMPARE(fixture.hosts.getCount(), 10 - opened);
    // The newest cached host goes first.
    if (opened > 0)
        QVERIFY(fixture.manager.connection(Nowhere + QStringLiteral(":10")));
}

void tst_ConnectionManager::floodWithoutHosts()
{
    RouterFixture fixture;
    fixture.manager.InitHostStuff(false, 5, false, true);
    // With neither cached nor bootstrap hosts, the flood finds nothing to dial and adds no row.
    fixture.manager.setAutoConnect(true);
    QCOMPARE(fixture.manager.connections().size(), 0);

    // With the cache empty, one bootstrap host per run.
    fixture.hosts.setBootstrapHosts(
        {Nowhere + QStringLiteral(":7"), Nowhere + QStringLiteral(":8")});
    fixture.manager.FloodFromCatcher();
    QCOMPARE(fixture.manager.connections().size(), 1);
    // The second run has to pick the other bootstrap host. Dialling the first one again would be a
    // duplicate key and the count would stay at 1.
    fixture.manager.FloodFromCatcher();
    QCOMPARE(fixture.manager.connections().size(), 2);
}

// Light 2 means full, 1 at least half the maximum, 3 fewer than that while connections can still
// come about, and 4 the same with both automatic and incoming connections off. Half is rounded
// down here, unlike in the flood target: for 5 it is 2. Searching is good in states 1 and 2.
void tst_ConnectionManager::networkState_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("established");
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<bool>("allowIncoming");
    QTest::addColumn<int>("light");
    QTest::addColumn<bool>("searchGood");

    QTest::newRow("5: 2 established, half rounded down") << 5 << 2 << true << true << 1 << true;
    QTest::newRow("5: 1 established, waiting") << 5 << 1 << true << true << 3 << false;
    QTest::newRow("5: 1 established, incoming only") << 5 << 1 << false << true << 3 << false;
    QTest::newRow("5: 1 established, both off") << 5 << 1 << false << false << 4 << false;
    QTest::newRow("5: 5 established, full") << 5 << 5 << true << true << 2 << true;
    // Half of 1 rounds down to 0, so this state is reached with no connection at all. In the next
    // row 0 of 0 is also full, and full takes precedence.
    QTest::newRow("1: none established") << 1 << 0 << true << true << 1 << true;
    QTest::newRow("0: full") << 0 << 0 << true << true << 2 << true;
}

void tst_ConnectionManager::networkState()
{
    QFETCH(int, maximum);
    QFETCH(int, established);
    QFETCH(bool, autoConnect);
    QFETCH(bool, allowIncoming);
    QFETCH(int, light);
    QFETCH(bool, searchGood);

    RouterFixture fixture;
    // Both spies are attached before the manager is set up, so no emission can be missed.
    QSignalSpy lights(&fixture.manager, &cConnectionManager::lightChanged);
    QSignalSpy written(&fixture.manager, &cConnectionManager::searchGoodWritten);
    fixture.manager.InitHostStuff(false, maximum, autoConnect, allowIncoming);
    addIncoming(fixture.manager, established);
    fixture.manager.UpdateServerStatus();
    QCOMPARE(networkLight(lights), light);
    QCOMPARE(written.last().at(0).toBool(), searchGood);
}

// Two reasons have a status of their own. The other three all end as plainly closed.
void tst_ConnectionManager::closeReason_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("status");

    QTest::newRow("time-out") << 10053 << int(cConnection::StatusTimedOut);
    QTest::newRow("refused") << 10061 << int(cConnection::StatusRefused);
    QTest::newRow("closed by the user") << 10001 << int(cConnection::StatusClosed);
    QTest::newRow("closed by the peer") << 10000 << int(cConnection::StatusClosed);
    QTest::newRow("protocol refusal") << -1 << int(cConnection::StatusClosed);
}

void tst_ConnectionManager::closeReason()
{
    QFETCH(int, reason);
    QFETCH(int, status);

    RouterFixture fixture;
    // Without this the row would be gone as soon as its socket is killed, and there would be
    // nothing left to check.
    fixture.manager.setKeepClosedRows(true);
    const int index = fixture.pool->GetNewSocket();
    const QString key = QStringLiteral("127.0.1.1:1000");
    // The key on the socket is what leads from the killed socket to its row, so it must equal the
    // key the row is added under.
    fixture.pool->Sockets(index)->mvarListKey = key;
    fixture.pool->Sockets(index)->setSocketType(cSocket::KindIncoming);
    QVERIFY(fixture.manager.AddIncomingConnection(key, index, cConnection::TypeIncoming));
    cSocket *socket = fixture.pool->Sockets(index);
    // The figures all differ, so a value copied into the wrong place would show.
    socket->mvarMessagesOut = 4;
    socket->mvarMessagesIn = 6;
    socket->mvarPingOutTTLDead = 1;
    socket->mvarSearchHitOutTTLDead = 2;
    socket->mvarSearchHitInMine = 5;

    fixture.pool->KillThisSocket(index, reason);
    const cConnection *record = fixture.manager.connection(key);
    QVERIFY(record);
    QCOMPARE(record->connStatus, status);
    QVERIFY(!record->connActiveCSocket);
    QCOMPARE(record->connRemoveMe, 1);
    // The closed row keeps the figures of its last moment.
    QCOMPARE(record->getMessage(0), 4);
    QCOMPARE(record->getMessage(1), 6);
    // Figure 4 adds up the messages that died: 1 ping and 2 hits give 3.
    QCOMPARE(record->getMessage(4), 3);
    QCOMPARE(record->connHits, 5);
    // The counters drop at the close although the row is still listed.
    QCOMPARE(fixture.manager.ConnectionsOpen(), 0);
    QCOMPARE(fixture.manager.ConnectionsEstablished(), 0);
    // A closed row still listed makes way for its address coming in again.
    QVERIFY(fixture.manager.AddIncomingConnection(QStringLiteral("127.0.1.1:2000"), -1,
                                                  cConnection::TypeIncoming));
    // The new peer has another port and so another key. The old row must have been dropped because
    // the address is the same.
    QVERIFY(!fixture.manager.connection(key));
}

// The counterpart of closeReason: keeping closed rows is left off, so the kill itself removes the
// row.
void tst_ConnectionManager::closedRowRemovedAtOnceOffTheHostsScreen()
{
    RouterFixture fixture;
    const int index = fixture.pool->GetNewSocket();
    const QString key = QStringLiteral("127.0.1.1:1000");
    fixture.pool->Sockets(index)->mvarListKey = key;
    fixture.pool->Sockets(index)->setSocketType(cSocket::KindIncoming);
    QVERIFY(fixture.manager.AddIncomingConnection(key, index, cConnection::TypeIncoming));
    fixture.pool->KillThisSocket(index, frmSockets::ReasonTimeOut);
    QVERIFY(!fixture.manager.connection(key));
}

// Works on a bare record without a manager. Index 4 is the last message figure and 2 the last
// bandwidth figure. Writes past the end are ignored, and reads there give 0 or an empty text.
void tst_ConnectionManager::figures()
{
    cConnection record;
    record.setMessage(4, 9);
    record.setMessage(5, 1);
    record.setMessage(-1, 1);
    QCOMPARE(record.getMessage(4), 9);
    QCOMPARE(record.getMessage(5), 0);
    record.setBW(2, 1.5f);
    record.setBW(3, 7.0f);
    QCOMPARE(record.getBW(2), 1.5f);
    QCOMPARE(record.getBW(3), 0.0f);
    QVERIFY(!record.getBWString(2).isEmpty());
    QVERIFY(record.getBWString(3).isEmpty());
    record.NewHost();
    QCOMPARE(record.connHosts, 1);
}

void tst_ConnectionManager::connectionTimerTick()
{
    RouterFixture fixture;
    const int index = fixture.pool->GetNewSocket();
    const QString key = QStringLiteral("127.0.1.1:1000");
    cSocket *socket = fixture.pool->Sockets(index);
    socket->mvarListKey = key;
    socket->mvarBytesIn = 5000;
    socket->mvarBytesOut = 3000;
    socket->mvarSearchHitInOther = 2;
    QVERIFY(fixture.manager.AddIncomingConnection(key, index, cConnection::TypeIncoming));

    fixture.manager.ConnectionTimer_Tick();
    QVERIFY(fixture.manager.Last_Time != 0);
    // The tick notes the byte totals it has seen in the socket's last-seen fields, leaving the
    // running totals to go on counting.
    QCOMPARE(socket->mvarBytesInLast, 5000);
    QCOMPARE(socket->mvarBytesOutLast, 3000);
    const cConnection *record = fixture.manager.connection(key);
    // The row's hits also take in those meant for others. In closeReason they came from hits for
    // this node.
    QCOMPARE(record->connHits, 2);
    QVERIFY(record->connUptime >= 0.0);
    // The rates depend on the time that has passed, so only their order is compared: 5000 bytes
    // came in against 3000 out.
    QVERIFY(record->getBW(1) >= record->getBW(0));
}

// Runs the tests under a core application without a GUI. The moc file must be included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ConnectionManager)
#include "tst_connectionmanager.moc"
