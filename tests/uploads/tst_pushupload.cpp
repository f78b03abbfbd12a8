// A push through the network: corvnode B shares a folder and connects out to a neighbour
// played by the test on 127.0.0.2, which sends B a push for B's own servent identifier. B
// connects back to the address in the push, sends its GIV line and serves the request on
// that connection.

#include "modmain.h"
#include "nodenetwork.h"
#include "scriptedpeer.h"
#include "wiremessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AddressA = QStringLiteral("127.0.0.2");
const QString AddressB = QStringLiteral("127.0.0.3");
constexpr int LibraryWaitMs = 30000;

} // namespace

class tst_PushUpload : public QObject
{
    Q_OBJECT

private slots:
    void pushIsAnsweredWithTheFile();
    void pushRefusedForItsAddressIsLogged();
};

void tst_PushUpload::pushIsAnsweredWithTheFile()
{
    QTemporaryDir home, shared;
    QByteArray song(5000, Qt::Uninitialized);
    for (int i = 0; i < song.size(); ++i)
        song[i] = char(i * 31 % 251);
    QFile file(shared.filePath(QStringLiteral("a b.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(song) == song.size());
    file.close();
    QVERIFY(writeNodeSettings(home, AddressB, false, 5));

    ScriptedServer neighbour{QHostAddress(AddressA)};
    ScriptedServer taker{QHostAddress(AddressA)};
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    QVERIFY(!startNode(b, home, AddressB,
                       {QStringLiteral("--share"), shared.path(), QStringLiteral("--connect"),
                        AddressA + QLatin1Char(':') + QString::number(neighbour.port())})
                 .isEmpty());
    QVERIFY(!waitLine(b, QStringLiteral("library scanned 2"), LibraryWaitMs).isEmpty());
    const QString servent = waitLine(b, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);

    const auto connection = neighbour.waitForPeer();
    QVERIFY(connection && connection->waitFor("GNUTELLA CONNECT/0.4\n\n"));
    connection->send("GNUTELLA OK\n\n");
    connection->send(WireMessages::push(WireMessages::newGuid(), 7, 0,
                                        modMain::HexGuidToString(servent), 1, AddressA,
                                        taker.port()));

    const auto pushed = taker.waitForPeer();
    QVERIFY(pushed);
    const QByteArray giv = "GIV 1:" + servent.toLatin1() + "/a b.mp3\n\n";
    QVERIFY(pushed->waitForBytes(giv.size()));
    QCOMPARE(pushed->received(), giv);
    pushed->send("GET /get/1/a%20b.mp3 HTTP/1.0\r\nUser-Agent: Taker\r\n\r\n");
    QVERIFY(pushed->waitClosed());
    const QByteArray answer = pushed->received().mid(giv.size());
    QVERIFY(answer.startsWith("HTTP/1.0 200 OK\r\n"));
    QCOMPARE(answer.mid(answer.indexOf("\r\n\r\n") + 4), song);

    // B's record: pushing, GIV sent, sending, complete.
    for (const int state : {7, 8, 10, 13})
        QVERIFY(!waitLine(b, QStringLiteral("upload state %1 a b\\.mp3\\d+").arg(state)).isEmpty());
}

// Off a LAN a push naming a private address is refused, and B's log says so with the reason
// and the connection it came on. B shares nothing here, so nothing could connect out even if
// the check let the push through.
void tst_PushUpload::pushRefusedForItsAddressIsLogged()
{
    QTemporaryDir home;
    QVERIFY(writeNodeSettings(home, AddressB, false, 5));
    QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
    QVERIFY(ini.open(QIODevice::ReadWrite));
    const QByteArray settings =
        ini.readAll().replace("LANEnvironment=True", "LANEnvironment=False");
    QVERIFY(ini.resize(0) && ini.write(settings) == settings.size());
    ini.close();
    ScriptedServer neighbour{QHostAddress(AddressA)};
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    const QString neighbourKey = AddressA + QLatin1Char(':') + QString::number(neighbour.port());
    QVERIFY(!startNode(b, home, AddressB, {QStringLiteral("--connect"), neighbourKey}).isEmpty());
    const QString servent = waitLine(b, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);
    const auto connection = neighbour.waitForPeer();
    QVERIFY(connection && connection->waitFor("GNUTELLA CONNECT/0.4\n\n"));
    connection->send("GNUTELLA OK\n\n");

    connection->send(WireMessages::push(WireMessages::newGuid(), 7, 0,
                                        modMain::HexGuidToString(servent), 1,
                                        QStringLiteral("192.168.0.5"), 6346));
    QVERIFY(
        !waitLine(b, QStringLiteral("push refused for 192\\.168\\.0\\.5:6346 from %1 socket \\d+ "
                                    "reason private address, .*LANEnvironment=True.*")
                         .arg(QRegularExpression::escape(neighbourKey)))
             .isEmpty());
}

QTEST_GUILESS_MAIN(tst_PushUpload)
#include "tst_pushupload.moc"
