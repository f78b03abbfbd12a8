/*
 * Feeds whole query-hit messages into a ring of passing search hits and checks the rows it then
 * shows. A test builds a fixture that ties the ring to a screen, a layout and a recording list,
 * sets global options or the screen's boxes, sends hits, and compares names, counts and slots. The
 * options and the blocked count are shared between tests, so building a fixture resets them. Rows
 * and slots are separate things here: sorting changes which slot a row shows, and several tests
 * check that no slot is lost or shown twice.
 */
#include "clvmanager.h"
#include "cmsg.h"
#include "cspamtester.h"
#include "cspy.h"
#include "globals.h"
#include "hitbuilder.h"
#include "recordinglist.h"
#include "searchscreen.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

HitHost spyHost(int n)
{
    HitHost host;
    host.address = QStringLiteral("20.0.%1.%2").arg(n / 250).arg(n % 250 + 1);
    host.servent = QByteArray::number(n).rightJustified(16, 'S');
    return host;
}

struct SpyFixture
{
    SpyFixture()
    {
        // The globals go first, so that ClearResults empties the ring under default options and
        // not under those an earlier test left behind.
        resetGlobals();
        cSpamTester::reset();
        spy.ClearResults();
        spy.setListControl(&list);
    }

    void hit(const HitHost &host, const QList<HitFile> &files)
    {
        cMSG message;
        message.setMessage(queryHit(WireMessages::newGuid(), host, files));
        spy.SpyHit(message);
    }

    // Every held slot shown exactly once.
    bool eachRowOnce() const
    {
        // Sorting brings equal slot numbers together, so adjacent_find reaching the end proves
        // that no slot is shown twice.
        QList<int> slotNumbers;
        for (int row = 0; row < spy.SearchHitCount; ++row)
            slotNumbers.append(spy.SortVal(row));
        std::sort(slotNumbers.begin(), slotNumbers.end());
        return std::adjacent_find(slotNumbers.begin(), slotNumbers.end()) == slotNumbers.end() &&
               std::all_of(slotNumbers.begin(), slotNumbers.end(),
                           [this](int s) { return spy.slot(s); });
    }

    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < spy.SearchHitCount; ++row)
            shown.append(spy.GetSpyResult(row)->spyFilename);
        return shown;
    }

    // The screen and the layout must stay declared before the spy: members are built in this
    // order, and the spy takes references to both.
    SearchScreen screen;
    cLVManager layout;
    cSpy spy{screen, layout};
    RecordingList list;
};

} // namespace

// The spy's ring of passing hits: its filters, the ring's reuse when full, and its order.
class tst_Spy : public QObject
{
    Q_OBJECT

private slots:
    void oneRowPerFileAndHost();
    void ringHoldsCachePlusOne();
    void sortedInsertion();
    void sortedFullRing();
    void sortingOffOnFullRing();
    void hostRules();
    void boxes();
    void resort_data();
    void resort();
};

void tst_Spy::oneRowPerFileAndHost()
{
    SpyFixture f;
    // Four files arrive in two messages and three rows remain. The same name and size from a
    // second host still gets a row of its own, which is why row 0 carries that host's address.
    f.hit(spyHost(1), {{1, 100, "a.mp3", {}}, {1, 100, "a.mp3", {}}, {2, 8192, "setup.exe", {}}});
    f.hit(spyHost(2), {{1, 100, "a.mp3", {}}});
    QCOMPARE(f.spy.SearchHitCount, 3);
    QCOMPARE(cSpamTester::instance().VirusBlocked, 1);
    QCOMPARE(f.list.count, 3);
    // Newest first.
    QCOMPARE(f.spy.GetSpyResult(0)->spyIPPort, QStringLiteral("20.0.0.3:6346"));
    f.spy.SetLabels(0);
    QCOMPARE(f.screen.foundLabel(), QStringLiteral("3 files"));
}

void tst_Spy::ringHoldsCachePlusOne()
{
    SpyFixture f;
    // One hit more than the ring holds, so the last one takes the place of the oldest: 0.mp3 is
    // gone and the rows run from 501.mp3 down to 1.mp3.
    for (int n = 0; n < 502; ++n)
        f.hit(spyHost(n), {{quint32(n), 100, QByteArray::number(n) + ".mp3", {}}});
    QCOMPARE(f.spy.capacity(), 501);
    QCOMPARE(f.spy.SearchHitCount, 501);
    QCOMPARE(f.spy.GetSpyResult(0)->spyFilename, QStringLiteral("501.mp3"));
    QCOMPARE(f.spy.GetSpyResult(500)->spyFilename, QStringLiteral("1.mp3"));
    QVERIFY(f.eachRowOnce());
}

