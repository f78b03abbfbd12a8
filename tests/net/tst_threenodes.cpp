// Three corvnode processes on their own loopback addresses, A and C connected to B: pings,
// pongs, queries, query hits and pushes travel A - B - C and back, routed by the nodes. And a
// node that connects by itself from the hosts.txt of its data folder.

#include "nodenetwork.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString AddressA = QStringLiteral("127.0.0.2");
const QString AddressB = QStringLiteral("127.0.0.3");
const QString AddressC = QStringLiteral("127.0.0.4");

QString escaped(const QString &text)
{
    return QRegularExpression::escape(text);
}

// "stats messages N in I out O bytes in BI out BO": N is I + O and not 0.
bool totalsAddUp(NodeProcess &node)
{
    node.sendLine(QStringLiteral("stats"));
    const QRegularExpressionMatch match =
        QRegularExpression(
            QStringLiteral("^stats messages (\\d+) in (\\d+) out (\\d+) bytes in \\d+ out \\d+$"))
            .match(node.waitForLine(nodeLine(QStringLiteral("stats messages .*"))));
    return match.hasMatch() && match.captured(1).toLongLong() > 0 &&
           match.captured(1).toLongLong() ==
               match.captured(2).toLongLong() + match.captured(3).toLongLong();
}

} // namespace

class tst_ThreeNodes : public QObject
{
    Q_OBJECT

private slots:
    void routing();
    void connectsFromSavedHosts_data();
    void connectsFromSavedHosts();
};

void tst_ThreeNodes::routing()
{
    QTemporaryDir homeA, homeB, homeC;
    QVERIFY(writeNodeSettings(homeA, AddressA, false, 5));
    QVERIFY(writeNodeSettings(homeB, AddressB, false, 5));
    QVERIFY(writeNodeSettings(homeC, AddressC, false, 5));

    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    const QString portB = startNode(b, homeB, AddressB, {QStringLiteral("--verbose")});
    QVERIFY(!portB.isEmpty());
    const QString keyB = AddressB + QLatin1Char(':') + portB;
    NodeProcess c(QStringLiteral(CORVNODE_BIN));
    const QString portC =
        startNode(c, homeC, AddressC,
                  {QStringLiteral("--verbose"), QStringLiteral("--connect"), keyB,
                   QStringLiteral("--fake-share"), QStringLiteral("three nodes song.mp3")});
    QVERIFY(!portC.isEmpty());
    // B's pong to C's ping: B has C among its established connections.
    QVERIFY(!waitLine(c, QStringLiteral("recv pong socket 0 ttl 7 hops 0 length 14")).isEmpty());
    const QString socketCOnB =
        waitLine(b, QStringLiteral("connection 127\\.0\\.0\\.4:\\d+ socket \\d+ connected"))
            .section(QLatin1Char(' '), 3, 3);

    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    const QString portA = startNode(
        a, homeA, AddressA, {QStringLiteral("--verbose"), QStringLiteral("--connect"), keyB});
    QVERIFY(!portA.isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("connection ") + escaped(keyB) + " socket 0 connected")
                 .isEmpty());
    const QString socketAOnB =
        waitLine(b, QStringLiteral("connection 127\\.0\\.0\\.2:\\d+ socket \\d+ connected"))
            .section(QLatin1Char(' '), 3, 3);

    // A's own ping: B answers, C answers through B.
    QVERIFY(!waitLine(a, QStringLiteral("sent ping socket 0 ttl 7 hops 0 length 0")).isEmpty());
    QVERIFY(
        !waitLine(b, QStringLiteral("sent ping socket ") + socketCOnB + " ttl 6 hops 1 length 0")
             .isEmpty());
    QVERIFY(!waitLine(c, QStringLiteral("recv ping socket 0 ttl 6 hops 1 length 0")).isEmpty());
    QVERIFY(
        !waitLine(b, QStringLiteral("sent pong socket ") + socketAOnB + " ttl 6 hops 1 length 14")
             .isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("recv pong socket 0 ttl 6 hops 1 length 14")).isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("recv pong socket 0 ttl 7 hops 0 length 14")).isEmpty());
    // C's pong put C into A's host cache.
    a.sendLine(QStringLiteral("save"));
    QVERIFY(!waitLine(a, QStringLiteral("saved hosts")).isEmpty());
    QFile savedA(homeA.filePath(QStringLiteral("hosts.txt")));
    QVERIFY(savedA.open(QIODevice::ReadOnly));
    QVERIFY(savedA.readAll().split('\n').contains(
        (AddressC + QLatin1Char(':') + portC + "\r").toLatin1()));

    // A's query reaches C one TTL lower and one hop further; C's hit comes back to A.
    a.sendLine(QStringLiteral("query three nodes"));
    QVERIFY(!waitLine(a, QStringLiteral("sent query socket 0 ttl 7 hops 0 length 14")).isEmpty());
    QVERIFY(!waitLine(c, QStringLiteral("recv query socket 0 ttl 6 hops 1 length 14")).isEmpty());
    QVERIFY(
        !waitLine(c, QStringLiteral("library hit \"three nodes\" socket 0 results 1")).isEmpty());
    QVERIFY(
        !waitLine(a, QStringLiteral("recv queryhit socket 0 ttl 6 hops 1 length \\d+")).isEmpty());
    const QString servent = waitLine(c, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);
    QVERIFY(!waitLine(a, QStringLiteral("hit slot 0 servent ") + servent + " results 1 from " +
                             escaped(AddressC) + ':' + portC + " bytes [0-9A-F]+")
                 .isEmpty());

    // A push from A for C's servent identifier reaches C through B.
    a.sendLine(QStringLiteral("push ") + servent + QStringLiteral(" 0"));
    QVERIFY(
        !waitLine(b, QStringLiteral("sent push socket ") + socketCOnB + " ttl 6 hops 1 length 26")
             .isEmpty());
    QVERIFY(!waitLine(c, QStringLiteral("push for me index 0 from ") + escaped(AddressA) + ':' +
                             portA + " servent " + servent)
                 .isEmpty());

    // The same query again is a repeat for B.
    a.sendLine(QStringLiteral("repeat"));
    QVERIFY(!waitLine(b, QStringLiteral("drop query socket ") + socketAOnB +
                             " ttl 7 hops 0 length 14 reason repeat")
                 .isEmpty());

    QVERIFY(totalsAddUp(a));
    QVERIFY(totalsAddUp(b));
    QVERIFY(totalsAddUp(c));
}

