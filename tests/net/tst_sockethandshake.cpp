// Stream intake on real loopback sockets: the 0.4 handshakes both ways, the 0.6 answer,
// the classification of incoming streams and the caps on header waits.

#include "poolfixture.h"
#include "socketcontrol.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// These are compared byte for byte. The 0.4 lines end in two bare line feeds, the 0.6 blocks in CR
// LF CR LF.
const QByteArray Connect04 = "GNUTELLA CONNECT/0.4\n\n";
const QByteArray Ok04 = "GNUTELLA OK\n\n";
const QByteArray Ok06 = "GNUTELLA/0.6 200 OK\r\n\r\n";
const QByteArray Refused06 = "GNUTELLA/0.6 404\r\n\r\n";
const QByteArray Full06 = "GNUTELLA/0.6 503 Maximum Connections Reached\r\n\r\n";

// A ping is a bare header of 23 bytes: 16 of id, the function 0x00, the TTL, the hops and four
// length bytes, all zero because no body follows.
QByteArray ping(quint8 ttl = 7, quint8 hops = 0)
{
    QByteArray message(16, 'p');
    message += char(0x00);
    message += char(ttl);
    message += char(hops);
    message += QByteArray(4, '\0');
    return message;
}

QByteArray connect06(const QByteArray &version)
{
    return "GNUTELLA CONNECT/" + version + "\r\nUser-Agent: Test\r\n\r\n";
}

// Sends the "|"-separated segments one after the other, each once the pool has read the
// previous one (or has closed the stream).
void sendSegments(PoolFixture &f, ScriptedPeer &peer, const QByteArray &segments)
{
    // Counting starts from the present value because the stream may have been read from before:
    // final06Block has its connect request answered first. The peer under test must hold slot 0.
    const qint64 before = f.pool->Sockets(0)->mvarBytesIn;
    qint64 sent = 0;
    for (const QByteArray &segment : segments.split('|')) {
        peer.send(segment);
        // The sum runs over all segments: for "ab|cde" the waits are for 2 and then 5 bytes beyond
        // the start. Without the wait, TCP could join two segments into one read and the split
        // would go untested.
        sent += segment.size();
        QTRY_VERIFY_WITH_TIMEOUT(f.pool->Sockets(0)->Available ||
                                     f.pool->Sockets(0)->mvarBytesIn >= before + sent,
                                 ScriptedPeer::DefaultTimeoutMs);
    }
}

} // namespace

class tst_SocketHandshake : public QObject
{
    Q_OBJECT

private slots:
    void outgoingHandshake();
    void outgoingAnswers_data();
    void outgoingAnswers();
    void incomingConnects_data();
    void incomingConnects();
    void final06Block_data();
    void final06Block();
    void overlapping06HandshakesKeepTheLimit();
    void uploadAndPushStreams_data();
    void uploadAndPushStreams();
    void headerCaps_data();
    void headerCaps();
    void bytesAfterTheRequestAreDropped();
};

void tst_SocketHandshake::outgoingHandshake()
{
    PoolFixture f;
    ScriptedServer server;
    QVERIFY(f.connections.AddNewConnection(*f.pool, QStringLiteral("127.0.0.1"), server.port()));
    auto peer = server.waitForPeer();
    QVERIFY(peer);
    QVERIFY(peer->waitForBytes(Connect04.size()));
    QCOMPARE(peer->received(), Connect04);
    // An outgoing connection is listed under the address and the port that was dialled; an
    // incoming one, in the cases below, under the peer's own port.
    const QString key = QStringLiteral("127.0.0.1:%1").arg(server.port());
    QCOMPARE(f.connections.connStatus(key), int(ConnectionReceiver::StatusHandshaking));
    // So far the connect line's 22 bytes are all that has been sent.
    QCOMPARE(cStat::instance().bytesSent, double(Connect04.size()));

    peer->send(Ok04);
    // The node sends a ping of its own as soon as the OK is in. Its 23 bytes, coming after the 22
    // of the connect line, show that the answer was accepted.
    QVERIFY(peer->waitForBytes(Connect04.size() + 23));
    const QByteArray ownPing = peer->received().mid(Connect04.size());
    QCOMPARE(ownPing.size(), 23);
    QCOMPARE(int(ownPing.at(16)), 0x00);
    QCOMPARE(int(ownPing.at(17)), int(globals().TTL));
    QCOMPARE(int(ownPing.at(18)), 0);
    QCOMPARE(f.connections.connStatus(key), int(ConnectionReceiver::StatusConnected));
    QCOMPARE(f.pool->ConnectedSockets().index(key), 0);
    // The ping's id, its first 16 bytes, is remembered as the node's own.
    QCOMPARE(cMessages::instance().PingExist(ownPing.left(16)), cMessages::OwnPing);
    // One ping is counted twice over: for the whole node here and for the socket below.
    QCOMPARE(cStat::instance().PingOutMe, 1);
    QCOMPARE(f.pool->Sockets(0)->mvarPingOutMine, 1);
    QVERIFY(f.pool->Sockets(0)->mvarNegotiated);
}

