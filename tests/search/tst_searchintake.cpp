/*
 * Sends query hits through the slot's SearchHit and checks what became of them. Most go through
 * the fixture's hit(), which wraps a host and its files in a message with the slot's own GUID; the
 * garbled ones are built by hand. What is kept is read from the results, which hold one file each
 * with a primary and further hosts, and from the servers, numbered from 0 as they arrive. The
 * recording list and downloads show what was passed on. Settings are changed after the fixture is
 * made, since making it resets them.
 */
#include "hitkey.h"
#include "searchfixture.h"

#include <QtTest>

// Query hits into one search slot: host checks, file filters, grouping by file with a primary
// host and further hosts, the hand-over to downloads, and hits that are cut short or garbled.
class tst_SearchIntake : public QObject
{
    Q_OBJECT

private slots:
    void namesDifferingInCaseGroup();
    void wormSize_data();
    void wormSize();
    void blockedHostDroppedUncounted();
    void ignoreFull_data();
    void ignoreFull();
    void unreachableHosts_data();
    void unreachableHosts();
    void primaryHost();
    void infoText();
    void capacities();
    void handOverToDownloads();
    void malformedHits_data();
    void malformedHits();
    void filters_data();
    void filters();
    void unseenHitsAndListRows();
};

void tst_SearchIntake::namesDifferingInCaseGroup()
{
    // Name without case and size together decide the group, so song.mp3 of 1000 bytes joins
    // Song.MP3 while the one of 2000 gets its own result. The name that came first is kept.
    // totalHits counts files, 3 here, and serverCount hosts, 2.
    SearchFixture f;
    f.hit(hostNumber(1), {{1, 1000, "Song.MP3", {}}});
    f.hit(hostNumber(2), {{7, 1000, "song.mp3", {}}, {8, 2000, "song.mp3", {}}});
    QCOMPARE(f.search.UniqueHitCount(), 2);
    QCOMPARE(f.search.result(0).srHitCount, 2);
    QCOMPARE(f.search.result(0).srFilename, QStringLiteral("Song.MP3"));
    QCOMPARE(f.search.result(1).srHitCount, 1);
    QCOMPARE(f.search.totalHits(), 3);
    QCOMPARE(f.search.serverCount(), 2);
}

// At 8192 bytes a name ending in .exe, in either case, or in a bare dot is dropped. With one byte
// less, or with no dot in the name, the file stays.
void tst_SearchIntake::wormSize_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("exe") << QByteArray("setup.exe") << 8192u << false;
    QTest::newRow("EXE") << QByteArray("SETUP.EXE") << 8192u << false;
    QTest::newRow("final dot") << QByteArray("setup.") << 8192u << false;
    QTest::newRow("8191 bytes") << QByteArray("setup.exe") << 8191u << true;
    QTest::newRow("no dot") << QByteArray("setup") << 8192u << true;
    QTest::newRow("mp3") << QByteArray("song.mp3") << 8192u << true;
}

void tst_SearchIntake::wormSize()
{
    QFETCH(QByteArray, name);
    QFETCH(quint32, size);
    QFETCH(bool, kept);
    SearchFixture f;
    f.search.SetNewSearch(QString(), QString(), 0, 0);
    f.hit(hostNumber(1), {{1, size, name, {}}});
    QCOMPARE(f.search.UniqueHitCount(), kept ? 1 : 0);
    // A dropped file adds one to this count; blockedHostDroppedUncounted uses it to tell which
    // check came first.
    QCOMPARE(cSpamTester::instance().VirusBlocked, kept ? 0 : 1);
}

void tst_SearchIntake::blockedHostDroppedUncounted()
{
    SearchFixture f;
    // This is host 1, as 1 % 250 + 1 is 2. The host is refused before its files are looked at, so
    // setup.exe, which would count as blocked at 8192 bytes, leaves VirusBlocked at 0.
    globals().BlockedIPList.add(QStringLiteral("20.0.0.2"));
    f.hit(hostNumber(1), {{1, 8192, "setup.exe", {}}, {2, 100, "song.mp3", {}}});
    QCOMPARE(f.search.UniqueHitCount(), 0);
    QCOMPARE(f.search.serverCount(), 0);
    QCOMPARE(cSpamTester::instance().VirusBlocked, 0);
}

