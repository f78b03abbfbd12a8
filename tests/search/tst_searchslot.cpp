/*
 * Checks the state of a single search slot without a network: SearchFixture supplies a slot that
 * is already running, and hits are fed to it directly. Time is simulated by passing tick counts or
 * moving SearchStartTime back, so the time-outs need no waiting. GetDisplayString does more than
 * return text, since it stops a slot that has been empty for too long. Stopping empties the GUID
 * and resets the screen's boxes, which is why the order of calls matters in these tests.
 */
#include "searchfixture.h"
#include "tickcount.h"

#include <QSignalSpy>
#include <QtTest>

// A search slot's own state: its label and empty-list text with their time-outs, stopping,
// keeping the minimum boxes, and the sub-search.
class tst_SearchSlot : public QObject
{
    Q_OBJECT

private slots:
    void neverRun();
    void emptyListTimeOuts_data();
    void emptyListTimeOuts();
    void stopAfterFiveMinutes();
    void labelsWithResults();
    void keepsBoxesWhenIdle_data();
    void keepsBoxesWhenIdle();
    void subSearchBySpeed();
    void subSearchKeepsOrClears();
};

void tst_SearchSlot::neverRun()
{
    SearchScreen screen;
    cLVManager layout;
    // Built by hand because the slot of SearchFixture has already started a search.
    cSearch search(screen, layout);
    search.SetLabels(GetTickCount());
    QCOMPARE(screen.foundLabel(), QStringLiteral("No files found"));
    QCOMPARE(search.GetDisplayString(GetTickCount()), QStringLiteral("Search not active"));
}

void tst_SearchSlot::emptyListTimeOuts_data()
{
    // Elapsed time is rounded to whole seconds with halves going to the even number, then
    // compared. The hint appears above 120 and the stop comes above 300: 120.5 s becomes 120 and
    // shows no hint, 121.5 s becomes 122, 300.5 s stays at 300, and 300.6 s becomes 301 and stops.
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("running");
    const QString hint = QStringLiteral(" have passed with no results, try searching again later");
    QTest::newRow("start") << 0 << "No files found" << true;
    QTest::newRow("120.5 s is 120") << 120500 << "No files found" << true;
    QTest::newRow("121.5 s is 122") << 121500 << QString("2 m 02 s" + hint) << true;
    QTest::newRow("300.5 s is 300") << 300500 << QString("5 m 00 s" + hint) << true;
    QTest::newRow("300.6 s stops")
        << 300600 << "5 minutes have passed with no results, search stopped" << false;
}

void tst_SearchSlot::emptyListTimeOuts()
{
    QFETCH(int, elapsedMs);
    QFETCH(bool, running);
    SearchFixture f;
    const quint32 now = GetTickCount();
    // Unsigned arithmetic keeps the difference right even if the start wraps below zero: now minus
    // the start is elapsedMs again.
    f.search.SearchStartTime = now - quint32(elapsedMs);
    QTEST(f.search.GetDisplayString(now), "text");
    // Read after GetDisplayString, because that call is what ends the search and empties the GUID.
    QCOMPARE(!f.search.SearchGUID.isEmpty(), running);
}