void tst_SocketHandshake::outgoingAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("messagesHandled");

    QTest::newRow("ok") << Ok04 << true << 0;
    // The 23 bytes behind the OK already belong to the message stream. They must be handed on as a
    // message and not be lost with the handshake.
    QTest::newRow("ok and a ping in one segment") << Ok04 + ping() << true << 1;
    // The node asked for 0.4, so a 0.6 reply is no valid answer, even one that says 200 OK.
    QTest::newRow("0.6 reply refused") << Ok06 << false << 0;
    // The answer must match exactly. Other letter case, or CR LF in place of the bare line feeds
    // in the row below, is a refusal.
    QTest::newRow("ok in lower case refused") << QByteArray("gnutella ok\n\n") << false << 0;
    QTest::newRow("ok with CR LF refused") << QByteArray("GNUTELLA OK\r\n\r\n") << false << 0;
}

void tst_SocketHandshake::outgoingAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    QFETCH(int, messagesHandled);

    PoolFixture f;
    QSignalSpy closes(&f.connections, &BasicConnections::connectionClosed);
    ScriptedServer server;
    f.connections.AddNewConnection(*f.pool, QStringLiteral("127.0.0.1"), server.port());
    auto peer = server.waitForPeer();
    QVERIFY(peer && peer->waitForBytes(Connect04.size()));
    peer->send(answer);
    if (accepted) {
        QVERIFY(peer->waitForBytes(Connect04.size() + 23));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.messages.size(), messagesHandled,
                                  ScriptedPeer::DefaultTimeoutMs);
        QCOMPARE(f.pool->ConnectedSockets().count(), 1);
    } else {
        QVERIFY(peer->waitClosed());
        QCOMPARE(closes.size(), 1);
        // The third argument of connectionClosed is the reason.
        QCOMPARE(closes.at(0).at(2).toInt(), int(frmSockets::ReasonRefused));
        // A refused peer gets nothing beyond the connect line, in particular no ping.
        QCOMPARE(peer->received(), Connect04);
    }
}

