// Two corvnode processes on their own loopback addresses: one connects to the other, both
// see the connection established, and killing one shows the close on the other; only nodes of
// the same network word connect; a second link from one address is refused unanswered.

#include "nodenetwork.h"
#include "scriptedpeer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QHostAddress AddressA(QStringLiteral("127.0.0.2"));
const QHostAddress AddressB(QStringLiteral("127.0.0.3"));

// A data folder whose settings look up no host names (that would ask a name server), with
// the handshake lines of a private network word (padded to 8 characters as the options
// dialog does) or, for an empty word, the public ones.
bool writeSettings(const QTemporaryDir &home, const QByteArray &word = {})
{
    QByteArray text = "[General GUI]\nGetHostnames=False\n";
    if (!word.isEmpty()) {
        const QByteArray padded = word.leftJustified(8, ' ');
        text += "[Network]\nConnectString=" + padded + " CONNECT/0.4\nConnectOKString=" + padded +
                " OK\n";
    }
    QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
    return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

// Starts corvnode on the data folder, listening on AddressA; under setpriv with the given
// options when there are any.
void startNodeProcess(QProcess &node, const QString &home, const QStringList &setpriv = {})
{
    QStringList command = {
        QStringLiteral(CORVNODE_BIN), QStringLiteral("--home"), home,
        QStringLiteral("--bind"),     AddressA.toString(),      QStringLiteral("--port"),
        QStringLiteral("0")};
    if (!setpriv.isEmpty())
        command = QStringList{QStringLiteral("setpriv")} + setpriv + command;
    node.start(command.takeFirst(), command);
}

// Tells the node to quit once it has printed its first line: its exit code, -1 when it did
// not start, print or end by itself. What it said on standard error goes into said.
int quitNode(QProcess &node, QString &said)
{
    const bool ready =
        node.waitForStarted() &&
        QTest::qWaitFor([&node] { return node.canReadLine() || node.state() != QProcess::Running; },
                        NodeProcess::DefaultTimeoutMs);
    if (ready)
        node.write("quit\n");
    const bool ended = ready && node.waitForFinished(NodeProcess::DefaultTimeoutMs);
    if (!ended) {
        node.kill();
        node.waitForFinished();
    }
    said = QString::fromUtf8(node.readAllStandardError());
    return ended && node.exitStatus() == QProcess::NormalExit ? node.exitCode() : -1;
}

// Each kept file's name and bytes.
using KeptFiles = QMap<QString, QByteArray>;

} // namespace

