/*
 * Checks that a slot's results stand in the right order, whether sorted in one go or placed one by
 * one as hits arrive. DoSorting takes a column, a direction and an on/off flag, and SortVal then
 * maps a displayed row to the number of a result in arrival order. Fixed rows pin down the
 * comparers and their tie-breaks, while seeded random hits compare live placing against the same
 * comparer. The recording list in SearchFixture shows which rows were inserted and redrawn.
 */
#include "searchfixture.h"

#include <QRandomGenerator>
#include <QtTest>

// The order of a search slot's results: the comparers with their tie-breaks, the full re-sort,
// and the live placing of new and merged results.
class tst_SearchSorting : public QObject
{
    Q_OBJECT

private slots:
    void comparers_data();
    void comparers();
    void unknownColumnKeepsOrder();
    void liveOrderAfterRandomHits_data();
    void liveOrderAfterRandomHits();
    void mergedResultMovesAndRedraws();
};

// One host with the single file it offers; comparers() turns it into one hit.
struct Offer
{
    QString address;
    quint32 speed;
    bool measured;
    QByteArray name;
    quint32 size;
};

// Lets lists of offers travel through Qt Test's data table, which stores its values as QVariant.
Q_DECLARE_METATYPE(Offer)

void tst_SearchSorting::comparers_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<Offer>>("offers");
    QTest::addColumn<QStringList>("order"); // addresses, first row first
    // The sizes tie, so the hosts decide. The measured host leads with speed 10, ahead of 90,
    // because rank comes before speed; then 90 precedes 10. Both directions expect the same rows,
    // so a tie-break is not reversed.
    const QList<Offer> equalSizes{{"20.0.0.1", 10, false, "a.mp3", 100},
                                  {"20.0.0.2", 10, true, "b.mp3", 100},
                                  {"20.0.0.3", 90, false, "c.mp3", 100}};
    for (const int direction : {0, 1}) {
        QTest::addRow("size %d: rank, then speed", direction)
            << 3 << direction << equalSizes << QStringList{"20.0.0.2", "20.0.0.3", "20.0.0.1"};
    }
    const QList<Offer> speeds{{"20.0.0.1", 10, false, "a.mp3", 1},
                              {"20.0.0.2", 90, false, "b.mp3", 2}};
    QTest::newRow("server info 1: slower first")
        << 0 << 1 << speeds << QStringList{"20.0.0.1", "20.0.0.2"};
    QTest::newRow("server info 0: faster first")
        << 0 << 0 << speeds << QStringList{"20.0.0.2", "20.0.0.1"};
    // Capital Z is 0x5A and small a is 0x61, so Zebra.mp3 comes before apple.mp3 in direction 1.
    const QList<Offer> names{{"20.0.0.1", 10, false, "apple.mp3", 1},
                             {"20.0.0.2", 10, false, "Zebra.mp3", 2}};
    QTest::newRow("file 1: by code unit") << 1 << 1 << names << QStringList{"20.0.0.2", "20.0.0.1"};
    QTest::newRow("file 0") << 1 << 0 << names << QStringList{"20.0.0.1", "20.0.0.2"};
    const QList<Offer> addresses{
        {"200.1.1.1", 10, false, "a", 1}, {"128.0.0.0", 10, false, "b", 2},
        {"10.0.0.1", 10, false, "c", 3},  {"127.255.255.255", 10, false, "d", 4},
        {"9.0.0.1", 10, false, "e", 5},   {"100.1.1.1", 10, false, "f", 6}};
    QTest::newRow("host 1: numeric")
        << 5 << 1 << addresses << QStringList{"9.0.0.1",         "10.0.0.1",  "100.1.1.1",
                                              "127.255.255.255", "128.0.0.0", "200.1.1.1"};
}

void tst_SearchSorting::comparers()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(QList<Offer>, offers);
    QFETCH(QStringList, order);
    // The same order from a full re-sort and from live placing.
    for (const bool live : {false, true}) {
        SearchFixture f;
        globals().LANEnvironment = true;
        f.search.SetNewSearch(QString(), QString(), 0, 0);
        // In the live pass sorting is on before the first hit, so results are placed on arrival;
        // otherwise they are collected first and sorted once at the end.
        if (live)
            f.search.DoSorting(column, direction, 1);
        int n = 0;
        for (const Offer &offer : offers) {
            // A new number per offer keeps the hosts distinct; the fields under test are then
            // overwritten from the row.
            HitHost host = hostNumber(++n);
            host.address = offer.address;
            host.speed = offer.speed;
            host.measured = offer.measured;
            f.hit(host, {{1, offer.size, offer.name, {}}});
        }
        if (!live)
            f.search.DoSorting(column, direction, 1);
        QStringList shown;
        for (int row = 0; row < f.search.UniqueHitCount(); ++row) {
            const cSearchHitServer *host = nullptr;
            f.search.GetSearchResult(row, &host);
            // shsIPPort is address and port joined by a colon; the expected order lists addresses
            // only.
            shown.append(host->shsIPPort.section(QLatin1Char(':'), 0, 0));
        }
        QCOMPARE(shown, order);
        // Sorting off returns to arrival order.
        f.search.DoSorting(column, direction, 0);
        for (int row = 0; row < f.search.UniqueHitCount(); ++row)
            QCOMPARE(f.search.SortVal(row), row);
    }
}

