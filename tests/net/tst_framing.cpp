// Cutting messages off a messaging socket's buffer: what waits, what is handled, what is
// counted bad and skipped, and what closes the connection.

#include "routerfixture.h"

#include <QTest>

using namespace WireMessages;

namespace {

// Each row feeds its chunks one after the other into one socket's stream.
using Chunks = QList<QByteArray>;

// Payload filler. Four of these bytes read as a length give 0x78787878, far above the longest
// accepted length, so filler taken for a header by mistake could not pass as a message.
QByteArray bytes(qsizetype count)
{
    return QByteArray(count, 'x');
}

} // namespace

// The two tests look at the same rules from two sides. acceptedLengths asks the judge alone for
// its verdict on a function and a length, while framing feeds raw chunks to a pool socket and
// checks what the verdict leads to. A header has 23 bytes and ends in the payload length, so
// nothing can be judged before all 23 are there.
class tst_Framing : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void acceptedLengths_data();
    void acceptedLengths();
};

// The columns give the state after the last chunk. In the rows where a message is skipped, a good
// ping follows it: that it is counted shows that the skip ended at exactly the right byte.
void tst_Framing::framing_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<qint64>("messagesIn");
    QTest::addColumn<qint64>("messagesBad");
    QTest::addColumn<qsizetype>("bufferLeft");
    QTest::addColumn<bool>("closed");

    const QByteArray ping1 = ping(newGuid(), 1);
    const QByteArray ping2 = ping(newGuid(), 1);
    const QByteArray pong1 = pong(newGuid(), 1, 0, 6346, QStringLiteral("127.0.0.9"));

    QTest::newRow("22 bytes wait untouched")
        << Chunks{ping1.left(22)} << 0LL << 0LL << qsizetype(22) << false;
    QTest::newRow("23-byte ping handled at once")
        << Chunks{ping1} << 1LL << 0LL << qsizetype(0) << false;
    // The header is complete and announces 14 bytes, but only 7 of them are there. The message
    // waits whole, header included, until 23 + 14 = 37 bytes have come.
    QTest::newRow("pong waits at 30 bytes")
        << Chunks{pong1.left(30)} << 0LL << 0LL << qsizetype(30) << false;
    QTest::newRow("pong handled at 37 bytes")
        << Chunks{pong1.left(30), pong1.mid(30)} << 1LL << 0LL << qsizetype(0) << false;
    // The pieces are 5, 10 and 8 bytes long, so both cuts fall inside the header.
    QTest::newRow("ping cut in three") << Chunks{ping1.left(5), ping1.mid(5, 10), ping1.mid(15)}
                                       << 1LL << 0LL << qsizetype(0) << false;
    QTest::newRow("two messages in one chunk")
        << Chunks{ping1 + ping2} << 2LL << 0LL << qsizetype(0) << false;
    QTest::newRow("query of length 258 skipped")
        << Chunks{header(newGuid(), Query, 3, 0, 258) + bytes(258) + ping1} << 1LL << 1LL
        << qsizetype(0) << false;
    QTest::newRow("query hit of length 40 skipped")
        << Chunks{header(newGuid(), QueryHit, 3, 0, 40) + bytes(40) + ping1} << 1LL << 1LL
        << qsizetype(0) << false;
    QTest::newRow("unknown function skipped")
        << Chunks{header(newGuid(), 0x05, 3, 0, 3) + bytes(3) + ping1} << 1LL << 1LL << qsizetype(0)
        << false;
    QTest::newRow("ping with a payload past 4096 skipped")
        << Chunks{header(newGuid(), Ping, 3, 0, 4097) + bytes(4097) + ping1} << 1LL << 1LL
        << qsizetype(0) << false;
    // The rest of a rejected payload is not read as a header when it arrives.
    QTest::newRow("rejected payload skipped as it arrives")
        << Chunks{header(newGuid(), Query, 3, 0, 300) + bytes(100), bytes(150), bytes(50) + ping1}
        << 1LL << 1LL << qsizetype(0) << false;
    // The second chunk begins with the last 290 of the 300 rejected bytes and goes straight on
    // with the ping. Dropping the whole chunk would lose the ping.
    QTest::newRow("rejected payload's rest and a ping in one chunk")
        << Chunks{header(newGuid(), Query, 3, 0, 300) + bytes(10), bytes(290) + ping1} << 1LL << 1LL
        << qsizetype(0) << false;
    QTest::newRow("query hit of length 67076 closes")
        << Chunks{header(newGuid(), QueryHit, 3, 0, 67076) + bytes(30)} << 0LL << 1LL
        << qsizetype(0) << true;
    // A negative length gives no place where the next header could begin, so the stream cannot be
    // followed any further. The ping behind it is not handled.
    QTest::newRow("length -1 closes")
        << Chunks{header(newGuid(), Pong, 3, 0, -1) + ping1} << 0LL << 1LL << qsizetype(0) << true;
    // -23 would cancel the header's own 23 bytes: a message of size 0, on which the cutting would
    // never move forward.
    QTest::newRow("length -23 closes")
        << Chunks{header(newGuid(), Ping, 3, 0, -23) + ping1} << 0LL << 1LL << qsizetype(0) << true;
    QTest::newRow("handled before the bad one stays handled")
        << Chunks{ping1 + header(newGuid(), Query, 3, 0, 70000)} << 1LL << 1LL << qsizetype(0)
        << true;
}

