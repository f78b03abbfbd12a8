// A current servent connects to a corvnode: a bare 0.6 handshake, then pings and pongs with
// extension blocks, a query with flags in its minimum-speed field, a hit with hashes and
// extension blocks inside its record and a long trailer, and a goodbye. The link stays up,
// everything is answered and read, and the goodbye ends the link. A plain 0.4 peer sees what
// it always saw.

#include "currentservent.h"
#include "currentserventlink.h"
#include "nodenetwork.h"
#include "scriptedpeer.h"
#include "timescale.h"
#include "wiremessages.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString NodeAddress = QStringLiteral("127.0.0.3");
const QHostAddress PeerAddress(QStringLiteral("127.0.0.5"));
// Intervals at a fifth: our 10-second pings come every 2 s, and 30 s of link are 6 s (the node
// wants a first ping within 5 s: its time-outs go no lower).
constexpr double NodeTimeScale = 0.2;
constexpr int PingEveryMs = int(10000 * NodeTimeScale);
constexpr int LinkKeptMs = int(30000 * NodeTimeScale);

// Three minutes of a silent link at a tenth: the peer gives up after 3 s of silence, and the
// node pings a link it has been silent on for 1.5 s.
constexpr double SilentLinkTimeScale = 0.1;
constexpr int SilentLinkKeptMs = 180000;

// The time scale of the nodes started, and of this process, while it lives.
class ScaledTime
{
public:
    explicit ScaledTime(double factor) : m_before(qgetenv("CORV_TIME_SCALE"))
    {
        qputenv("CORV_TIME_SCALE", QByteArray::number(factor));
        TimeScale::setFactor(factor);
    }
    ~ScaledTime()
    {
        qputenv("CORV_TIME_SCALE", m_before);
        TimeScale::setFactor(m_before.toDouble());
    }

private:
    QByteArray m_before;
};

QByteArray messagesAfter(const ScriptedPeer &peer, const QByteArray &handshake)
{
    return peer.received().mid(handshake.size());
}

