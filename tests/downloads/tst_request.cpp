/*
 * Checks the exact bytes of what a download sends, and the parsing of the line that answers a
 * push. Requests are built from a source, which is either a servent with a file index or a web
 * link marked by a special index, and are compared whole, so header order and line ends count.
 * Push messages are checked field by field at fixed offsets. GIV lines go through parseGiv(),
 * which yields a value for a well-formed line and nothing otherwise.
 */
#include "cdownloadserver.h"
#include "downloadrequest.h"
#include "pushrequest.h"

#include <QTest>

namespace {

cDownloadServer servent(qint32 index)
{
    cDownloadServer source;
    source.dlsIP = QStringLiteral("127.0.0.1");
    source.dlsPort = 6346;
    source.dlsFileID = index;
    return source;
}

// For a web link, dlsIP holds the entire link and not an address. The file index is the marker
// that makes the request take its path and host from there.
cDownloadServer webLink(const QString &link, qint32 port)
{
    cDownloadServer source;
    source.dlsIP = link;
    source.dlsPort = port;
    source.dlsFileID = cDownloadServer::WebLinkFileID;
    return source;
}

} // namespace

class TestRequest : public QObject
{
    Q_OBJECT

private slots:
    void request_data();
    void request();
    void linkHost();
    void push();
    void giv_data();
    void giv();
};

void TestRequest::request_data()
{
    QTest::addColumn<cDownloadServer>("source");
    QTest::addColumn<QByteArray>("name");
    // The offset to resume from; -1 leaves the Range header out.
    QTest::addColumn<qint64>("range");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("first request") << servent(17) << QByteArray("song.mp3") << -1LL
                                   << QByteArray("GET /get/17/song.mp3 HTTP/1.0\r\n"
                                                 "User-Agent: Corvalen 1.0.5\r\n"
                                                 "Referer: Gnutella\r\n"
                                                 "Connection: Keep-Alive\r\n\r\n");
    // Offset 1 is the smallest that resumes here, and the range stays open-ended. The blank in the
    // name goes out as it is, not as %20.
    QTest::newRow("resume, blanks unencoded") << servent(3) << QByteArray("my song.mp3") << 1LL
                                              << QByteArray("GET /get/3/my song.mp3 HTTP/1.0\r\n"
                                                            "User-Agent: Corvalen 1.0.5\r\n"
                                                            "Referer: Gnutella\r\n"
                                                            "Connection: Keep-Alive\r\n"
                                                            "Range: bytes=1-\r\n\r\n");
    // The path comes from the link, /get/ and the index are absent, and a Host header is added,
    // with the port because it is not 80.
    QTest::newRow("web link with port")
        << webLink(QStringLiteral("http://host:8080/dir/a.mp3"), 8080) << QByteArray("a.mp3")
        << -1LL
        << QByteArray("GET /dir/a.mp3 HTTP/1.0\r\n"
                      "Host: host:8080\r\n"
                      "User-Agent: Corvalen 1.0.5\r\n"
                      "Referer: corvalen.invalid\r\n"
                      "Connection: Keep-Alive\r\n\r\n");
    // Port 80 is left out of the Host header.
    QTest::newRow("web link resume") << webLink(QStringLiteral("http://example.invalid/x.bin"), 80)
                                     << QByteArray("x.bin") << 4000LL
                                     << QByteArray("GET /x.bin HTTP/1.0\r\n"
                                                   "Host: example.invalid\r\n"
                                                   "User-Agent: Corvalen 1.0.5\r\n"
                                                   "Referer: corvalen.invalid\r\n"
                                                   "Connection: Keep-Alive\r\n"
                                                   "Range: bytes=4000-\r\n\r\n");
}

void TestRequest::request()
{
    QFETCH(cDownloadServer, source);
    QFETCH(QByteArray, name);
    QFETCH(qint64, range);
    QFETCH(QByteArray, expected);
    QCOMPARE(DownloadRequest::build(source, name, range, QStringLiteral("1.0.5")), expected);
}

// The host comes back without its port, the path with its leading slash.
void TestRequest::linkHost()
{
    QCOMPARE(DownloadRequest::linkHostName(QStringLiteral("http://host:8080/dir/a.mp3")),
             QStringLiteral("host"));
    QCOMPARE(DownloadRequest::linkHostName(QStringLiteral("http://host/a")),
             QStringLiteral("host"));
    QCOMPARE(DownloadRequest::linkPath(QStringLiteral("http://host:8080/dir/a.mp3")),
             QByteArray("/dir/a.mp3"));
}