void tst_SocketHandshake::incomingConnects_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("allowIncoming");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("alwaysAllowed");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closed");
    // A type of 0 is an ordinary link, 5 a helper, and -1 means that nothing is listed under the
    // peer's key. Rows that end closed do not get as far as this check.
    QTest::addColumn<int>("connType");

    QTest::newRow("0.4 admitted") << Connect04 << true << 3 << false << Ok04 << false << 0;
    // The first segment stops in the middle of a word, so the pool has to keep it and judge the
    // stream once the rest is there.
    QTest::newRow("0.4 in two segments") << QByteArray("GNUTELLA CONN") + "|" + "ECT/0.4\n\n"
                                         << true << 3 << false << Ok04 << false << 0;
    QTest::newRow("0.4 incoming off")
        << Connect04 << false << 3 << false << QByteArray() << true << -1;
    // With a maximum of 0 the very first connect is beyond the limit. It still gets the OK, but is
    // listed as a helper; the always-allowed address in the next row becomes an ordinary link.
    QTest::newRow("0.4 limit reached: helper")
        << Connect04 << true << 0 << false << Ok04 << false << 5;
    QTest::newRow("0.4 limit reached, always allowed")
        << Connect04 << true << 0 << true << Ok04 << false << 0;
    // Still -1 after the answer: a 0.6 peer is not listed until its final block has come, which
    // final06Block covers.
    QTest::newRow("0.6 answered") << connect06("0.6") << true << 3 << false << Ok06 << false << -1;
    QTest::newRow("1.0 answered") << connect06("1.0") << true << 3 << false << Ok06 << false << -1;
    // Versions below 0.6 that come with headers, and versions that are no number, get the 404
    // before the close. With incoming connections off, or on junk, the stream is closed without a
    // word.
    QTest::newRow("0.5 refused") << connect06("0.5") << true << 3 << false << Refused06 << true
                                 << -1;
    QTest::newRow("no number refused")
        << connect06("x.y") << true << 3 << false << Refused06 << true << -1;
    QTest::newRow("0.6 incoming off")
        << connect06("0.6") << false << 3 << false << QByteArray() << true << -1;
    QTest::newRow("junk") << QByteArray("HELLO THERE, WHO ARE YOU?\n\n") << true << 3 << false
                          << QByteArray() << true << -1;
}

void tst_SocketHandshake::incomingConnects()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, allowIncoming);
    QFETCH(int, maximum);
    QFETCH(bool, alwaysAllowed);
    QFETCH(QByteArray, reply);
    QFETCH(bool, closed);
    QFETCH(int, connType);

    PoolFixture f;
    f.connections.setAllowIncoming(allowIncoming);
    f.connections.setMaximumConnections(maximum);
    if (alwaysAllowed)
        globals().AlwaysAllowList.add(QStringLiteral("127.0.0.1"));
    auto peer = f.peer();
    sendSegments(f, *peer, request);
    if (closed) {
        QVERIFY(peer->waitClosed());
        QCOMPARE(peer->received(), reply);
        // Closing must also give the slot back for the next connection.
        QCOMPARE(f.pool->Sockets(0)->Available, true);
        return;
    }
    QVERIFY(peer->waitForBytes(reply.size()));
    QCOMPARE(peer->received(), reply);
    // The peer's end of the connection has a port chosen by the system, so the key can only be put
    // together once it has connected.
    const QString key = QStringLiteral("127.0.0.1:%1").arg(peer->localPort());
    QCOMPARE(f.connections.connType(key), connType);
    QVERIFY(!peer->isClosed());
}

void tst_SocketHandshake::final06Block_data()
{
    QTest::addColumn<QByteArray>("segments"); // "|" separates segments
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("messagesHandled");

    QTest::newRow("one segment") << Ok06 << true << 0;
    // The first segment ends one header line but not the block. The block is complete with the
    // empty line that the second segment brings.
    QTest::newRow("two segments") << QByteArray("GNUTELLA/0.6 200 OK\r\nX: y\r\n|\r\n") << true
                                  << 0;
    // As with 0.4, bytes behind the end of the block are messages and must reach the handler.
    QTest::newRow("with a ping behind") << Ok06 + ping() << true << 1;
    QTest::newRow("refusal") << QByteArray("GNUTELLA/0.6 503 Busy\r\n\r\n") << false << 0;
    // The status line has 21 bytes with its CR LF, and 21 + 1004 = 1025, one more than the 1024
    // that may wait for an end.
    QTest::newRow("1025 bytes without an end")
        << QByteArray("GNUTELLA/0.6 200 OK\r\n") + QByteArray(1004, 'h') << false << 0;
}

void tst_SocketHandshake::final06Block()
{
    QFETCH(QByteArray, segments);
    QFETCH(bool, accepted);
    QFETCH(int, messagesHandled);

    PoolFixture f;
    auto peer = f.peer();
    // The answer has to be back before the final block goes out, so that the block comes as a read
    // of its own and sendSegments starts counting behind the request.
    peer->send(connect06("0.6"));
    QVERIFY(peer->waitForBytes(Ok06.size()));
    sendSegments(f, *peer, segments);
    const QString key = QStringLiteral("127.0.0.1:%1").arg(peer->localPort());
    if (!accepted) {
        QVERIFY(peer->waitClosed());
        // A handshake that fails at its last step leaves no entry in the connection list.
        QCOMPARE(f.connections.connType(key), -1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.connections.connStatus(key),
                              int(ConnectionReceiver::StatusConnected),
                              ScriptedPeer::DefaultTimeoutMs);
    QVERIFY(f.pool->Sockets(0)->mvarNegotiated);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.messages.size(), messagesHandled,
                              ScriptedPeer::DefaultTimeoutMs);
}

