/*
 * Table tests for DownloadReply, which reads the head of an HTTP reply and decides whether a
 * download may go on with it. Each row is a complete case, and the functions are called on plain
 * bytes without a socket or a download. judge() is given the offset asked for and the size known
 * so far, and yields either a start and a total or a stop reason. The heads come without the blank
 * line that ends them on the wire.
 */
#include "downloadreply.h"

#include <QTest>

class TestReply : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
    void responseCode_data();
    void responseCode();
    void serverVersion_data();
    void serverVersion();
};

void TestReply::judge_data()
{
    QTest::addColumn<QByteArray>("head");
    // The numbers in the rows carry LL because QTest requires the exact column type; a plain int
    // would not match qint64.
    QTest::addColumn<qint64>("asked");
    // A size of -1 means that it is not known yet.
    QTest::addColumn<qint64>("known");
    QTest::addColumn<bool>("accepted");
    // Looked at in refused rows alone, as start and total are in accepted ones; the other columns
    // of a row are just filled with zeros.
    QTest::addColumn<int>("reason");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("total");

    const QByteArray ok = "HTTP/1.0 200 OK\r\n";
    const QByteArray partial = "HTTP/1.0 206 OK\r\n";
    QTest::newRow("whole file") << ok + "Content-Length: 5000" << 0LL << 5000LL << true << 0 << 0LL
                                << 5000LL;
    QTest::newRow("range with total")
        << partial + "Content-Range: bytes 1000-4999/5000\r\nContent-Length: 4000" << 1000LL
        << 5000LL << true << 0 << 1000LL << 5000LL;
    // Without a total in the range, the size follows from the start plus the length: 1000 + 4000 =
    // 5000.
    QTest::newRow("range with = and no total")
        << partial + "Content-Range: bytes=1000-4999\r\nContent-Length: 4000" << 1000LL << 5000LL
        << true << 0 << 1000LL << 5000LL;
    // The literal is wrapped because QTest would store a bare C string as a QString, which does
    // not fit the column. The range's own total is enough here, with no Content-Length.
    QTest::newRow("header names in any case")
        << QByteArray("HTTP/1.1 206 Partial Content\r\nCONTENT-RANGE: bytes 10-19/20") << 10LL
        << 20LL << true << 0 << 10LL << 20LL;
    QTest::newRow("unknown size learns it")
        << ok + "Content-Length: 77" << 0LL << -1LL << true << 0 << 0LL << 77LL;
    // No length at all: a known size stays, an unknown one stays unknown (never 9999).
    QTest::newRow("no length, size known") << ok << 0LL << 5000LL << true << 0 << 0LL << 5000LL;
    QTest::newRow("no length, size unknown") << ok << 0LL << -1LL << true << 0 << 0LL << -1LL;
    // The length agrees with the known size, but a 200 begins at byte 0 and not at 1000, so
    // writing it at the resume offset would corrupt the file.
    QTest::newRow("200 to a resume")
        << ok + "Content-Length: 5000" << 1000LL << 5000LL << false << 13 << 0LL << 0LL;
    // A first request answered from elsewhere than the start is not written at that offset.
    QTest::newRow("206 from 500 to a first request")
        << partial + "Content-Range: bytes 500-999/1000" << 0LL << 1000LL << false << 13 << 0LL
        << 0LL;
    // Starting at 990 when 980 was asked for would leave ten bytes missing.
    QTest::newRow("another start") << partial + "Content-Range: bytes 990-999/1000" << 980LL
                                   << 1000LL << false << 13 << 0LL << 0LL;
    QTest::newRow("size contradicts")
        << ok + "Content-Length: 4999" << 0LL << 5000LL << false << 12 << 0LL << 0LL;
    QTest::newRow("range total contradicts") << partial + "Content-Range: bytes 1000-4999/6000"
                                             << 1000LL << 5000LL << false << 12 << 0LL << 0LL;
    // The known size of 20 does not stand in for the total the reply withholds.
    QTest::newRow("asterisk total")
        << partial + "Content-Range: bytes 10-19/*" << 10LL << 20LL << false << 12 << 0LL << 0LL;
    // The value would equal the offset asked for if the sign were let through; a number has to
    // consist of digits.
    QTest::newRow("signed start") << partial + "Content-Range: bytes +10-19/20" << 10LL << 20LL
                                  << false << 12 << 0LL << 0LL;
    QTest::newRow("negative length")
        << ok + "Content-Length: -5" << 0LL << -1LL << false << 12 << 0LL << 0LL;
    // Refused as a whole, not read as 12.
    QTest::newRow("letters") << ok + "Content-Length: 12ab" << 0LL << -1LL << false << 12 << 0LL
                             << 0LL;
    // Twenty digits exceed the largest qint64, about 9.2e18.
    QTest::newRow("overflow") << ok + "Content-Length: 99999999999999999999" << 0LL << -1LL << false
                              << 12 << 0LL << 0LL;
    // The start matches the request and no size is known, so the range is refused for
    // contradicting itself: 30 lies beyond 20.
    QTest::newRow("start past total")
        << partial + "Content-Range: bytes 30-39/20" << 30LL << -1LL << false << 12 << 0LL << 0LL;
    QTest::newRow("no dash") << partial + "Content-Range: bytes 10/20" << 10LL << 20LL << false
                             << 12 << 0LL << 0LL;
    // The end of the range, 19, is not taken as proof of a size of 20, even though that is the
    // size known.
    QTest::newRow("range without total or length")
        << partial + "Content-Range: bytes 10-19" << 10LL << 20LL << false << 12 << 0LL << 0LL;
    // 400, 404 and 410 share reason 11, while 503 gets 10; the 500 below falls under 12 together
    // with malformed replies.
    QTest::newRow("400") << QByteArray("HTTP/1.0 400 Bad") << 0LL << 5LL << false << 11 << 0LL
                         << 0LL;
    QTest::newRow("404") << QByteArray("HTTP/1.0 404 Not Found") << 0LL << 5LL << false << 11 << 0LL
                         << 0LL;
    QTest::newRow("410") << QByteArray("HTTP/1.0 410 Gone") << 0LL << 5LL << false << 11 << 0LL
                         << 0LL;
    QTest::newRow("503") << QByteArray("HTTP/1.0 503 Busy") << 0LL << 5LL << false << 10 << 0LL
                         << 0LL;
    QTest::newRow("500") << QByteArray("HTTP/1.0 500 Oops") << 0LL << 5LL << false << 12 << 0LL
                         << 0LL;
    QTest::newRow("one word") << QByteArray("HELLO") << 0LL << 5LL << false << 12 << 0LL << 0LL;
}