void tst_Spy::sortedInsertion()
{
    SpyFixture f;
    // Column 3 orders by size, the second argument picks ascending with 1 and descending with 0,
    // and the third turns sorting on.
    f.spy.DoSorting(3, 1, 1);
    f.hit(spyHost(1), {{1, 100, "first.mp3", {}}});
    // With just one row held, an equal size goes after it, unlike the case below.
    f.hit(spyHost(2), {{1, 100, "second.mp3", {}}});
    QCOMPARE(f.names(), (QStringList{"first.mp3", "second.mp3"}));
    // With two or more rows an equal size goes before them.
    f.hit(spyHost(3), {{1, 100, "third.mp3", {}}, {1, 50, "small.mp3", {}}});
    QCOMPARE(f.names(), (QStringList{"small.mp3", "third.mp3", "first.mp3", "second.mp3"}));
    SpyFixture g;
    // Column 4 does not order the rows, so the later file comes first even with sorting on.
    g.spy.DoSorting(4, 1, 1);
    g.hit(spyHost(1), {{1, 100, "a.mp3", {}}, {1, 100, "b.mp3", {}}});
    QCOMPARE(g.names(), (QStringList{"b.mp3", "a.mp3"}));
}

void tst_Spy::sortedFullRing()
{
    SpyFixture f;
    // The ring holds one more than this setting, so 3 gives four rows. ClearResults follows so
    // that the ring is started afresh with the new size.
    globals().SpyCacheSize = 3;
    f.spy.ClearResults();
    f.spy.DoSorting(1, 1, 1);
    f.hit(spyHost(1), {{1, 1, "b", {}}, {1, 1, "d", {}}, {1, 1, "f", {}}, {1, 1, "h", {}}});
    QCOMPARE(f.names(), (QStringList{"b", "d", "f", "h"}));
    // After every row: dropped.
    f.hit(spyHost(1), {{1, 1, "z", {}}});
    QCOMPARE(f.names(), (QStringList{"b", "d", "f", "h"}));
    // c goes in before d and pushes out h, then a goes in front and pushes out f. A full sorted
    // ring gives up its last row, not its oldest: b came first and stays.
    f.hit(spyHost(1), {{1, 1, "c", {}}, {1, 1, "a", {}}});
    QCOMPARE(f.names(), (QStringList{"a", "b", "c", "d"}));
    QVERIFY(f.eachRowOnce());
}

void tst_Spy::sortingOffOnFullRing()
{
    SpyFixture f;
    globals().SpyCacheSize = 20;
    f.spy.ClearResults();
    // The fixed seed sends the same sizes and names on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    const auto someHits = [&](int count) {
        for (int i = 0; i < count; ++i)
            f.hit(spyHost(i), {{1,
                                quint32(random.bounded(1, 50)),
                                QByteArray::number(random.bounded(1000)) + ".mp3",
                                {}}});
    };
    f.spy.DoSorting(3, 0, 1);
    someHits(30);
    QVERIFY(f.eachRowOnce());
    // Switching sorting off has to leave row n showing slot n, even though the ring was full and
    // sorted by size just before.
    f.spy.DoSorting(3, 0, 0);
    for (int row = 0; row < f.spy.SearchHitCount; ++row)
        QCOMPARE(f.spy.SortVal(row), row);
    someHits(30);
    QCOMPARE(f.spy.SearchHitCount, 21);
    QVERIFY(f.eachRowOnce());
    f.spy.DoSorting(1, 1, 1);
    someHits(30);
    QVERIFY(f.eachRowOnce());
    // Names compare as text, so 10.mp3 sorts before 2.mp3. The loop stops one row early because it
    // also reads the next row.
    const QStringList shown = f.names();
    for (int row = 0; row + 1 < shown.size(); ++row)
        QVERIFY(shown.at(row) <= shown.at(row + 1));
    // A sub-search that keeps every row of the full ring starts writing at slot 0.
    f.spy.SubSearch(QString(), QString(), 0, 0);
    QCOMPARE(f.spy.SearchHitCount, 21);
    QCOMPARE(f.spy.writePosition(), 0);
    // With fewer rows kept than the ring holds, writing continues right behind them. This needs at
    // least one row that does not match, which the fixed seed settles.
    f.spy.SubSearch(QStringLiteral("1"), QString(), 0, 0);
    QVERIFY(f.spy.SearchHitCount < 21);
    QCOMPARE(f.spy.writePosition(), f.spy.SearchHitCount);
    QVERIFY(f.eachRowOnce());
}