class tst_Node : public QObject
{
    Q_OBJECT

private slots:
    void twoNodesConnectAndSeeTheClose_data();
    void twoNodesConnectAndSeeTheClose();
    void networkWord_data();
    void networkWord();
    void unusableHostsAreRefusedWithTheirReasons();
    void keptFilesTheRunMayNotUseAreKept_data();
    void keptFilesTheRunMayNotUseAreKept();
    void secondLinkFromAnAddressIsRefusedUnanswered_data();
    void secondLinkFromAnAddressIsRefusedUnanswered();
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

void tst_Node::networkWord_data()
{
    QTest::addColumn<QByteArray>("connectingWord"); // empty: the public network
    QTest::addColumn<QByteArray>("listeningWord");
    QTest::addColumn<bool>("connects");
    QTest::newRow("same private word") << QByteArray("abc") << QByteArray("abc") << true;
    QTest::newRow("public to private") << QByteArray() << QByteArray("abc") << false;
    QTest::newRow("private to public") << QByteArray("abc") << QByteArray() << false;
}

void tst_Node::networkWord()
{
    QFETCH(QByteArray, connectingWord);
    QFETCH(QByteArray, listeningWord);
    QFETCH(bool, connects);
    // A half-open handshake ends by its time-out: a quarter of it is enough here.
    qputenv("CORV_TIME_SCALE", "0.25");
    const auto restore = qScopeGuard([] { qunsetenv("CORV_TIME_SCALE"); });

    QTemporaryDir homeA;
    QTemporaryDir homeB;
    QVERIFY(writeSettings(homeA, connectingWord) && writeSettings(homeB, listeningWord));
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    const QString portB = startNode(b, homeB, AddressB.toString());
    QVERIFY(!portB.isEmpty());
    const QString keyB = QStringLiteral("127\\.0\\.0\\.3:") + portB;
    NodeProcess a(QStringLiteral(CORVNODE_BIN));
    QVERIFY(
        !startNode(a, homeA, AddressA.toString(),
                   {QStringLiteral("--connect"), AddressB.toString() + QLatin1Char(':') + portB})
             .isEmpty());

    // Connected, or closed without ever being connected.
    const QString ended = waitLine(a, QStringLiteral("(connection ") + keyB +
                                          QStringLiteral(" socket \\d+ connected|closed ") + keyB +
                                          QStringLiteral(" socket \\d+ reason -?\\d+)"));
    QVERIFY(!ended.isEmpty());
    QCOMPARE(ended.endsWith(QStringLiteral(" connected")), connects);
    if (connects) {
        QVERIFY(
            !waitLine(b, QStringLiteral("connection 127\\.0\\.0\\.2:\\d+ socket \\d+ connected"))
                 .isEmpty());
    } else {
        const QRegularExpression connected(QStringLiteral(" connected$"));
        QVERIFY2(b.lines().filter(connected).isEmpty(), qPrintable(b.lines().join('\n')));
    }
}

// Off a LAN a host of the cache with a private address is not tried, nor one whose port is
// out of range (0 as well as 65536), and the node says why. (A loopback address: were it
// tried, nothing would leave the machine; the ports out of range cannot be dialled.)
void tst_Node::unusableHostsAreRefusedWithTheirReasons()
{
    QTemporaryDir home;
    QVERIFY(writeSettings(home));
    QFile hosts(home.filePath(QStringLiteral("hosts.txt")));
    QVERIFY(hosts.open(QIODevice::WriteOnly) &&
            hosts.write("127.0.0.9:6346\n203.0.113.5:65536\n203.0.113.6:00\n") > 0);
    hosts.close();
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(node, home, AddressA.toString()).isEmpty());
    QVERIFY(
        !waitLine(node, QStringLiteral("host refused 203\\.0\\.113\\.5:65536 reason not a port"))
             .isEmpty());
    QVERIFY(!waitLine(node, QStringLiteral("host refused 203\\.0\\.113\\.6:0 reason not a port"))
                 .isEmpty());
    QVERIFY(!waitLine(node, QStringLiteral("host refused 127\\.0\\.0\\.9:6346 reason private "
                                           "address, .*LANEnvironment=True.*"))
                 .isEmpty());
    QVERIFY(!node.lines().join(QLatin1Char('\n')).contains(QLatin1String("127.0.0.9:6346 socket")));
}

void tst_Node::keptFilesTheRunMayNotUseAreKept_data()
{
    QTest::addColumn<KeptFiles>("kept");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("told"); // before each file's path; then ": Permission denied"
    // Write-only: a save could still replace them.
    QTest::newRow("unreadable") << KeptFiles{{"hosts.txt", "203.0.113.7:6346\r\n"},
                                             {"downloads.txt", "a download of the last run\r\n"}}
                                << 0200 << "cannot read ";
    QByteArray hosts;
    for (int i = 1; i <= 150; ++i)
        hosts += "127.0.0.9:" + QByteArray::number(6000 + i) + "\r\n";
    QTest::newRow("read-only") << KeptFiles{{"hosts.txt", hosts},
                                            {"corvalen.ini", "; my own settings, kept as they are\n"
                                                             "[General GUI]\nGetHostnames=False\n"}}
                               << 0444 << "cannot save ";
}

