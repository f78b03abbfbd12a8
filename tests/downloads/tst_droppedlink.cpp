/*
 * Checks what a dropped text turns into and which text is taken from dropped data. A link of the
 * form /get/index/name gives a peer's source with host, port and file index; another HTTP link
 * becomes a web link whose address is the whole text; anything else is refused. The parse rows
 * that are refused leave the later columns empty, as the check returns before it reads them.
 */
#include "droppedlink.h"

#include <QMimeData>
#include <QTest>

// Links dropped onto the main list: which become a download, with which name and source.
class TestDroppedLink : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void text_data();
    void text();
};

void TestDroppedLink::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("fileIndex");
    const int web = cDownloadServer::WebLinkFileID;

    // Scheme and "get" match in either case, %20 is decoded and the name is put in lower case.
    QTest::newRow("get link in capitals") << "HTTP://10.0.0.5:6346/GET/12/My%20Song.MP3" << true
                                          << QByteArray("my song.mp3") << "10.0.0.5" << 6346 << 12;
    QTest::newRow("get link drops its query") << "http://10.0.0.5:6346/get/12/song.mp3?x=1" << true
                                              << QByteArray("song.mp3") << "10.0.0.5" << 6346 << 12;
    QTest::newRow("get link ignores parts after the name")
        << "http://10.0.0.5:6346/get/3/a.mp3/extra" << true << QByteArray("a.mp3") << "10.0.0.5"
        << 6346 << 3;
    // Hex digits count in either case, as in %2A and %2b. The escapes %25 and %2f are left out of
    // this run because they are not decoded; a row further down shows that.
    QTest::newRow("get link: each decoded escape")
        << "http://h:1/get/0/%20%21%22%23%24%26%27%28%29%2A%2b%2C%2d" << true
        << QByteArray(" !\"#$&'()*+,-") << "h" << 1 << 0;
    QTest::newRow("get link: a second colon ends the port")
        << "http://10.0.0.5:6346:9/get/1/a" << true << QByteArray("a") << "10.0.0.5" << 6346 << 1;
    // Host, port, index and name are all required in a get link; there is no fall back to port 80
    // as for a plain link.
    QTest::newRow("get link without port")
        << "http://10.0.0.5/get/12/song.mp3" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("get link without host")
        << "http://:6346/get/12/song.mp3" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("get link without name")
        << "http://10.0.0.5:6346/get/12" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("get link with a word for index")
        << "http://10.0.0.5:6346/get/x/a.mp3" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("get link with port 0")
        << "http://10.0.0.5:0/get/1/a.mp3" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("get link with port 70000")
        << "http://10.0.0.5:70000/get/1/a.mp3" << false << QByteArray() << QString() << 0 << 0;

    // Decoding %2f would put a slash into the file name, and decoding %25 would make a new per
    // cent sign that could start another escape.
    const QString escapes = QStringLiteral("http://10.0.0.5/music/a%2fb%25c.mp3");
    QTest::newRow("plain link keeps slash and per cent escapes")
        << escapes << true << QByteArray("a%2fb%25c.mp3") << escapes << 80 << web;
    // The name is what follows the last slash, query included. Lower case applies to the name
    // alone: the address must go to the server as it was dropped.
    const QString query = QStringLiteral("http://10.0.0.5/Dir/Song.MP3?x=1");
    QTest::newRow("plain link keeps its query, name lower case")
        << query << true << QByteArray("song.mp3?x=1") << query << 80 << web;
    const QString withPort = QStringLiteral("http://10.0.0.5:8080/files/x.zip");
    QTest::newRow("plain link with port")
        << withPort << true << QByteArray("x.zip") << withPort << 8080 << web;
    const QString capitals = QStringLiteral("HTTP://Host.Example:8080/A%20B.zip");
    QTest::newRow("plain link address as dropped")
        << capitals << true << QByteArray("a b.zip") << capitals << 8080 << web;
    // A port that is present but unreadable refuses the link instead of giving 80.
    QTest::newRow("plain link with a word for port")
        << "http://10.0.0.5:abc/x.zip" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("plain link with port 0")
        << "http://10.0.0.5:0/x.zip" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("plain link with port 70000")
        << "http://10.0.0.5:70000/x.zip" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("no slash after the host")
        << "http://10.0.0.5" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("ftp") << "ftp://10.0.0.5/x.zip" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("not a link") << "some words" << false << QByteArray() << QString() << 0 << 0;
    QTest::newRow("empty") << QString() << false << QByteArray() << QString() << 0 << 0;
}

void TestDroppedLink::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    const std::optional<DroppedLink> link = DroppedLink::parse(text);
    QCOMPARE(link.has_value(), taken);
    // Besides ending the refused rows, this keeps the lines below from reading an empty optional.
    if (!link)
        return;
    QTEST(link->name, "name");
    QTEST(link->source.dlsIP, "address");
    // QTEST looks the column up by the type of the value, so both numbers are cast to the int the
    // columns were declared with.
    QTEST(int(link->source.dlsPort), "port");
    QTEST(int(link->source.dlsFileID), "fileIndex");
    // A link names no client to send a push to, so the identifier stays empty and the push flag
    // off.
    QVERIFY(link->source.dlsClientID.isEmpty());
    QVERIFY(!link->source.dlsPushFlag);
    QCOMPARE(link->source.dlsSpeed, 0);
}

void TestDroppedLink::text_data()
{
    QTest::addColumn<QStringList>("formats");
    // Runs parallel to the formats: the entry at each index is the data for the format at that
    // index, so both lists need the same length.
    QTest::addColumn<QByteArrayList>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain text") << QStringList{"text/plain"} << QByteArrayList{"http://a/b"}
                                << "http://a/b";
    // The line starting with # is skipped, and the URL keeps its %20 for parse to decode.
    QTest::newRow("URI list: its first URL")
        << QStringList{"text/uri-list"}
        << QByteArrayList{"# a comment\r\nhttp://a/B%20c\r\nhttp://x/y\r\n"} << "http://a/B%20c";
    // Plain text wins although the URI list was set first.
    QTest::newRow("plain text before the URI list")
        << QStringList{"text/uri-list", "text/plain"}
        << QByteArrayList{"http://x/y\r\n", "http://a/b"} << "http://a/b";
    QTest::newRow("neither") << QStringList{"image/png"} << QByteArrayList{"http://a/b"}
                             << QString();
}

void TestDroppedLink::text()
{
    QFETCH(QStringList, formats);
    QFETCH(QByteArrayList, data);
    QMimeData mime;
    for (qsizetype i = 0; i < formats.size(); ++i)
        mime.setData(formats.at(i), data.at(i));
    QTEST(DroppedLink::textOf(mime), "text");
}

QTEST_GUILESS_MAIN(TestDroppedLink)
#include "tst_droppedlink.moc"