void tst_SearchSlot::stopAfterFiveMinutes()
{
    SearchFixture f;
    f.screen.setTypeText(0, QStringLiteral("Sound"));
    f.screen.setMinSizeText(QStringLiteral("12"));
    f.screen.setMinSpeedText(QStringLiteral("34"));
    QSignalSpy tray(&f.screen, &SearchScreen::trayRefresh);
    const quint32 now = GetTickCount();
    // 301 seconds, one more than the limit, which the label shows as 5 m 01 s.
    f.search.SearchStartTime = now - 301000;
    QCOMPARE(f.search.GetDisplayString(now),
             QStringLiteral("5 minutes have passed with no results, search stopped"));
    QCOMPARE(f.screen.foundLabel(), QStringLiteral("No files found, total search time: 5 m 01 s"));
    // The stop puts the boxes back to their defaults, replacing Sound, 12 and 34, and asks for one
    // tray refresh.
    QCOMPARE(f.screen.typeText(0), QStringLiteral("All"));
    QCOMPARE(f.screen.minSizeText(), QStringLiteral("0"));
    QCOMPARE(f.screen.minSpeedText(), QStringLiteral("0"));
    QCOMPARE(tray.size(), 1);
    // The same tick gives another text now, since the slot is no longer running.
    QCOMPARE(f.search.GetDisplayString(now), QStringLiteral("Search not active"));
    // A second after, the label keeps the time of the stop.
    f.search.SetLabels(now + 1000);
    // A running clock would give 5 m 02 s here. SetLabels also writes "elapsed", where the stop
    // itself wrote "total".
    QCOMPARE(f.screen.foundLabel(),
             QStringLiteral("No files found, elapsed search time: 5 m 01 s"));
    // Stopping again changes nothing.
    f.screen.setMinSpeedText(QStringLiteral("7"));
    // A stop on a stopped slot must return early: the 7 typed since then survives and the tray is
    // not refreshed again.
    f.search.StopSearch();
    QCOMPARE(f.screen.minSpeedText(), QStringLiteral("7"));
    QCOMPARE(tray.size(), 1);
}

void tst_SearchSlot::labelsWithResults()
{
    SearchFixture f;
    // Host 1 offers two files and host 2 repeats the first with equal name and size, which gives
    // three hits on two hosts but two unique results.
    f.hit(hostNumber(1), {{1, 100, "song one.mp3", {}}, {2, 100, "song two.mp3", {}}});
    f.hit(hostNumber(2), {{1, 100, "song one.mp3", {}}});
    const quint32 start = f.search.SearchStartTime;
    f.search.SetLabels(start + 61000);
    QCOMPARE(f.screen.foundLabel(), QStringLiteral("3 files found on 2 Servers,  2 files are "
                                                   "unique, elapsed search time: 1 m 01 s"));
    // 400 seconds is past the limit, yet a slot that has results is not stopped by the display
    // call.
    QCOMPARE(f.search.GetDisplayString(start + 400000), QStringLiteral("No files found"));
    QVERIFY(!f.search.SearchGUID.isEmpty());
    f.search.StopSearch();
    // Only the beginning is compared, because the total time comes from the real clock.
    QVERIFY(f.screen.foundLabel().startsWith(
        QStringLiteral("3 files found on 2 Servers, 2 files are unique, total search time: ")));
    // Clearing a running search within its first two minutes shows the display string.
    SearchFixture g;
    g.hit(hostNumber(1), {{1, 100, "song.mp3", {}}});
    g.search.ClearResults();
    QCOMPARE(g.search.GetDisplayString(g.search.SearchStartTime + 1000),
             QStringLiteral("No files found"));
    // Clearing leaves the search running, so the same host and file are accepted again as a new
    // result.
    g.hit(hostNumber(1), {{1, 100, "song.mp3", {}}});
    QCOMPARE(g.search.UniqueHitCount(), 1);
}

void tst_SearchSlot::keepsBoxesWhenIdle_data()
{
    QTest::addColumn<QString>("speedBox");
    QTest::addColumn<QString>("sizeBox");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("size");
    // The size box is in kilobytes and is kept in bytes, 100 becoming 102400. Speeds round halves
    // to even, so 12.5 gives 12 and 13.5 gives 14. 2097151 KB is the largest whole number whose
    // bytes fit a signed 32-bit int; 3000000 KB does not fit and is kept as 0, as is an empty box.
    QTest::newRow("numbers") << "56"
                             << "100" << 56 << 102400;
    QTest::newRow("empty") << ""
                           << "" << 0 << 0;
    QTest::newRow("too large") << "12.5"
                               << "3000000" << 12 << 0;
    QTest::newRow("largest") << "13.5"
                             << "2097151" << 14 << 2147482624;
}