// Status is 0 for good, 1 for unknown and 2 for full, plus 3 with the push flag: full and
// firewalled gives 2 + 3 = 5. Only 2 and 5 are dropped when full hosts are ignored.
void tst_SearchIntake::ignoreFull_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("push");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keptWhenIgnoringFull");
    QTest::newRow("good") << false << true << false << 0 << true;
    QTest::newRow("unknown") << false << false << false << 1 << true;
    QTest::newRow("full") << true << false << false << 2 << false;
    QTest::newRow("good, firewalled") << false << true << true << 3 << true;
    QTest::newRow("unknown, firewalled") << false << false << true << 4 << true;
    QTest::newRow("full, firewalled") << true << false << true << 5 << false;
}

void tst_SearchIntake::ignoreFull()
{
    QFETCH(bool, busy);
    QFETCH(bool, uploaded);
    QFETCH(bool, push);
    QFETCH(int, status);
    QFETCH(bool, keptWhenIgnoringFull);
    for (const bool ignoreFull : {false, true}) {
        // A new fixture for each pass, made before the setting, because its constructor resets the
        // globals.
        SearchFixture f;
        globals().IgnoreFull = ignoreFull;
        HitHost host = hostNumber(1);
        host.busy = busy;
        host.uploaded = uploaded;
        host.push = push;
        f.hit(host, {{1, 100, "song.mp3", {}}});
        const bool kept = !ignoreFull || keptWhenIgnoringFull;
        QCOMPARE(f.search.UniqueHitCount(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(f.search.server(0).shsServerStatus, status);
    }
}

// A private address or port 0 has the same effect as the push flag: the host is push only, and its
// good status 0 becomes 3.
void tst_SearchIntake::unreachableHosts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("push");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("pushOnly");
    QTest::newRow("routable") << "20.0.0.9" << 6346 << false << 0 << false;
    QTest::newRow("private address") << "10.0.0.5" << 6346 << false << 3 << true;
    QTest::newRow("port 0") << "20.0.0.9" << 0 << false << 3 << true;
    QTest::newRow("push flag") << "20.0.0.9" << 6346 << true << 3 << true;
}

void tst_SearchIntake::unreachableHosts()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, push);
    QFETCH(int, status);
    QFETCH(bool, pushOnly);
    for (const bool ignoreFirewall : {false, true}) {
        SearchFixture f;
        globals().IgnoreFirewall = ignoreFirewall;
        HitHost host = hostNumber(1);
        host.address = address;
        host.port = quint16(port);
        host.push = push;
        // Set for each row, so the check below shows that a push-only host loses its web server
        // mark.
        host.web = true;
        f.hit(host, {{1, 100, "song.mp3", {}}});
        if (ignoreFirewall && pushOnly) {
            QCOMPARE(f.search.UniqueHitCount(), 0);
            continue;
        }
        QCOMPARE(f.search.UniqueHitCount(), 1);
        const cSearchHitServer &server = f.search.server(0);
        QCOMPARE(server.shsPushFlag, pushOnly);
        QCOMPARE(server.shsWebServer, !pushOnly);
        QCOMPARE(server.shsServerStatus, status);
    }
}