void TestRequest::push()
{
    // Distinct bytes throughout, so a swapped or shifted identifier would show.
    const QByteArray guid = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QString servent = QStringLiteral("0123456789ABCDEF0123456789abcdef");
    // Address and port are handed over in wire order and copied unchanged: e218 is port 0x18e2 =
    // 6370, low byte first.
    const QByteArray message = PushRequest::build(
        guid, 7, servent, 5, QByteArray::fromHex("7f000001"), QByteArray::fromHex("e218"));
    QCOMPARE(message.size(), PushRequest::MessageLength);
    QCOMPARE(message.left(16), guid);
    // The length 0x1a = 26 covers the identifier (16), index (4), address (4) and port (2).
    QCOMPARE(message.mid(16, 7), QByteArray::fromHex("4007001a000000"));
    // The servent's digits mix upper and lower case, and both decode alike.
    QCOMPARE(message.mid(23, 16), QByteArray::fromHex(servent.toLatin1()));
    QCOMPARE(message.mid(39, 4), QByteArray::fromHex("05000000"));
    QCOMPARE(message.mid(43, 6), QByteArray::fromHex("7f000001e218"));
    // No identifier bytes can be had: nothing is sent rather than a short payload.
    QVERIFY(
        PushRequest::build(guid, 7, QStringLiteral("XYZ"), 5, QByteArray(4, 0), QByteArray(2, 0))
            .isEmpty());
    // Right length, but one character is no hex digit. QByteArray::fromHex skips such characters,
    // and the 31 digits left could still come out as 16 bytes, so checking the decoded length
    // would not be enough.
    QVERIFY(
        PushRequest::build(guid, 7, servent.left(31) + u'g', 5, QByteArray(4, 0), QByteArray(2, 0))
            .isEmpty());
}

void TestRequest::giv_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("name");

    const QByteArray id = "0123456789ABCDEF0123456789ABCDEF";
    QTest::newRow("good") << "GIV 5:" + id + "/song.mp3\n\n" << true << QByteArray("song.mp3");
    QTest::newRow("lower-case hex") << "GIV 5:" + id.toLower() + "/song.mp3\n\n"
                                    << true << QByteArray("song.mp3");
    // The slash right after the 32 digits separates; later ones belong to the name.
    QTest::newRow("name with slash") << "GIV 5:" + id + "/a/b\n\n" << true << QByteArray("a/b");
    QTest::newRow("no index") << "GIV :" + id + "/song.mp3\n\n" << false << QByteArray();
    QTest::newRow("signed index") << "GIV -5:" + id + "/song.mp3\n\n" << false << QByteArray();
    // With 31 digits the slash sits one place too early.
    QTest::newRow("short id") << "GIV 5:" + id.left(31) + "/song.mp3\n\n" << false << QByteArray();
    QTest::newRow("not hex") << "GIV 5:" + id.left(31) + "G/song.mp3\n\n" << false << QByteArray();
    QTest::newRow("no slash") << "GIV 5:" + id + "song.mp3\n\n" << false << QByteArray();
    QTest::newRow("no name") << "GIV 5:" + id + "/\n\n" << false << QByteArray();
    // The line must end in exactly two LFs: one is too few, and the next row shows that nothing
    // may follow them.
    QTest::newRow("one LF") << "GIV 5:" + id + "/song.mp3\n" << false << QByteArray();
    QTest::newRow("trailing bytes") << "GIV 5:" + id + "/song.mp3\n\nGET" << false << QByteArray();
    QTest::newRow("CR in name") << "GIV 5:" + id + "/so\rng\n\n" << false << QByteArray();
    // The keyword is case-sensitive, unlike the identifier's hex digits.
    QTest::newRow("lower-case giv") << "giv 5:" + id + "/song.mp3\n\n" << false << QByteArray();
}

void TestRequest::giv()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(QByteArray, name);
    const std::optional<PushRequest::Giv> giv = PushRequest::parseGiv(line);
    QCOMPARE(giv.has_value(), valid);
    // The optional is read only when a value is expected, after the check above has confirmed that
    // it is there.
    if (valid) {
        QCOMPARE(giv->fileName, name);
        // Each valid row uses index 5, so no column is needed; a new valid row with another index
        // would fail here.
        QCOMPARE(giv->fileIndex, 5);
    }
}

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
