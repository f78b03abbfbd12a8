/*
 * Plays both remote roles of a pushed download over loopback sockets: the gnutella link that
 * receives our push, and the servent that dials back with a GIV. PushFixture brings the link up,
 * push() cuts single requests out of the bytes the link received, and dial() opens the return
 * connection to the pool's listening port. Each test first checks that link is set, because push()
 * uses it without a check. The tests then vary the GIV or the number of attempts and read the
 * outcome from the download's status.
 */
#include "downloadfixture.h"
#include "modmain.h"

#include <QtEndian>

namespace {

// These 22 bytes are the first term of LinkPrefix, so a greeting of another length would shift the
// offset of every push read from the link.
const QByteArray Connect04 = "GNUTELLA CONNECT/0.4\n\n";
const QByteArray Ok04 = "GNUTELLA OK\n\n";
// What the link carries before our push: the handshake and our first ping.
constexpr qsizetype LinkPrefix = 22 + 23;
// Thirty-two hex digits, which a push carries decoded as 16 bytes.
const QByteArray Servent = "0123456789ABCDEF0123456789ABCDEF";

struct PushFixture : DownloadFixture
{
    PushFixture()
    {
        // Listening comes first because the port it obtains is read two lines below. The push must
        // later carry this address and port.
        pool->listenOnFreePort();
        modMain::SetMyIP(QStringLiteral("127.0.0.1"));
        modMain::SetMyPort(pool->listenPort());
        Globals &g = globals();
        g.TTL = 7;
        g.TryPushes = true;
        g.PushTime = 60;
        connections.AddNewConnection(*pool, QStringLiteral("127.0.0.1"), gnutella.port());
        link = gnutella.waitForPeer(WaitMs);
        // The greeting is answered once it has arrived whole. Waiting for 45 bytes afterwards lets
        // our ping through before a test adds its download.
        if (link && link->waitForBytes(Connect04.size(), WaitMs)) {
            link->send(Ok04);
            link->waitForBytes(LinkPrefix, WaitMs);
        }
    }

    cDownloadServer pushSource() const
    {
        // Index 5 reappears as 05000000 in the push and as /get/5/ in the request.
        cDownloadServer server = source(5);
        server.dlsClientID = QString::fromLatin1(Servent);
        server.dlsPushFlag = true;
        server.dlsIP = QStringLiteral("10.9.9.9"); // never dialled
        return server;
    }

    // The n-th push the link received (0 the first).
    QByteArray push(int n)
    {
        // Offsets count from the start of the connection: push(1) starts at 45 + 49 = 94 and needs
        // 143 bytes. Any other message sent in between would shift the slices.
        const qsizetype from = LinkPrefix + n * 49;
        if (!link->waitForBytes(from + 49, WaitMs))
            return QByteArray();
        return link->received().mid(from, 49);
    }

    // Connects to the pool as the remote servent and sends the GIV at once. Returns null when the
    // connection fails; the caller owns the peer and keeps it for the rest of the exchange.
    std::unique_ptr<ScriptedPeer> dial(const QByteArray &giv)
    {
        auto peer = std::make_unique<ScriptedPeer>(QHostAddress::LocalHost, QHostAddress::LocalHost,
                                                   pool->listenPort());
        if (!peer->waitConnected(WaitMs))
            return nullptr;
        peer->send(giv);
        return peer;
    }

    ScriptedServer gnutella;
    std::unique_ptr<ScriptedPeer> link;
};

} // namespace

class TestPush : public QObject
{
    Q_OBJECT

private slots:
    void pushRequestAndGiv_data();
    void pushRequestAndGiv();
    void refusedGivs_data();
    void refusedGivs();
    void everyAttemptANewPush();
};

void TestPush::pushRequestAndGiv_data()
{
    QTest::addColumn<QByteArray>("servent");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("as stored") << Servent << QByteArray("Pushed.bin");
    QTest::newRow("lower-case hex, name in other case")
        << Servent.toLower() << QByteArray("pUSHED.BIN");
}