void tst_ThreeNodes::connectsFromSavedHosts_data()
{
    QTest::addColumn<QString>("portPrefix"); // written before B's port in hosts.txt
    QTest::newRow("as saved") << QString();
    QTest::newRow("port with a leading zero, read as decimal") << QStringLiteral("0");
}

void tst_ThreeNodes::connectsFromSavedHosts()
{
    QFETCH(QString, portPrefix);
    QTemporaryDir homeA, homeB;
    // Two at most with incoming connections allowed: one outgoing connection is the aim.
    QVERIFY(writeNodeSettings(homeA, AddressA, true, 2));
    QVERIFY(writeNodeSettings(homeB, AddressB, false, 5));
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    const QString portB = startNode(b, homeB, AddressB, {QStringLiteral("--verbose")});
    QVERIFY(!portB.isEmpty());
    const QString keyB = AddressB + QLatin1Char(':') + portB;
    QFile seed(homeA.filePath(QStringLiteral("hosts.txt")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(
        (AddressB + QLatin1Char(':') + portPrefix + portB + QStringLiteral("\r\n")).toLatin1());
    seed.close();

    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(a, homeA, AddressA,
                       {QStringLiteral("--verbose"), QStringLiteral("--query"),
                        QStringLiteral("first words")})
                 .isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("connection ") + escaped(keyB) + " socket 0 connected")
                 .isEmpty());
    // The query of the command line goes out once connected.
    QVERIFY(
        !waitLine(b, QStringLiteral("recv query socket \\d+ ttl 7 hops 0 length 14")).isEmpty());
    QVERIFY(!waitLine(a, QStringLiteral("recv pong socket 0 ttl 7 hops 0 length 14")).isEmpty());

    a.sendLine(QStringLiteral("quit"));
    QVERIFY(!waitLine(a, QStringLiteral("saved hosts")).isEmpty());
    QVERIFY(a.waitForFinished());
    QVERIFY(seed.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = seed.readAll().split('\n');
    // The live outgoing connection is the last host, the first tried next time.
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.at(lines.size() - 2), (keyB + QLatin1Char('\r')).toLatin1());
    QVERIFY(lines.last().isEmpty());
}

QTEST_GUILESS_MAIN(tst_ThreeNodes)
#include "tst_threenodes.moc"
