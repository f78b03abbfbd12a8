// Two corvnode processes on their own loopback addresses: one connects to the other, both
// see the connection established, and killing one shows the close on the other.

#include "nodenetwork.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QHostAddress AddressA(QStringLiteral("127.0.0.2"));
const QHostAddress AddressB(QStringLiteral("127.0.0.3"));

// A data folder whose settings look up no host names (that would ask a name server).
bool writeSettings(const QTemporaryDir &home)
{
    QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
    return ini.open(QIODevice::WriteOnly) && ini.write("[General GUI]\nGetHostnames=False\n") > 0;
}

} // namespace

class tst_Node : public QObject
{
    Q_OBJECT

private slots:
    void twoNodesConnectAndSeeTheClose_data();
    void twoNodesConnectAndSeeTheClose();
};

void tst_Node::twoNodesConnectAndSeeTheClose_data()
{
    QTest::addColumn<bool>("killConnecting");
    QTest::newRow("listening node killed") << false;
    QTest::newRow("connecting node killed") << true;
}

void tst_Node::twoNodesConnectAndSeeTheClose()
{
    QFETCH(bool, killConnecting);

    QTemporaryDir homeA;
    QTemporaryDir homeB;
    QVERIFY(writeSettings(homeA) && writeSettings(homeB));

    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    const QString portB = startNode(b, homeB, AddressB.toString(), {QStringLiteral("--verbose")});
    QVERIFY(!portB.isEmpty());
    const QString keyB = QStringLiteral("127\\.0\\.0\\.3:") + portB;

    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(a, homeA, AddressA.toString(),
                       {QStringLiteral("--connect"), AddressB.toString() + QLatin1Char(':') + portB,
                        QStringLiteral("--verbose")})
                 .isEmpty());

    QVERIFY(!a.waitForLine(nodeLine(QStringLiteral("connection ") + keyB + " socket 0 connected"))
                 .isEmpty());
    QVERIFY(!a.waitForLine(nodeLine(QStringLiteral("sent ping socket 0 ttl \\d+ hops 0 length 0")))
                 .isEmpty());
    const QString established = b.waitForLine(
        nodeLine(QStringLiteral("connection 127\\.0\\.0\\.2:(\\d+) socket 0 connected")));
    QVERIFY2(!established.isEmpty(), qPrintable(b.lines().join(QLatin1Char('\n'))));
    QVERIFY(!b.waitForLine(nodeLine(QStringLiteral("recv ping socket 0 ttl \\d+ hops 0 length 0")))
                 .isEmpty());
    const QString keyA = established.section(QLatin1Char(' '), 1, 1)
                             .replace(QLatin1Char('.'), QStringLiteral("\\."));

    NodeProcess &killed = killConnecting ? a : b;
    NodeProcess &survivor = killConnecting ? b : a;
    const QString key = killConnecting ? keyA : keyB;
    killed.kill();
    const QString closed =
        survivor.waitForLine(nodeLine(QStringLiteral("closed ") + key + " socket 0 reason 10000"));
    QVERIFY2(!closed.isEmpty(), qPrintable(survivor.lines().join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_Node)
#include "tst_node.moc"