// A hosts.txt or downloads.txt that exists but cannot be read holds what the run does not know:
// it is named on standard error and left as it is, not saved over with the run's empty lists. A
// kept file the user made read-only is not saved over either: the save names it. No "saved
// hosts" tells of a save that was not made.
void tst_Node::keptFilesTheRunMayNotUseAreKept()
{
    QFETCH(KeptFiles, kept);
    QFETCH(int, mode);
    QFETCH(QString, told);
    QTemporaryDir home;
    QVERIFY(writeSettings(home));
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        QFile file(home.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(file.fileName()).constData(), mode_t(mode)), 0);
    }
    QProcess node;
    // Root reads and writes whatever the mode says: the node runs without its capabilities.
    startNodeProcess(node, home.path(),
                     ::geteuid() == 0 ? QStringList{QStringLiteral("--bounding-set=-all"),
                                                    QStringLiteral("--inh-caps=-all")}
                                      : QStringList());
    QString said;
    QCOMPARE(quitNode(node, said), 0);
    const QString lines = QString::fromUtf8(node.readAllStandardOutput());
    QVERIFY2(!lines.contains(QLatin1String("saved hosts")), qPrintable(lines));
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        const QString path = home.filePath(it.key());
        QVERIFY2(said.contains(told + path + QStringLiteral(": Permission denied")),
                 qPrintable(said));
        QFile file(path);
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), it.value());
    }
}

void tst_Node::secondLinkFromAnAddressIsRefusedUnanswered_data()
{
    const QByteArray connect04("GNUTELLA CONNECT/0.4\n\n");
    const QByteArray connect06("GNUTELLA CONNECT/0.6\r\nUser-Agent: Test\r\n\r\n");
    const QByteArray busy06("GNUTELLA/0.6 503 Already Connected\r\n\r\n");
    QTest::addColumn<QByteArray>("first"); // the first link's connect, answered before the second
    QTest::addColumn<QByteArray>("connect");
    QTest::addColumn<QByteArray>("answer"); // all the second connect gets before the close
    QTest::newRow("0.4 beside a link") << connect04 << connect04 << QByteArray();
    QTest::newRow("0.6 beside a link") << connect04 << connect06 << busy06;
    // The first 0.6 handshake is answered but not finished: it is a link in the making.
    QTest::newRow("0.4 beside a 0.6 handshake") << connect06 << connect04 << QByteArray();
    QTest::newRow("0.6 beside a 0.6 handshake") << connect06 << connect06 << busy06;
}

void tst_Node::secondLinkFromAnAddressIsRefusedUnanswered()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, connect);
    QFETCH(QByteArray, answer);
    QTemporaryDir home;
    QVERIFY(writeSettings(home));
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    const QString port = startNode(node, home, AddressA.toString());
    QVERIFY(!port.isEmpty());
    const QString linked = QStringLiteral("connection 127\\.0\\.0\\.3:\\d+ socket \\d+ connected");

    const bool handshake06 = first.contains("/0.6");
    ScriptedPeer firstLink(AddressB, AddressA, port.toUShort());
    QVERIFY(firstLink.waitConnected());
    firstLink.send(first);
    QVERIFY(firstLink.waitFor(handshake06 ? "GNUTELLA/0.6 200 OK\r\n\r\n" : "GNUTELLA OK\n\n"));
    if (!handshake06)
        QVERIFY(!waitLine(node, linked).isEmpty());

    ScriptedPeer second(AddressB, AddressA, port.toUShort());
    QVERIFY(second.waitConnected());
    second.send(connect);
    QVERIFY(second.waitClosed());
    QCOMPARE(second.received(), answer);
    QVERIFY(!waitLine(node, QStringLiteral("rejected 127\\.0\\.0\\.3 already linked")).isEmpty());

    // The first link goes on, a 0.6 one once its final block comes.
    if (handshake06) {
        firstLink.send("GNUTELLA/0.6 200 OK\r\n\r\n");
        QVERIFY(!waitLine(node, linked).isEmpty());
    }
    QVERIFY(!firstLink.isClosed());
}

QTEST_MAIN(tst_Node)
#include "tst_node.moc"