void tst_SearchSlot::keepsBoxesWhenIdle()
{
    QFETCH(QString, speedBox);
    QFETCH(QString, sizeBox);
    SearchFixture f;
    f.screen.setMinSpeedText(speedBox);
    f.screen.setMinSizeText(sizeBox);
    // A running slot keeps its minimums.
    f.search.SaveSettings();
    QCOMPARE(f.search.SearchMinSpeed, 0);
    f.search.StopSearch();
    // StopSearch has just reset the boxes, so they are filled again before saving.
    f.screen.setMinSpeedText(speedBox);
    f.screen.setMinSizeText(sizeBox);
    f.search.SaveSettings();
    QTEST(f.search.SearchMinSpeed, "speed");
    QTEST(f.search.SearchMinSize, "size");
}

void tst_SearchSlot::subSearchBySpeed()
{
    SearchFixture f;
    HitHost slow = hostNumber(1);
    slow.speed = 10;
    HitHost middle = hostNumber(2);
    middle.speed = 9; // equal rank, slower: a further host
    HitHost fast = hostNumber(3);
    fast.speed = 300;
    fast.uploaded = false; // rank 1: below the primary's 2, a further host
    f.hit(slow, {{1, 100, "song.mp3", {}}});
    f.hit(middle, {{2, 100, "song.mp3", {}}});
    f.hit(fast, {{3, 100, "song.mp3", {}}});
    // The three offers merge into one result: slow is its primary host, and the other two are kept
    // as further hosts.
    QCOMPARE(f.search.result(0).srHitCount, 3);
    // A minimum of 50 removes slow with 10 and middle with 9. The result survives through fast,
    // which moves up to primary and brings its own file ID and speed.
    f.search.SubSearch(QString(), QString(), 50, 0);
    QCOMPARE(f.search.UniqueHitCount(), 1);
    const cSearchResult &r = f.search.result(0);
    QCOMPARE(r.srServerNumber, 2);
    QCOMPARE(r.srFileID, 3);
    QCOMPARE(r.srSpeed, 300);
    QCOMPARE(r.srHitCount, 1);
    // srHits holds the hosts beyond the primary while srHitCount includes the primary, so one
    // remaining host means an empty list.
    QVERIFY(r.srHits.isEmpty());
    QCOMPARE(f.search.totalHits(), 1);
    // The host table is not trimmed while a result remains, so server number 2 still points at the
    // third host.
    QCOMPARE(f.search.serverCount(), 3);
}

void tst_SearchSlot::subSearchKeepsOrClears()
{
    SearchFixture f;
    f.search.DoSorting(3, 1, 1);
    f.hit(hostNumber(1), {{1, 300, "Song c.MPG", {}}, {2, 100, "song a.mp3", {}}});
    // "song c.mpg" merges with "Song c.MPG" despite the case, and the spelling that arrived first
    // is kept: four hits, three results.
    f.hit(hostNumber(2), {{1, 200, "song b.mp3", {}}, {2, 300, "song c.mpg", {}}});
    QCOMPARE(f.rowNames(), (QStringList{"song a.mp3", "song b.mp3", "Song c.MPG"}));
    // Nothing narrowed: every result, its hosts and the sorted order stay.
    f.search.SubSearch(QString(), QString(), 0, 0);
    QCOMPARE(f.rowNames(), (QStringList{"song a.mp3", "song b.mp3", "Song c.MPG"}));
    QCOMPARE(f.search.totalHits(), 4);
    QCOMPARE(f.list.count, 3);
    // Text and type both match without regard to case, and the type is a run of extensions of
    // which one has to fit.
    f.search.SubSearch(QStringLiteral("SONG"), QStringLiteral(".asf.mpg.mpeg"), 0, 0);
    QCOMPARE(f.rowNames(), (QStringList{"Song c.MPG"}));
    QCOMPARE(f.search.result(0).srHitCount, 2);
    // Sub-searches build on what the previous one left. When nothing is left, the hosts are
    // dropped too.
    f.search.SubSearch(QStringLiteral("nothing"), QString(), 0, 0);
    QCOMPARE(f.search.UniqueHitCount(), 0);
    QCOMPARE(f.search.serverCount(), 0);
    QCOMPARE(f.list.count, 0);
}

QTEST_GUILESS_MAIN(tst_SearchSlot)
#include "tst_searchslot.moc"