void tst_Spy::hostRules()
{
    SpyFixture f;
    // With this option on, a busy host's file is dropped, but a host that is both busy and
    // firewalled keeps its row, with status 5.
    globals().IgnoreFull = true;
    HitHost full = spyHost(1);
    full.busy = true;
    f.hit(full, {{1, 100, "full.mp3", {}}});
    HitHost fullFirewalled = spyHost(2);
    fullFirewalled.busy = true;
    fullFirewalled.push = true;
    f.hit(fullFirewalled, {{1, 100, "firewalled.mp3", {}}});
    // A private address does not cost the host its row, but the row is marked for push and loses
    // the web server mark that the hit carried.
    HitHost lan = spyHost(3);
    lan.address = QStringLiteral("192.168.1.5");
    lan.web = true;
    f.hit(lan, {{1, 100, "lan.mp3", {}}});
    QCOMPARE(f.names(), (QStringList{"lan.mp3", "firewalled.mp3"}));
    const cSpyResult *row = f.spy.GetSpyResult(0);
    QVERIFY(row->spyPushFlag);
    QVERIFY(!row->spyWebServer);
    QCOMPARE(row->spyServerStatus, 0);
    QCOMPARE(f.spy.GetSpyResult(1)->spyServerStatus, 5);
    // This is the address spyHost(1) yields. The host is not busy this time, so the block list is
    // what keeps the count at 2.
    globals().BlockedIPList.add(QStringLiteral("20.0.0.2"));
    f.hit(spyHost(1), {{1, 100, "blocked.mp3", {}}});
    QCOMPARE(f.spy.SearchHitCount, 2);
}

void tst_Spy::boxes()
{
    SpyFixture f;
    // The query ignores case, so READ finds readme. The type text then drops readme.txt but
    // accepts readme, a name without a dot that equals the type itself.
    f.screen.setQueryText(SearchScreen::SpyTab, QStringLiteral("READ"));
    f.screen.setTypeText(SearchScreen::SpyTab, QStringLiteral("readme"));
    // Neither this size nor a speed that is not a number is kept: both boxes are set back to 0,
    // and the 100-byte file still gets in.
    f.screen.setMinSizeText(QStringLiteral("2097152"));
    f.screen.setMinSpeedText(QStringLiteral("fast"));
    f.hit(spyHost(1), {{1, 100, "readme", {}}, {1, 100, "readme.txt", {}}, {1, 100, "x", {}}});
    QCOMPARE(f.names(), (QStringList{"readme"}));
    QCOMPARE(f.screen.minSizeText(), QStringLiteral("0"));
    QCOMPARE(f.screen.minSpeedText(), QStringLiteral("0"));
    f.screen.setTypeText(SearchScreen::SpyTab, QStringLiteral("Sound"));
    f.hit(spyHost(1), {{1, 100, "readme", {}}});
    QCOMPARE(f.spy.SearchHitCount, 1);
}

void tst_Spy::resort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("host text ascending") << 5 << 1 << QStringList{"b", "c", "a"};
    QTest::newRow("host text descending") << 5 << 0 << QStringList{"a", "c", "b"};
    QTest::newRow("servers: unchanged") << 4 << 1 << QStringList{"c", "b", "a"};
}

void tst_Spy::resort()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    SpyFixture f;
    HitHost nine = spyHost(1);
    nine.address = QStringLiteral("9.0.0.1");
    HitHost tenPort10 = spyHost(2);
    tenPort10.address = QStringLiteral("10.0.0.1");
    tenPort10.port = 10;
    HitHost tenPort9 = spyHost(3);
    tenPort9.address = QStringLiteral("10.0.0.1");
    tenPort9.port = 9;
    globals().LANEnvironment = true;
    f.hit(nine, {{1, 1, "a", {}}});
    f.hit(tenPort10, {{1, 1, "b", {}}});
    f.hit(tenPort9, {{1, 1, "c", {}}});
    // Sorting is switched on after the hits are in, so this checks the reordering of held rows and
    // not their placing on arrival. They start newest first, as c, b, a.
    f.spy.DoSorting(column, direction, 1);
    QTEST(f.names(), "order");
}

QTEST_GUILESS_MAIN(tst_Spy)
#include "tst_spy.moc"