void TestPush::pushRequestAndGiv()
{
    QFETCH(QByteArray, servent);
    QFETCH(QByteArray, name);
    PushFixture f;
    QVERIFY(f.link);
    const QByteArray content = pattern(70000);
    cDownload *d = f.add("Pushed.bin", content.size(), {f.pushSource()});
    // The status is already this right after adding, before any event loop wait.
    QCOMPARE(d->downStatus(), int(cDownload::StatusSentPush));
    const QByteArray push = f.push(0);
    // push() returns an empty array on timeout, so the size is checked before the raw read at
    // offset 47 below.
    QCOMPARE(push.size(), 49);
    // Type 40, TTL 7, hops 0 and a little-endian payload length of 0x1a = 26, which with the
    // 23-byte header makes 49.
    QCOMPARE(push.mid(16, 7), QByteArray::fromHex("4007001a000000"));
    QCOMPARE(push.mid(23, 16), QByteArray::fromHex(Servent));
    QCOMPARE(push.mid(39, 4), QByteArray::fromHex("05000000"));
    QCOMPARE(push.mid(43, 4), QByteArray::fromHex("7f000001"));
    QCOMPARE(qFromLittleEndian<quint16>(push.constData() + 47), f.pool->listenPort());
    // Another file index in the GIV still matches; the request asks for the stored one.
    auto peer = f.dial("GIV 9:" + servent + '/' + name + "\n\n");
    QVERIFY(peer);
    QVERIFY(peer->waitFor("\r\n\r\n", WaitMs));
    QVERIFY(peer->received().startsWith("GET /get/5/Pushed.bin HTTP/1.0\r\n"));
    QCOMPARE(d->CurrentServer.dlsIP, QStringLiteral("127.0.0.1"));
    peer->send("HTTP/1.0 200 OK\r\nContent-Length: 70000\r\n\r\n" + content);
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QCOMPARE(QCryptographicHash::hash(
                 fileBytes(globals().DownloadsDirectory + QStringLiteral("/Pushed.bin")),
                 QCryptographicHash::Sha256),
             QCryptographicHash::hash(content, QCryptographicHash::Sha256));
}

void TestPush::refusedGivs_data()
{
    QTest::addColumn<QByteArray>("giv");
    QTest::newRow("other servent") << "GIV 5:" + QByteArray(32, 'F') + "/Pushed.bin\n\n";
    QTest::newRow("other name") << "GIV 5:" + Servent + "/Other.bin\n\n";
    // The slash between identifier and name is left out.
    QTest::newRow("malformed") << "GIV 5:" + Servent + "Pushed.bin\n\n";
    QTest::newRow("short identifier") << "GIV 5:" + Servent.left(30) + "/Pushed.bin\n\n";
}

void TestPush::refusedGivs()
{
    QFETCH(QByteArray, giv);
    PushFixture f;
    QVERIFY(f.link);
    cDownload *d = f.add("Pushed.bin", 10, {f.pushSource()});
    // The push must be out before the GIV arrives; otherwise a refusal could merely mean that the
    // download was not waiting yet.
    QVERIFY(!f.push(0).isEmpty());
    auto peer = f.dial(giv);
    QVERIFY(peer);
    QVERIFY(peer->waitClosed(WaitMs));
    QVERIFY(!peer->received().contains("GET"));
    // A refused GIV costs the download nothing: it goes on waiting.
    QCOMPARE(d->downStatus(), int(cDownload::StatusSentPush));
}

void TestPush::everyAttemptANewPush()
{
    PushFixture f;
    QVERIFY(f.link);
    cDownload *d = f.add("Pushed.bin", 10, {f.pushSource()});
    const QByteArray first = f.push(0);
    f.manager->KillADownload(d->downKey, 5, QStringLiteral("again"));
    const QByteArray second = f.push(1);
    QCOMPARE(second.size(), 49);
    // The first 16 bytes are the message identifier, new for each attempt; everything after it
    // repeats.
    QVERIFY(first.left(16) != second.left(16));
    QCOMPARE(first.mid(16), second.mid(16));
    QCOMPARE(d->downPushCount, 2);
    // Two pushes still count as one download.
    QCOMPARE(cStat::instance().DownloadCount, 1);
}

QTEST_GUILESS_MAIN(TestPush)
#include "tst_push.moc"