void tst_SearchIntake::primaryHost()
{
    SearchFixture f;
    HitHost first = hostNumber(1);
    first.speed = 100;
    f.hit(first, {{11, 1000, "song.mp3", {}}});
    // Equal rank and speed: a further host.
    HitHost same = hostNumber(2);
    same.speed = 100;
    f.hit(same, {{12, 1000, "song.mp3", {}}});
    QCOMPARE(f.search.result(0).srServerNumber, 0);
    QCOMPARE(f.search.result(0).srHits.size(), 1);
    // Faster: the primary; the old primary becomes the last further host.
    HitHost faster = hostNumber(3);
    faster.speed = 500;
    f.hit(faster, {{13, 1000, "song.mp3", {}}});
    const cSearchResult &r = f.search.result(0);
    // Server 2 is hostNumber(3), the third to arrive. The further hosts are now servers 1 and 0,
    // in that order.
    QCOMPARE(r.srServerNumber, 2);
    QCOMPARE(r.srFileID, 13);
    QCOMPARE(r.srSpeed, 500);
    QCOMPARE(r.srHitCount, 3);
    QCOMPARE(r.srHits.last().shfServerNumber, 0);
    QCOMPARE(r.srHits.last().shfFileID, 11);
    // The primary again with the same index: counted as a hit, the hosts stay.
    f.hit(faster, {{13, 1000, "song.mp3", {}}});
    QCOMPARE(f.search.result(0).srHitCount, 3);
    QCOMPARE(f.search.result(0).srHits.size(), 2);
    QCOMPARE(f.search.totalHits(), 4);
    // A better rank wins over speed.
    HitHost measured = hostNumber(4);
    measured.speed = 50;
    measured.measured = true;
    f.hit(measured, {{14, 1000, "song.mp3", {}}});
    // Server 2 goes to the end when it is replaced, so the further hosts are now 1, 0, 2.
    QCOMPARE(f.search.result(0).srServerNumber, 3);
    QCOMPARE(f.search.result(0).srRank, 5);
    // The hosts menu lists the further hosts in their order, never the primary.
    f.list.focused = 0;
    const QStringList menu = f.search.LoadMenu(0);
    QCOMPARE(menu.size(), 3);
    // The first further host is server 1, made by hostNumber(2), hence 20.0.0.3.
    QCOMPARE(menu.first(), QStringLiteral("100 Kbps\tStatus: Good 20.0.0.3:6346"));
    // Switching to the third further host keeps the row and the count.
    f.search.SwitchServer(2);
    // Place 2 in the list 1, 0, 2 is server 2, the one with speed 500. Server 3 joins the further
    // hosts in its stead, so all four are still there.
    QCOMPARE(f.search.result(0).srServerNumber, 2);
    QCOMPARE(f.search.result(0).srSpeed, 500);
    QCOMPARE(f.search.result(0).srHitCount, 4);
    QCOMPARE(f.search.result(0).srHits.last().shfServerNumber, 3);
}

// With no info the extension stands in. A later host's "abc" does not replace it but "128 kbps"
// does, so the text can change after the result was made.
void tst_SearchIntake::infoText()
{
    SearchFixture f;
    f.hit(hostNumber(1), {{1, 1000, "song.mp3", {}}});
    QCOMPARE(f.search.result(0).srFileInfoExt, QStringLiteral("mp3"));
    f.hit(hostNumber(2), {{1, 1000, "song.mp3", "abc"}});
    QCOMPARE(f.search.result(0).srFileInfoExt, QStringLiteral("mp3"));
    f.hit(hostNumber(3), {{1, 1000, "song.mp3", "128 kbps"}});
    QCOMPARE(f.search.result(0).srFileInfoExt, QStringLiteral("128 kbps"));
}

// Each size differs, so 999 hits make 999 results and the capacity is still 1000. The thousandth,
// of size 5, already doubles it, before a further one needs the room. The reads at the end show
// that early entries survived the growth.
void tst_SearchIntake::capacities()
{
    SearchFixture f;
    for (int n = 0; n < 999; ++n)
        f.hit(hostNumber(n), {{quint32(n), quint32(1000 + n), "song.mp3", {}}});
    QCOMPARE(f.search.resultCapacity(), 1000);
    QCOMPARE(f.search.serverCapacity(), 1600);
    f.hit(hostNumber(0), {{1, 5, "song.mp3", {}}});
    QCOMPARE(f.search.UniqueHitCount(), 1000);
    QCOMPARE(f.search.resultCapacity(), 2000);
    QCOMPARE(f.search.result(999).srFileSize, 5);
    QCOMPARE(f.search.result(0).srFileSize, 1000);
    QCOMPARE(f.search.server(99).shsIPPort, QStringLiteral("20.0.0.100:6346"));
}