void TestReply::judge()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, asked);
    QFETCH(qint64, known);
    QFETCH(bool, accepted);
    QFETCH(int, reason);
    QFETCH(qint64, start);
    QFETCH(qint64, total);
    const DownloadReply::Verdict verdict = DownloadReply::judge(head, asked, known);
    QCOMPARE(verdict.accepted, accepted);
    // A refusal leaves start and total unchecked, but it has to bring a text along with its
    // number.
    if (accepted) {
        QCOMPARE(verdict.start, start);
        QCOMPARE(verdict.total, total);
    } else {
        QCOMPARE(verdict.stopReason, reason);
        QVERIFY(!verdict.reason.isEmpty());
    }
}

void TestReply::responseCode_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("code");
    QTest::newRow("1.0") << QByteArray("HTTP/1.0 200 OK") << 200;
    QTest::newRow("1.1") << QByteArray("HTTP/1.1 206 Partial Content") << 206;
    QTest::newRow("no blank") << QByteArray("HTTP") << 0;
    // Digits are read up to the first other character, so 2x0 gives 2. A head without a blank
    // gives 0.
    QTest::newRow("letters") << QByteArray("HTTP/1.0 2x0") << 2;
}

void TestReply::responseCode()
{
    QFETCH(QByteArray, head);
    QFETCH(int, code);
    QCOMPARE(DownloadReply::GetResponseCode(head), code);
}

void TestReply::serverVersion_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("version");
    // The text is cut at the parenthesis, the blank before it stays, and the first letter becomes
    // a capital.
    QTest::newRow("parenthesis") << QByteArray(
                                        "HTTP/1.0 200 OK\r\nServer: corvalen 1.0.5 (build 7)")
                                 << QStringLiteral("Corvalen 1.0.5 ");
    // The cut comes at whichever bracket is first, and the letters after the initial are lowered:
    // GNUT becomes Gnut.
    QTest::newRow("bracket") << QByteArray("HTTP/1.0 200 OK\r\nServer: GNUT 2.1[x] (y)")
                             << QStringLiteral("Gnut 2.1");
    QTest::newRow("none") << QByteArray("HTTP/1.0 200 OK") << QString();
    // The value ends with its line, so the X header does not leak into it.
    QTest::newRow("nginx") << QByteArray("HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nX: y")
                           << QStringLiteral("Nginx/1.22.1");
}

void TestReply::serverVersion()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, version);
    QCOMPARE(DownloadReply::GetServerVersion(head), version);
}

QTEST_GUILESS_MAIN(TestReply)
#include "tst_reply.moc"