void tst_SearchSorting::unknownColumnKeepsOrder()
{
    SearchFixture f;
    f.hit(hostNumber(1), {{1, 300, "song c.mp3", {}}, {2, 100, "song a.mp3", {}}});
    // Column 8 has no comparer, so neither this call nor the later DoSort() may move the rows.
    f.search.DoSorting(8, 1, 1);
    QCOMPARE(f.rowNames(), (QStringList{"song c.mp3", "song a.mp3"}));
    f.search.DoSort();
    QCOMPARE(f.rowNames(), (QStringList{"song c.mp3", "song a.mp3"}));
    // Row 5 does not exist with two results; such a row gives 0 instead of reading past the end.
    QCOMPARE(f.search.SortVal(5), 0);
}

void tst_SearchSorting::liveOrderAfterRandomHits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    for (int column = 0; column < cSearch::Columns; ++column) {
        for (const int direction : {0, 1})
            QTest::addRow("column %d direction %d", column, direction) << column << direction;
    }
}

void tst_SearchSorting::liveOrderAfterRandomHits()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    // A fixed seed makes a failure repeatable, and it differs from row to row: column 3 with
    // direction 1 gives 8.
    QRandomGenerator random(quint32(column * 2 + direction + 1));
    SearchFixture f;
    f.search.SetNewSearch(QString(), QString(), 0, 0);
    f.search.DoSorting(column, direction, 1);
    for (int i = 0; i < 400; ++i) {
        // 400 hits from 60 hosts with few speeds, sizes and names force many repeats, merges and
        // ties, where live placing is hardest.
        HitHost host = hostNumber(random.bounded(60));
        host.speed = random.bounded(4) * 50;
        host.measured = random.bounded(3) == 0;
        host.busy = random.bounded(4) == 0;
        host.uptime = random.bounded(5);
        QList<HitFile> files;
        // The upper bound is exclusive, so a hit carries one to three files.
        for (int k = random.bounded(1, 4); k > 0; --k) {
            const char names[] = "aAbBcZ";
            // The braces evaluate their parts from left to right, which keeps the random draws in
            // a fixed order. Sizes run from 100 to 500, and bounded(6) leaves out the closing zero
            // of names.
            files.append({quint32(random.bounded(3)), quint32(random.bounded(1, 6)) * 100,
                          QByteArray(1, names[random.bounded(6)]) + ".mp3",
                          QByteArray(random.bounded(4), 'i')});
        }
        f.hit(host, files);
        // Neighbours are checked after each hit, so a failure names the hit that caused it.
        // compare() takes result numbers, not rows, and 1 means the first belongs below the
        // second; ties pass. Writing row + 1 keeps an empty list from entering the loop.
        for (int row = 0; row + 1 < f.search.UniqueHitCount(); ++row)
            QVERIFY2(
                f.search.compare(column, f.search.SortVal(row), f.search.SortVal(row + 1),
                                 direction) != 1,
                qPrintable(
                    QStringLiteral("rows %1 and %2 after hit %3").arg(row).arg(row + 1).arg(i)));
    }
    // One inserted row per result, and every result shown once.
    QCOMPARE(f.list.inserted.size(), f.search.UniqueHitCount());
    QList<int> numbers;
    for (int row = 0; row < f.search.UniqueHitCount(); ++row)
        numbers.append(f.search.SortVal(row));
    // Sorted, the result numbers must read 0, 1, 2 and so on; a result shown twice, as in 0, 1, 1,
    // fails at the first wrong place.
    std::sort(numbers.begin(), numbers.end());
    for (int n = 0; n < numbers.size(); ++n)
        QCOMPARE(numbers.at(n), n);
}

void tst_SearchSorting::mergedResultMovesAndRedraws()
{
    SearchFixture f;
    f.search.DoSorting(4, 0, 1); // most hosts first
    f.hit(hostNumber(1), {{1, 100, "song a.mp3", {}}, {2, 100, "song b.mp3", {}}});
    f.hit(hostNumber(2), {{1, 100, "song c.mp3", {}}});
    QCOMPARE(f.list.inserted, (QList<int>{0, 1, 2}));
    // The second host for song c.mp3 merges into the existing result and lifts it from row 2 to
    // row 0. The other two shift down by one, so rows 0 to 2 are redrawn while the count of
    // inserted rows stays at three.
    f.hit(hostNumber(3), {{1, 100, "song c.mp3", {}}});
    QCOMPARE(f.rowNames(), (QStringList{"song c.mp3", "song a.mp3", "song b.mp3"}));
    QCOMPARE(f.list.redrawn.last(), (QPair<int, int>(0, 2)));
    QCOMPARE(f.list.inserted.size(), 3);
}

QTEST_GUILESS_MAIN(tst_SearchSorting)
#include "tst_searchsorting.moc"