// A 0.6 head answered before any final block has come counts toward the limit as the link
// (or helper) it becomes; the heads beyond are told that the node is full.
void tst_SocketHandshake::overlapping06HandshakesKeepTheLimit()
{
    PoolFixture f;
    // Ten handshakes stay half done for a while on a loaded machine: none may time out.
    TimeScale::setFactor(1);
    f.connections.setMaximumConnections(3);
    QSignalSpy rejected(f.pool.get(), &frmSockets::connectionRejected);
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    for (int i = 1; i <= 10; ++i) {
        // Ten different loopback addresses keep per-address limits out of this; what refuses a
        // peer here is the total.
        peers.push_back(f.peer(QHostAddress(QStringLiteral("127.0.1.%1").arg(i))));
        peers.back()->send(connect06("0.6"));
    }
    // All ten answers are awaited before the first final block is sent. Were each handshake
    // finished in turn, no two would overlap and the count of half-done ones would not be tested.
    for (const auto &peer : peers)
        QVERIFY(peer->waitFor("\r\n\r\n"));

    int answered = 0;
    for (const auto &peer : peers) {
        if (peer->received() == Ok06) {
            ++answered;
            peer->send(Ok06);
            continue;
        }
        QCOMPARE(peer->received(), Full06);
        QVERIFY(peer->waitClosed());
    }
    // Three links fit under the maximum, and after them as many helpers as MaximumHelpers allows.
    // Each peer counted here has sent its final block, so the two waits below must find the same
    // split in the connection list.
    QCOMPARE(answered, 3 + ConnectionReceiver::MaximumHelpers);
    QTRY_COMPARE_WITH_TIMEOUT(f.connections.TempConnections(), ConnectionReceiver::MaximumHelpers,
                              ScriptedPeer::DefaultTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.connections.ConnectionsEstablished(), 3,
                              ScriptedPeer::DefaultTimeoutMs);
    // Every peer that was not answered with an OK must have been reported once, with "full" as the
    // reason.
    QCOMPARE(rejected.size(), 10 - answered);
    for (const QList<QVariant> &refusal : rejected)
        QCOMPARE(refusal.at(1).toString(), QStringLiteral("full"));
}

void tst_SocketHandshake::uploadAndPushStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("pushMatches");
    QTest::addColumn<int>("uploadRequests");
    QTest::addColumn<int>("pushes");
    QTest::addColumn<bool>("closed");
    // The kind is read from slot 0 at the end, so a closed stream shows KindFree.
    QTest::addColumn<int>("kind");

    const QByteArray get = "GET /get/1/song.mp3 HTTP/1.0\r\nRange: bytes=0-\r\n\r\n";
    const QByteArray giv = "GIV 1:000102030405060708090A0B0C0D0E0F/song.mp3\n\n";
    QTest::newRow("GET") << get << true << 1 << 0 << false << int(cSocket::KindUpload);
    // The request word is recognised in either case, unlike the OK of the 0.4 handshake.
    QTest::newRow("get in lower case") << QByteArray("get /index.html HTTP/1.0\r\n\r\n") << true
                                       << 1 << 0 << false << int(cSocket::KindUpload);
    QTest::newRow("GIV matched") << giv << true << 0 << 1 << false << int(cSocket::KindDownload);
    // An unmatched push is still offered to the download side once, hence the count of 1; as
    // nothing there claims it, the stream is closed.
    QTest::newRow("GIV unmatched") << giv << false << 0 << 1 << true << int(cSocket::KindFree);
}