// Waits for the node's message of the function with the identifier (any identifier when it
// is empty) behind the handshake answer.
QByteArray waitMessage(ScriptedPeer &peer, const QByteArray &handshake, quint8 function,
                       const QByteArray &guid = {})
{
    QDeadlineTimer deadline(ScriptedPeer::DefaultTimeoutMs);
    for (;;) {
        for (const QByteArray &message : WireMessages::cut(messagesAfter(peer, handshake))) {
            if (WireMessages::functionOf(message) == function && message.startsWith(guid))
                return message;
        }
        if (deadline.hasExpired() || peer.isClosed())
            return {};
        peer.waitForBytes(peer.received().size() + 1,
                          int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace

class tst_Interop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void currentServentKeepsItsLink();
    void plainPeerSeesTodaysBytes();
    void silentLinkIsKept();
};

void tst_Interop::initTestCase()
{
    // corvnode reads it at start.
    qputenv("CORV_TIME_SCALE", QByteArray::number(NodeTimeScale));
}

void tst_Interop::currentServentKeepsItsLink()
{
    QTemporaryDir home;
    QVERIFY(writeNodeSettings(home, NodeAddress, false, 5));
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    const QString port = startNode(node, home, NodeAddress,
                                   {QStringLiteral("--verbose"), QStringLiteral("--fake-share"),
                                    QStringLiteral("river song.mp3")});
    QVERIFY(!port.isEmpty());

    ScriptedPeer peer(PeerAddress, QHostAddress(NodeAddress), port.toUShort());
    QVERIFY(peer.waitConnected());
    peer.send(CurrentServent::connectBlock());
    const QByteArray answer = CurrentServent::finalBlock();
    QVERIFY(peer.waitFor(answer));
    QVERIFY(peer.received().startsWith(answer));

    // Its first ping is answered with our pong; the node then sends its own ping.
    QByteArray pingGuid = WireMessages::newGuid();
    peer.send(CurrentServent::finalBlock() + CurrentServent::ping(pingGuid));
    const QByteArray firstPong = waitMessage(peer, answer, WireMessages::Pong, pingGuid);
    QCOMPARE(firstPong.size(), 37);
    const QByteArray ownPing = waitMessage(peer, answer, WireMessages::Ping);
    QVERIFY(!ownPing.isEmpty());
    QCOMPARE(ownPing.size(), 23);
    const QString key =
        waitLine(node, QStringLiteral("connection 127\\.0\\.0\\.5:\\d+ socket \\d+ connected"))
            .section(QLatin1Char(' '), 1, 1);
    QVERIFY(!key.isEmpty());

    // Its pongs to our ping, the second for a host behind it, go into the host cache.
    const QByteArray ownGuid = ownPing.left(16);
    peer.send(CurrentServent::pong(ownGuid, 7, 0, 6346, PeerAddress.toString(), 12, 3000) +
              CurrentServent::pong(ownGuid, 6, 1, 7001, QStringLiteral("127.0.0.9"), 40, 8000));
    QVERIFY(
        !waitLine(node, QStringLiteral("recv pong socket \\d+ ttl 6 hops 1 length 41")).isEmpty());

    // The link lives on past 30 s while the peer pings every 10 s; every ping is answered.
    QDeadlineTimer kept(LinkKeptMs);
    while (!kept.hasExpired()) {
        QVERIFY2(!peer.waitClosed(PingEveryMs), "the node closed the link");
        pingGuid = WireMessages::newGuid();
        peer.send(CurrentServent::ping(pingGuid));
        QVERIFY(!waitMessage(peer, answer, WireMessages::Pong, pingGuid).isEmpty());
    }

    node.sendLine(QStringLiteral("save"));
    QVERIFY(!waitLine(node, QStringLiteral("saved hosts")).isEmpty());
    QFile hosts(home.filePath(QStringLiteral("hosts.txt")));
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    const QList<QByteArray> saved = hosts.readAll().split('\n');
    QVERIFY(saved.contains("127.0.0.5:6346\r"));
    QVERIFY(saved.contains("127.0.0.9:7001\r"));

    // Its query, with flags where the minimum speed was, gets our hit.
    const QByteArray queryGuid = WireMessages::newGuid();
    peer.send(CurrentServent::query(queryGuid, 3, 0, "river"));
    const QByteArray ourHit = waitMessage(peer, answer, WireMessages::QueryHit, queryGuid);
    QVERIFY(!ourHit.isEmpty());
    QVERIFY(ourHit.contains(QByteArray("river song.mp3") + '\0' + '\0'));

    // Its hit to our query: the record's name and size are read past its extension data.
    node.sendLine(QStringLiteral("query cloud"));
    const QByteArray ourQuery = waitMessage(peer, answer, WireMessages::Query);
    QVERIFY(!ourQuery.isEmpty());
    QCOMPARE(ourQuery.mid(23, 2), QByteArray(2, '\0'));
    peer.send(CurrentServent::queryHit(ourQuery.left(16), WireMessages::newGuid(), 5, 123456,
                                       "cloud song.mp3"));
    QVERIFY(!waitLine(node, QStringLiteral("hit slot 0 servent [0-9A-F]{32} results 1 from "
                                           "10\\.20\\.30\\.40:6346 bytes [0-9A-F]+"))
                 .isEmpty());
    QVERIFY(
        !waitLine(node, QStringLiteral("hit file 5 size 123456 name cloud song\\.mp3")).isEmpty());

    // Its goodbye is logged and we close the link.
    peer.send(CurrentServent::bye(WireMessages::newGuid(), 200, "Shutting down"));
    QVERIFY(
        !waitLine(node, QStringLiteral("bye socket \\d+ code 200 text Shutting down")).isEmpty());
    QVERIFY(!waitLine(node, QStringLiteral("closed ") + QRegularExpression::escape(key) +
                                QStringLiteral(" socket \\d+ reason 10000"))
                 .isEmpty());
    QVERIFY(peer.waitClosed());
}

void tst_Interop::plainPeerSeesTodaysBytes()
{
    QTemporaryDir home;
    QVERIFY(writeNodeSettings(home, NodeAddress, false, 5));
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    const QString port =
        startNode(node, home, NodeAddress,
                  {QStringLiteral("--fake-share"), QStringLiteral("river song.mp3")});
    QVERIFY(!port.isEmpty());

    ScriptedPeer peer(PeerAddress, QHostAddress(NodeAddress), port.toUShort());
    QVERIFY(peer.waitConnected());
    const QByteArray ok = QByteArrayLiteral("GNUTELLA OK\n\n");
    const QByteArray pingGuid = WireMessages::newGuid();
    peer.send(QByteArrayLiteral("GNUTELLA CONNECT/0.4\n\n") + WireMessages::ping(pingGuid));
    const QByteArray ownPing = waitMessage(peer, ok, WireMessages::Ping);
    QVERIFY(!ownPing.isEmpty());

    // The OK line, our pong (14 bytes of payload) and our ping (none): nothing else.
    const QList<QByteArray> messages = WireMessages::cut(messagesAfter(peer, ok));
    QVERIFY(peer.received().startsWith(ok));
    QCOMPARE(messages.size(), 2);
    const QByteArray expectedPong =
        WireMessages::pong(pingGuid, WireMessages::ttlOf(messages.at(0)), 0, port.toUShort(),
                           NodeAddress)
            .left(29);
    QCOMPARE(messages.at(0).size(), 37);
    QCOMPARE(messages.at(0).left(29), expectedPong);
    QCOMPARE(messages.at(1), WireMessages::ping(ownPing.left(16), WireMessages::ttlOf(ownPing), 0));
    QCOMPARE(peer.received().size(), ok.size() + 37 + 23);

    // A query is answered with today's hit: one record, name, two NULs, our trailer.
    const QByteArray queryGuid = WireMessages::newGuid();
    peer.send(WireMessages::query(queryGuid, 3, 0, "river"));
    const QByteArray hit = waitMessage(peer, ok, WireMessages::QueryHit, queryGuid);
    QVERIFY(!hit.isEmpty());
    QVERIFY(hit.contains(QByteArray("river song.mp3") + '\0' + '\0' + "CORV"));
}

void tst_Interop::silentLinkIsKept()
{
    const ScaledTime scaled(SilentLinkTimeScale);
    QTemporaryDir home;
    QVERIFY(writeNodeSettings(home, NodeAddress, false, 5));
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    const QString port = startNode(node, home, NodeAddress);
    QVERIFY(!port.isEmpty());

    CurrentServentLink link(PeerAddress, QHostAddress(NodeAddress), port.toUShort());
    QVERIFY(link.open());
    // Nothing flows on the link but what the node sends to keep it.
    QVERIFY2(!link.peer().waitClosed(int(TimeScale::ms(SilentLinkKeptMs))),
             "the peer closed the silent link");
    QVERIFY(!link.closedForSilence());

    // The pong to the peer's ping, our first ping, then pings that only the peer answers.
    const QList<QByteArray> messages = link.messages();
    QVERIFY(messages.size() > 3);
    QCOMPARE(WireMessages::functionOf(messages.at(0)), WireMessages::Pong);
    for (qsizetype i = 1; i < messages.size(); ++i) {
        const QByteArray &message = messages.at(i);
        QCOMPARE(WireMessages::functionOf(message), WireMessages::Ping);
        QCOMPARE(message.size(), 23);
        if (i > 1) {
            QCOMPARE(WireMessages::ttlOf(message), 1);
            QCOMPARE(WireMessages::hopsOf(message), 0);
        }
    }
}

QTEST_GUILESS_MAIN(tst_Interop)
#include "tst_interop.moc"