void tst_SearchIntake::handOverToDownloads()
{
    SearchFixture f;
    // Marks the file as already being downloaded. The key ignores case, so Song.mp3 matches it.
    f.downloads.keys.insert(HitKey("song.mp3", 1000));
    HitHost first = hostNumber(1);
    first.speed = 300;
    f.hit(first, {{4, 1000, "Song.mp3", {}}, {5, 2000, "other.mp3", {}}});
    QCOMPARE(f.search.result(0).srFileStatus, 1);
    QCOMPARE(f.search.result(1).srFileStatus, 0);
    QCOMPARE(f.downloads.handed.size(), 1);
    // Valid only until the next hand-over, since appending can move the list's items; it is read
    // in full before the next hit.
    const auto &given = f.downloads.handed.first();
    QCOMPARE(given.name, QByteArray("Song.mp3"));
    QCOMPARE(given.size, 1000);
    QCOMPARE(given.sources.size(), 1);
    QCOMPARE(given.sources.first().dlsIP, QStringLiteral("20.0.0.2"));
    QCOMPARE(given.sources.first().dlsPort, 6346);
    QCOMPARE(given.sources.first().dlsFileID, 4);
    QCOMPARE(given.sources.first().dlsSpeed, 300);
    // The 16 bytes of the servent identifier are passed on as 32 upper-case hex digits.
    QCOMPARE(given.sources.first().dlsClientID,
             QString::fromLatin1(first.servent.toHex().toUpper()));
    // The key is still in the set, so this host's copy is handed over as it arrives, on its own.
    f.hit(hostNumber(2), {{6, 1000, "song.mp3", {}}});
    QCOMPARE(f.downloads.handed.size(), 2);
    QCOMPARE(f.downloads.handed.last().sources.first().dlsFileID, 6);

    // Downloading a result passes its primary first, then its further hosts.
    f.search.DownloadThisFile(0);
    // Host 1 stays primary with speed 300 against 100, hence file 4 before file 6.
    const auto &download = f.downloads.handed.last();
    QCOMPARE(download.sources.size(), 2);
    QCOMPARE(download.sources.at(0).dlsFileID, 4);
    QCOMPARE(download.sources.at(1).dlsFileID, 6);
}

void tst_SearchIntake::malformedHits_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("results");
    // A GUID of its own, not the slot's: SearchHit is called directly and takes the message all
    // the same, as the row "whole" shows.
    const QByteArray guid = WireMessages::newGuid();
    const QList<HitFile> two{{1, 100, "one.mp3", {}}, {2, 100, "two.mp3", {}}};
    const QByteArray whole = queryHit(guid, hostNumber(1), two);
    QTest::newRow("whole") << whole << 2;
    // That leaves 23 bytes of header and 17 of payload, too few for the 11 fixed bytes and the 16
    // of the servent identifier.
    QTest::newRow("no fixed part") << whole.left(40) << 0;
    // Without a trailer: the count says three, the third entry has no header.
    HitHost bare = hostNumber(1);
    bare.trailer = false;
    QByteArray more = queryHit(guid, bare, two);
    // Byte 23, the first after the header, is the file count.
    more[23] = char(3);
    QTest::newRow("count too high") << more << 2;
    // The second entry's info runs into the servent identifier.
    QByteArray cut = queryHit(guid, bare, two);
    cut.remove(cut.size() - 17, 1); // the second entry's closing NUL
    QTest::newRow("last entry without its NUL") << cut << 1;
    QByteArray garbled = whole;
    // Keeps the header, the 11 fixed bytes, the first entry's index and size and three letters of
    // its name. The Z bytes then stand where the servent identifier belongs, so the name has no
    // NUL and the entry is dropped.
    garbled.truncate(23 + 11 + 8 + 3);
    garbled += QByteArray(16, 'Z');
    QTest::newRow("entry header only") << garbled << 0;
}

void tst_SearchIntake::malformedHits()
{
    QFETCH(QByteArray, message);
    QFETCH(int, results);
    SearchFixture f;
    f.search.SetNewSearch(QString(), QString(), 0, 0);
    cMSG hit;
    hit.setMessage(message);
    f.search.SearchHit(hit);
    QCOMPARE(f.search.UniqueHitCount(), results);
}