void tst_SocketHandshake::uploadAndPushStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, pushMatches);
    QFETCH(int, uploadRequests);
    QFETCH(int, pushes);
    QFETCH(bool, closed);
    QFETCH(int, kind);

    PoolFixture f;
    f.downloads->matchPushes = pushMatches;
    auto peer = f.peer();
    peer->send(stream);
    // The sum of both lists ends the wait whichever side the stream went to; the separate checks
    // below then show a stream that was handed to the wrong one.
    QTRY_COMPARE_WITH_TIMEOUT(f.uploads->requests.size() + f.downloads->pushes.size(),
                              uploadRequests + pushes, ScriptedPeer::DefaultTimeoutMs);
    QCOMPARE(f.uploads->requests.size(), uploadRequests);
    if (uploadRequests)
        QCOMPARE(f.uploads->requests.at(0), stream);
    if (pushes)
        QCOMPARE(f.downloads->pushes.at(0), stream);
    if (closed)
        QVERIFY(peer->waitClosed());
    QCOMPARE(f.pool->Sockets(0)->Available, closed);
    QCOMPARE(int(f.pool->Sockets(0)->SocketType()), kind);
    // The bytes were handed on whole, so none may stay behind in the socket's buffer, where they
    // could be taken for the start of something else.
    QCOMPARE(f.pool->Sockets(0)->BufferSize(), 0);
}

void tst_SocketHandshake::headerCaps_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("badUploads");

    // "GET /" has 5 bytes and 5 + 4995 = 5000: the cap itself is still allowed and the stream
    // stays open for the rest of its header.
    QTest::newRow("GET at 5000 bytes waits") << QByteArray("GET /") + QByteArray(4995, 'a') << 0;
    // One byte more closes it, and the upload side is told of a bad upload.
    QTest::newRow("GET at 5001 bytes") << QByteArray("GET /") + QByteArray(4996, 'a') << 1;
    // 4 + 4997 = 5001. The cap is the same as for GET, but an overlong push is no upload and must
    // not be reported as one.
    QTest::newRow("GIV at 5001 bytes") << QByteArray("GIV ") + QByteArray(4997, 'a') << 0;
    // The connect line has 22 bytes with its CR LF, and 22 + 1003 = 1025: handshake heads have the
    // smaller cap of 1024.
    QTest::newRow("0.6 connect at 1025 bytes")
        << QByteArray("GNUTELLA CONNECT/0.6\r\n") + QByteArray(1003, 'a') << 0;
}

void tst_SocketHandshake::headerCaps()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, badUploads);

    PoolFixture f;
    auto peer = f.peer();
    // No "|" in these streams, so each goes out as one segment. The call returns once all of it
    // has been read or the stream closed, so the check for an open slot does not run too early.
    sendSegments(f, *peer, stream);
    const bool overCap = stream.size() > (stream.startsWith("GNUTELLA") ? 1024 : 5000);
    QCOMPARE(f.pool->Sockets(0)->Available, overCap);
    if (overCap)
        QVERIFY(peer->waitClosed());
    QCOMPARE(f.uploads->badUploads.size(), badUploads);
}

void tst_SocketHandshake::bytesAfterTheRequestAreDropped()
{
    PoolFixture f;
    auto peer = f.peer();
    // Shorter than a connect line: still a request.
    peer->send("GET / HTTP/1.0\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.uploads->requests.size(), 1, ScriptedPeer::DefaultTimeoutMs);
    // One request per connection: a second one and any noise are read and dropped.
    sendSegments(f, *peer, "GET /index.html HTTP/1.0\r\n\r\n|" + QByteArray(6000, 'x'));
    // The 6000 bytes of noise are more than the 5000 a header may wait with. The socket staying
    // open and its buffer empty shows that nothing is collected any more once the request has been
    // handed over.
    QCOMPARE(f.uploads->requests.size(), 1);
    QVERIFY(f.uploads->killed.isEmpty());
    QVERIFY(!f.pool->Sockets(0)->Available);
    QCOMPARE(f.pool->Sockets(0)->BufferSize(), 0);
}

QTEST_MAIN(tst_SocketHandshake)
#include "tst_sockethandshake.moc"
