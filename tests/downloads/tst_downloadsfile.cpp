/*
 * Checks that a list of downloads survives being written and read back, and that damaged text
 * costs the entries at fault and not the rest. An entry is a File= line followed by a Server= line
 * for each source, with semicolons between the fields. The round trip builds entries by hand,
 * compares the bytes, reads them and writes them again; the damage rows feed raw text and count
 * the entries loaded and the reasons given. Names, paths and web addresses may hold semicolons
 * themselves, so splitting at each one would be wrong.
 */
#include "downloadsfile.h"

#include <QTest>

namespace {

const QByteArray Id = "0123456789ABCDEF0123456789ABCDEF";
// Built from Id, which must therefore be defined above it. The source's fields are address, port,
// file index, identifier, push flag and speed.
const QByteArray Good = "File=song.mp3;/t/4711song.mp3;4000000\r\n"
                        "Server=10.0.0.5;6346;17;" +
                        Id + ";False;56\r\n";

} // namespace

class TestDownloadsFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void damage_data();
    void damage();
};

void TestDownloadsFile::roundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("tempFileName"); // as the download's temporary file is made
    QTest::addColumn<QByteArray>("head");
    // The name is written as its raw bytes, the path as UTF-8: the same letter is ff in the first
    // and c3 bf in the second.
    QTest::newRow("; inside the name")
        << QByteArray("a;b;\xff name.mp3") << QStringLiteral("/tmp/x/12a;b;\u00ff name.mp3")
        << QByteArray("File=a;b;\xff name.mp3;/tmp/x/12a;b;\xc3\xbf name.mp3;1234\r\n");
    // Of the two semicolons in a row the first belongs to the name and the second ends the field.
    QTest::newRow("; ending the name")
        << QByteArray("trailing semi;") << QStringLiteral("/home/m/temp/6829trailing semi;")
        << QByteArray("File=trailing semi;;/home/m/temp/6829trailing semi;;1234\r\n");
}

void TestDownloadsFile::roundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, tempFileName);
    QFETCH(QByteArray, head);
    DownloadsFile::Entry entry;
    entry.name = name;
    entry.tempFileName = tempFileName;
    entry.size = 1234;
    cDownloadServer first;
    first.dlsIP = QStringLiteral("10.0.0.5");
    first.dlsPort = 6346;
    first.dlsFileID = 17;
    first.dlsClientID = QString::fromLatin1(Id);
    first.dlsSpeed = 56;
    cDownloadServer link;
    // A web link's query may hold the field separator.
    link.dlsIP = QStringLiteral("http://host:8080/dir/a.mp3?x=1;y=2");
    link.dlsPort = 8080;
    link.dlsFileID = cDownloadServer::WebLinkFileID;
    link.dlsPushFlag = true;
    entry.sources = {first, link};
    DownloadsFile::Entry unknown;
    unknown.name = name;
    unknown.size = -1;
    unknown.sources = {link};

    const QByteArray text = DownloadsFile::write({entry, unknown});
    // The web link has no identifier, so two semicolons meet after its index -99, and its unset
    // speed is written as 0.
    QVERIFY(text.startsWith(head + "Server=10.0.0.5;6346;17;" + Id +
                            ";False;56\r\nServer=http://host:8080/dir/a.mp3?x=1;y=2;8080;-99;;True;"
                            "0\r\n"));
    const QList<DownloadsFile::Entry> back = DownloadsFile::read(text);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0].name, name);
    QCOMPARE(back[0].tempFileName, tempFileName);
    QCOMPARE(back[0].size, 1234);
    QCOMPARE(back[0].sources.size(), 2);
    QCOMPARE(back[0].sources[1].dlsIP, link.dlsIP);
    QVERIFY(back[0].sources[1].dlsPushFlag);
    // Not started yet: no temporary file.
    QCOMPARE(back[1].name, name);
    QCOMPARE(back[1].tempFileName, QString());
    QCOMPARE(back[1].size, -1);
    // Writing again also covers the fields not compared above: a speed of 56 lost in reading would
    // change the text.
    QCOMPARE(DownloadsFile::write(back), text);
}

void TestDownloadsFile::damage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("skipped");

    QTest::newRow("good") << Good << 1 << 0;
    QTest::newRow("LF only") << QByteArray(Good).replace("\r\n", "\n") << 1 << 0;
    QTest::newRow("no source") << QByteArray("File=a;;5\r\n") + Good << 1 << 1;
    QTest::newRow("head last") << Good + "File=b;;5\r\n" << 1 << 1;
    // Of two good entries one is left, and a single reason covers the junk and the Server line
    // after it.
    QTest::newRow("line without =")
        << Good + "junk\r\nServer=1.2.3.4;1;1;;False;0\r\n" + Good << 1 << 1;
    QTest::newRow("bad size") << QByteArray("File=a;;5x\r\nServer=1.2.3.4;1;1;;False;0\r\n") << 0
                              << 1;
    // 70000 does not fit the 16 bits of a port; cut down to them it would pass as 4464.
    QTest::newRow("bad port") << QByteArray("File=a;;5\r\nServer=1.2.3.4;70000;1;;False;0\r\n") << 0
                              << 1;
    QTest::newRow("bad flag") << QByteArray("File=a;;5\r\nServer=1.2.3.4;1;1;;Yes;0\r\n") << 0 << 1;
    QTest::newRow("bad identifier")
        << QByteArray("File=a;;5\r\nServer=1.2.3.4;1;1;XYZ;False;0\r\n") << 0 << 1;
    // A seventh field is refused here, since just a web link's address may hold the separator.
    QTest::newRow("extra field in a peer's source")
        << QByteArray("File=a;;5\r\nServer=1.2.3.4;9;1;1;;False;0\r\n") << 0 << 1;
    QTest::newRow("short source") << QByteArray("File=a;;5\r\nServer=1.2.3.4;1\r\n") << 0 << 1;
    QTest::newRow("name refused") << QByteArray("File=..;;5\r\nServer=1.2.3.4;1;1;;False;0\r\n")
                                  << 0 << 1;
    QTest::newRow("junk before") << "hello\r\n" + Good << 1 << 1;
    // The length is given because the bytes start with a NUL, at which the constructor would
    // otherwise stop.
    QTest::newRow("binary junk") << QByteArray("\0\xff\x01=\r\n", 6) + Good << 1 << 1;
    // A blank line is no damage, and the same download twice stays two entries.
    QTest::newRow("blank line") << Good + "\r\n" + Good << 2 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
    QTest::newRow("head case") << QByteArray("FILE=a;;5\r\nserver=1.2.3.4;1;1;;False;0\r\n") << 1
                               << 0;
}

void TestDownloadsFile::damage()
{
    QFETCH(QByteArray, text);
    QFETCH(int, loaded);
    QFETCH(int, skipped);
    QStringList why;
    QCOMPARE(DownloadsFile::read(text, &why).size(), loaded);
    // The reader adds one reason for each piece it drops, so the list's length is the count.
    QCOMPARE(why.size(), skipped);
}

QTEST_GUILESS_MAIN(TestDownloadsFile)
#include "tst_downloadsfile.moc"