// Each row lists which of the six files sent by filters() are left. empty.mp3 has size 0 and is in
// none of them, not even with no filter set.
void tst_SearchIntake::filters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("types");
    QTest::addColumn<int>("minSize");
    QTest::addColumn<bool>("matchesOnly");
    QTest::addColumn<bool>("ignoreExtensions");
    QTest::addColumn<QStringList>("kept");
    const QStringList all{"Alpha Tune.mp3", "alpha notes.txt", "readme", "tune alpha.MP3",
                          "script.vbs"};
    QTest::newRow("none") << "x"
                          << "" << 0 << false << false << all;
    // Types are compared without case, so .mp3 also takes tune alpha.MP3.
    QTest::newRow("sound") << "x"
                           << ".mp3.wav" << 0 << false << false
                           << QStringList{"Alpha Tune.mp3", "tune alpha.MP3"};
    QTest::newRow("type readme") << "x"
                                 << "readme" << 0 << false << false << QStringList{"readme"};
    QTest::newRow("minimum size") << "x"
                                  << "" << 150 << false << false
                                  << QStringList{"tune alpha.MP3", "script.vbs"};
    // Case is ignored but the order of the words counts: tune alpha.MP3 is dropped.
    QTest::newRow("matches only") << "ALPHA tune"
                                  << "" << 0 << true << false << QStringList{"Alpha Tune.mp3"};
    QTest::newRow("ignored extensions")
        << "x"
        << "" << 0 << false << true
        << QStringList{"Alpha Tune.mp3", "alpha notes.txt", "readme", "tune alpha.MP3"};
}

void tst_SearchIntake::filters()
{
    QFETCH(QString, query);
    QFETCH(QString, types);
    QFETCH(int, minSize);
    QFETCH(bool, matchesOnly);
    QFETCH(bool, ignoreExtensions);
    SearchFixture f;
    globals().ShowMatchesOnly = matchesOnly;
    globals().IgnoreExtensions = ignoreExtensions;
    f.search.SetNewSearch(query, types, 0, minSize);
    f.hit(hostNumber(1), {{1, 100, "Alpha Tune.mp3", {}},
                          {2, 100, "alpha notes.txt", {}},
                          {3, 100, "readme", {}},
                          {4, 200, "tune alpha.MP3", {}},
                          {5, 200, "script.vbs", {}},
                          {6, 0, "empty.mp3", {}}});
    // Compared in row order, which here is the order of arrival.
    QTEST(f.rowNames(), "kept");
}

void tst_SearchIntake::unseenHitsAndListRows()
{
    SearchFixture f;
    f.list.shown = false;
    // With the list hidden, a new result raises the unseen flag and inserts no row.
    f.hit(hostNumber(1), {{1, 100, "a.mp3", {}}});
    QVERIFY(f.search.SearchUnseenHits);
    QVERIFY(f.list.inserted.isEmpty());
    // A hit whose files are all dropped clears the flag; its host is counted.
    f.hit(hostNumber(2), {{1, 8192, "setup.exe", {}}});
    QVERIFY(!f.search.SearchUnseenHits);
    QCOMPARE(f.search.serverCount(), 2);
    // A slow host is dropped before it is counted.
    f.search.SearchMinSpeed = 50;
    HitHost slow = hostNumber(3);
    slow.speed = 49;
    f.hit(slow, {{1, 100, "b.mp3", {}}});
    QCOMPARE(f.search.serverCount(), 2);
    f.list.shown = true;
    f.hit(hostNumber(4), {{1, 100, "c.mp3", {}}, {2, 100, "d.mp3", {}}});
    QVERIFY(!f.search.SearchUnseenHits);
    // a.mp3 became result 0 while the list was hidden, so the new rows go in at 1 and 2; the slow
    // host's b.mp3 took no place.
    QCOMPARE(f.list.inserted, (QList<int>{1, 2}));
}

QTEST_GUILESS_MAIN(tst_SearchIntake)
#include "tst_searchintake.moc"