void tst_Framing::framing()
{
    QFETCH(Chunks, chunks);
    QFETCH(qint64, messagesIn);
    QFETCH(qint64, messagesBad);
    QFETCH(qsizetype, bufferLeft);
    QFETCH(bool, closed);

    RouterFixture fixture;
    const int index = fixture.pool->GetNewSocket();
    QVERIFY(index >= 0);
    // The pointer is kept to tell afterwards whether the pool still holds this socket in its slot.
    // It is also read after a close, so the pool must not destroy the object on the spot.
    cSocket *socket = fixture.pool->Sockets(index);
    socket->setSocketType(cSocket::KindIncoming);
    socket->mvarListKey = QStringLiteral("127.0.0.9:1000");
    // A socket past its handshake passes its data to the message cutting. Before that, the bytes
    // would belong to the greeting.
    socket->mvarNegotiated = true;

    for (const QByteArray &chunk : chunks)
        socket->NewSocketData(chunk);

    QCOMPARE(socket->mvarMessagesIn, messagesIn);
    QCOMPARE(socket->mvarMessagesBad, messagesBad);
    QCOMPARE(cStat::instance().BadMessages, messagesBad);
    QCOMPARE(socket->BufferSize(), bufferLeft);
    QCOMPARE(fixture.pool->Sockets(index) != socket, closed);
    // The global count takes in bad messages while the socket's own does not: a skipped query
    // followed by a ping gives 1 on the socket and 1 + 1 = 2 here.
    QCOMPARE(cStat::instance().MessagesIn, messagesIn + messagesBad);
}

// The rows sit on either side of each limit: ping up to 4096, pong 14 to 4096, push exactly 26,
// query 4 to 257, query hit 41 to 67075. Too long is not the same for all types: a query of 258 is
// only rejected and can be skipped, a query hit of 67076 is fatal.
void tst_Framing::acceptedLengths_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("framing");

    const int accepted = int(MessageRouter::Framing::Accepted);
    const int rejected = int(MessageRouter::Framing::Rejected);
    const int fatal = int(MessageRouter::Framing::Fatal);
    const int unknown = int(MessageRouter::Framing::UnknownType);
    QTest::newRow("ping 0") << int(Ping) << 0LL << accepted;
    QTest::newRow("ping 7") << int(Ping) << 7LL << accepted;
    QTest::newRow("ping 4096") << int(Ping) << 4096LL << accepted;
    QTest::newRow("ping 4097") << int(Ping) << 4097LL << rejected;
    QTest::newRow("pong 14") << int(Pong) << 14LL << accepted;
    QTest::newRow("pong 13") << int(Pong) << 13LL << rejected;
    QTest::newRow("pong 41") << int(Pong) << 41LL << accepted;
    QTest::newRow("pong 4097") << int(Pong) << 4097LL << rejected;
    QTest::newRow("bye 2") << 0x02 << 2LL << accepted;
    QTest::newRow("bye 1") << 0x02 << 1LL << rejected;
    QTest::newRow("push 26") << int(Push) << 26LL << accepted;
    QTest::newRow("push 27") << int(Push) << 27LL << rejected;
    QTest::newRow("query 3") << int(Query) << 3LL << rejected;
    QTest::newRow("query 4") << int(Query) << 4LL << accepted;
    QTest::newRow("query 257") << int(Query) << 257LL << accepted;
    QTest::newRow("query 258") << int(Query) << 258LL << rejected;
    QTest::newRow("query hit 40") << int(QueryHit) << 40LL << rejected;
    QTest::newRow("query hit 41") << int(QueryHit) << 41LL << accepted;
    QTest::newRow("query hit 67075") << int(QueryHit) << 67075LL << accepted;
    QTest::newRow("query hit 67076") << int(QueryHit) << 67076LL << fatal;
    QTest::newRow("other 0") << 0x31 << 0LL << unknown;
    QTest::newRow("negative") << int(Query) << -1LL << fatal;
}

void tst_Framing::acceptedLengths()
{
    QFETCH(int, function);
    QFETCH(qint64, length);
    QFETCH(int, framing);
    QCOMPARE(int(MessageRouter::judge(quint8(function), length)), framing);
}

QTEST_GUILESS_MAIN(tst_Framing)
#include "tst_framing.moc"
