/*
 * Tests the display order of a list: where a new row is placed, how a re-sort rearranges the rows,
 * and how rows translate to record positions. Records supplies the sort keys through a callback
 * and notes each position asked for, so a test can check which keys were read as well as the
 * resulting order. A record has to be there before its row is added, since a placement may ask for
 * its key at once. The last test supplies keys of its own, to tell placement keys from re-sort
 * keys.
 */
#include "displayorder.h"

#include <QTest>

#include <algorithm>

// Records "name:number" (number optional): column 0 is the name as text, column 1 the number
// (with a dot a real number, else whole). A name "?" can't be read.
class Records
{
public:
    explicit Records(const QStringList &records = {}) : m_records(records) {}

    // The callback holds this object's address, so the Records object has to outlive the order and
    // stay where it is. The one callback serves both placement and re-sorting. Two columns by
    // default make column 10 in the tests one that the list doesn't have.
    DisplayOrder order(int columns = 2)
    {
        return DisplayOrder(columns,
                            [this](int column, qint32 position) { return key(column, position); });
    }

    std::optional<SortKey> key(int column, qint32 position)
    {
        // Noted before the checks, so a key that can't be read still counts as a read; resort
        // relies on this when it expects two reads for each comparison.
        m_reads.append(position);
        if (position < 0 || position >= m_records.size())
            return std::nullopt;
        const QString record = m_records.at(position);
        const QString name = record.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("?"))
            return std::nullopt;
        if (column == 0)
            return SortKey(name);
        // Without a number the section is empty and toLongLong gives 0, so "a" has the number 0.
        // "b:4" gives the whole number 4 and "b:0.0" a real number.
        const QString number = record.section(QLatin1Char(':'), 1, 1);
        if (number.contains(QLatin1Char('.')))
            return SortKey(number.toDouble());
        return SortKey(number.toLongLong());
    }

    void append(const QString &record) { m_records.append(record); }
    QString at(qint32 position) const { return m_records.value(position); }
    // Returned by reference so that a test can clear the log just before the step it measures.
    QList<qint32> &reads() { return m_reads; }

    QStringList shown(const DisplayOrder &order) const
    {
        QStringList rows;
        for (int row = 0; row < order.count(); ++row)
            rows.append(at(order.position(row)));
        return rows;
    }

private:
    QStringList m_records;
    QList<qint32> m_reads;
};

class tst_DisplayOrder : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void resort_data();
    void resort();
    void resortFromCurrentOrder();
    void gapSequences_data();
    void gapSequences();
    void roundHalfEven_data();
    void roundHalfEven();
    void sortValAndRebuild();
    void placementKeyAndRounding();
};

void tst_DisplayOrder::placement_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("appended"); // reloaded: last row, unsorted
    QTest::addColumn<QStringList>("added");    // placed one by one
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<int>("lastReads"); // row keys the last placement read; -1 unchecked

    const QStringList none;
    QTest::newRow("sorting off appends") << 0 << 1 << false << none << QStringList{"c", "a", "b"}
                                         << QStringList{"c", "a", "b"} << 2 << 0;
    QTest::newRow("first row needs no comparison")
        << 0 << 1 << true << none << QStringList{"m"} << QStringList{"m"} << 0 << 0;
    // The last record, b:2, meets the rows a, b, c. The middle row 1 holds an equal b, so the
    // search goes on after it; row 2 holds c, so the new row goes in there. That makes two row
    // keys read.
    QTest::newRow("ascending ties after")
        << 0 << 1 << true << none << QStringList{"a", "c", "b", "b:2"}
        << QStringList{"a", "b", "b:2", "c"} << 2 << 2;
    QTest::newRow("descending ties after")
        << 0 << 0 << true << none << QStringList{"a", "c", "b", "b:2"}
        << QStringList{"c", "b", "b:2", "a"} << 2 << 2;
    QTest::newRow("one row shown, before it")
        << 0 << 1 << true << QStringList{"m"} << QStringList{"a"} << QStringList{"a", "m"} << 0
        << 1;
    QTest::newRow("one row shown, after it") << 0 << 1 << true << QStringList{"m"}
                                             << QStringList{"z"} << QStringList{"m", "z"} << 1 << 1;
    QTest::newRow("capital Z before small a")
        << 0 << 1 << true << none << QStringList{"apple", "Zebra"} << QStringList{"Zebra", "apple"}
        << 0 << 1;
    QTest::newRow("address as text")
        << 0 << 1 << true << none << QStringList{"192.168.0.1", "10.0.0.9", "10.0.0.10"}
        << QStringList{"10.0.0.10", "10.0.0.9", "192.168.0.1"} << 0 << -1;
    QTest::newRow("numbers ascending, ties after")
        << 1 << 1 << true << QStringList{"a:1", "b:4", "c:4", "d:9"} << QStringList{"n:4"}
        << QStringList{"a:1", "b:4", "c:4", "n:4", "d:9"} << 3 << -1;
    // The new 0.0 ties with both zeros and goes after them, at row 3, so ties follow arrival order
    // when descending as well.
    QTest::newRow("zero speed last when descending")
        << 1 << 0 << true << QStringList{"a:5.0", "b:0.0", "c:0.0"} << QStringList{"n:0.0"}
        << QStringList{"a:5.0", "b:0.0", "c:0.0", "n:0.0"} << 3 << -1;
    // Rows out of order: the probe sequence decides. 1.5 rounds to 2, so the search looks at
    // row 2 (9) first, then row 0 (5); a midpoint cut down would give row 2 instead.
    QTest::newRow("unordered rows, midpoint half to even")
        << 1 << 1 << true << QStringList{"a:5", "b:1", "c:9", "d:3"} << QStringList{"n:4"}
        << QStringList{"n:4", "a:5", "b:1", "c:9", "d:3"} << 0 << 2;
    QTest::newRow("unreadable row counts as after the new one")
        << 0 << 1 << true << QStringList{"?"} << QStringList{"a"} << QStringList{"a", "?"} << 0
        << 1;
    QTest::newRow("last row moves nothing")
        << 0 << 1 << true << QStringList{"a", "b", "c"} << QStringList{"d"}
        << QStringList{"a", "b", "c", "d"} << 3 << -1;
    // Each new row goes in at row 0 without a row key being read, so the arrivals a, b, c end up
    // reversed.
    QTest::newRow("column the list doesn't have: row 0")
        << 10 << 1 << true << none << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"} << 0
        << 0;
}

void tst_DisplayOrder::placement()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(bool, on);
    QFETCH(QStringList, appended);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    QFETCH(int, lastRow);
    QFETCH(int, lastReads);

    Records records;
    DisplayOrder order = records.order();
    order.DoSorting(column, direction, on ? 1 : 0);
    // appendRow puts the row last even though sorting is on. That is how a case can start from
    // rows that are out of order.
    for (const QString &record : appended) {
        records.append(record);
        order.appendRow();
    }
    int row = -1;
    for (const QString &record : added) {
        records.append(record);
        // Clearing before each placement leaves only the reads of the last one in the log.
        records.reads().clear();
        row = order.AddNewRow();
    }
    QCOMPARE(records.shown(order), expected);
    QCOMPARE(row, lastRow);
    if (lastReads >= 0) {
        // Each record, appended or added, has a row in expected, so the last one added has the
        // position size - 1. Reads of its own key are left out of the count, which covers only the
        // rows it was compared with.
        const qint32 newPosition = qint32(expected.size() - 1);
        QCOMPARE(records.reads().count() - records.reads().count(newPosition), lastReads);
    }
}

void tst_DisplayOrder::resort_data()
{
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("on");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("comparisons"); // -1 unchecked

    QTest::newRow("one row: no comparison")
        << QStringList{"a"} << 0 << 1 << 1 << QStringList{"a"} << 0;
    QTest::newRow("two rows: one comparison")
        << QStringList{"b", "a"} << 0 << 1 << 1 << QStringList{"a", "b"} << 1;
    QTest::newRow("descending") << QStringList{"a", "c", "b"} << 0 << 0 << 1
                                << QStringList{"c", "b", "a"} << -1;
    QTest::newRow("any other direction is descending")
        << QStringList{"a", "c", "b"} << 0 << 7 << 1 << QStringList{"c", "b", "a"} << -1;
    QTest::newRow("ordinal text") << QStringList{"b", "a", "Z", "", "B"} << 0 << 1 << 1
                                  << QStringList{"", "B", "Z", "a", "b"} << -1;
    QTest::newRow("address as text")
        << QStringList{"192.168.0.1", "10.0.0.9", "10.0.0.10"} << 0 << 1 << 1
        << QStringList{"10.0.0.10", "10.0.0.9", "192.168.0.1"} << -1;
    // Equal keys are not exchanged with each other, yet the gaps can reorder them.
    QTest::newRow("equal keys, ascending") << QStringList{"b:1", "b:2", "a:3", "x:4"} << 0 << 1 << 1
                                           << QStringList{"a:3", "b:2", "b:1", "x:4"} << -1;
    // With four rows the gaps are 2 and 1. Gap 2 leaves b:1 before a:3 and exchanges b:2 with x:4,
    // giving b:1, x:4, a:3, b:2. Gap 1 then moves x:4 to the front and b:2 ahead of a:3.
    QTest::newRow("equal keys, descending") << QStringList{"b:1", "b:2", "a:3", "x:4"} << 0 << 0
                                            << 1 << QStringList{"x:4", "b:1", "b:2", "a:3"} << -1;
    QTest::newRow("real numbers") << QStringList{"a:100.5", "b:6.0", "c:100.0"} << 1 << 1 << 1
                                  << QStringList{"b:6.0", "c:100.0", "a:100.5"} << -1;
    // These are 2 to the power of 33 and of 32. Cut to 32 bits both would be 0 and come before the
    // 1.
    QTest::newRow("64-bit numbers")
        << QStringList{"a:8589934592", "b:4294967296", "c:1"} << 1 << 1 << 1
        << QStringList{"c:1", "b:4294967296", "a:8589934592"} << -1;
    // The rows stay as they are and no key is read, yet the sort state still takes column 10, as
    // the checks at the end of resort show.
    QTest::newRow("column the list doesn't have")
        << QStringList{"c", "a", "b"} << 10 << 1 << 1 << QStringList{"c", "a", "b"} << 0;
    // Gap 2 first exchanges c and a, then compares "?" with b and stops there. The exchange
    // already made stays, which leaves a, ?, c, b after two comparisons.
    QTest::newRow("unreadable record ends the sort")
        << QStringList{"c", "?", "a", "b"} << 0 << 1 << 1 << QStringList{"a", "?", "c", "b"} << 2;
}

void tst_DisplayOrder::resort()
{
    QFETCH(QStringList, arrivals);
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(int, on);
    QFETCH(QStringList, expected);
    QFETCH(int, comparisons);

    Records records;
    DisplayOrder order = records.order();
    for (const QString &record : arrivals) {
        records.append(record);
        order.AddNewRow();
    }
    records.reads().clear();
    order.DoSorting(column, direction, on);
    QCOMPARE(records.shown(order), expected);
    // A comparison reads the keys of both its rows, even when the first can't be read, so the log
    // holds twice the number of comparisons.
    if (comparisons >= 0)
        QCOMPARE(records.reads().size(), comparisons * 2);
    QCOMPARE(order.sortOn(), on != 0);
    QCOMPARE(order.sortColumn(), column);
    QCOMPARE(order.sortDirection(), direction);
}

// A re-sort starts from the order as it stands, and sorting off gives arrival order back.
void tst_DisplayOrder::resortFromCurrentOrder()
{
    const QStringList arrivals{"b:1", "b:2", "a:3", "c:4", "b:5"};
    Records records(arrivals);
    DisplayOrder order = records.order();
    for (int i = 0; i < 5; ++i)
        order.AddNewRow();
    order.DoSorting(1, 0, 1);
    QCOMPARE(records.shown(order), (QStringList{"b:5", "c:4", "a:3", "b:2", "b:1"}));
    // From arrival order the b's would read 2, 1, 5.
    order.DoSorting(0, 1, 1);
    // The sort starts from b:5, c:4, a:3, b:2, b:1. Gap 2 exchanges b:5 with a:3 and c:4 with b:2,
    // giving a:3, b:2, b:5, c:4, b:1. Gap 1 then only has to exchange c:4 with b:1, so the b's
    // read 2, 5, 1.
    QCOMPARE(records.shown(order), (QStringList{"a:3", "b:2", "b:5", "b:1", "c:4"}));
    order.DoSorting(0, 1, 0);
    QCOMPARE(records.shown(order), arrivals);

    // An empty list only takes the state.
    Records empty;
    DisplayOrder nothing = empty.order();
    nothing.DoSorting(1, 1, 1);
    QCOMPARE(nothing.count(), 0);
    QVERIFY(nothing.sortOn());
    QCOMPARE(nothing.sortColumn(), 1);
    QVERIFY(empty.reads().isEmpty());
}

// From 3 rows on, the first gap is half of rows - 1, with halves rounded to even, and each further
// gap is half of the one before, rounded the same way. For 8 rows: 3.5 gives 4, then 2, then 1.
// For 7 rows: 3, then 1.5 gives 2, then 1. Two rows would give 0.5 and so 0, but still need the
// gap 1.
void tst_DisplayOrder::gapSequences_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("gaps");
    QTest::newRow("2") << 2 << QList<int>{1};
    QTest::newRow("3") << 3 << QList<int>{1};
    for (int rows : {4, 5, 6})
        QTest::addRow("%d", rows) << rows << QList<int>{2, 1};
    QTest::newRow("7") << 7 << QList<int>{3, 2, 1};
    for (int rows : {8, 9, 10})
        QTest::addRow("%d", rows) << rows << QList<int>{4, 2, 1};
    QTest::newRow("11") << 11 << QList<int>{5, 2, 1};
    for (int rows : {12, 13, 14})
        QTest::addRow("%d", rows) << rows << QList<int>{6, 3, 2, 1};
}

// With equal keys nothing moves, so each comparison reads two rows a gap apart.
void tst_DisplayOrder::gapSequences()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, gaps);

    Records records(QStringList(rows, QStringLiteral("same")));
    DisplayOrder order = records.order();
    for (int i = 0; i < rows; ++i)
        order.AddNewRow();
    records.reads().clear();
    order.DoSorting(0, 1, 1);

    QList<int> seen;
    int comparisons = 0;
    const QList<qint32> &reads = records.reads();
    for (qsizetype i = 0; i + 1 < reads.size(); i += 2) {
        // The rows are still in arrival order, so position equals row and the difference between
        // the two reads is the gap. Runs of the same gap are stored once in seen.
        const int gap = reads.at(i + 1) - reads.at(i);
        if (seen.isEmpty() || seen.last() != gap)
            seen.append(gap);
        ++comparisons;
    }
    QCOMPARE(seen, gaps);
    int expectedComparisons = 0;
    // A gap takes a single pass when nothing moves, with one comparison for each pair of rows that
    // far apart. Seven rows with gaps 3, 2, 1 make 4 + 5 + 6 = 15.
    for (int gap : gaps)
        expectedComparisons += rows - gap;
    QCOMPARE(comparisons, expectedComparisons);
}

void tst_DisplayOrder::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    // A half goes to the even neighbour, so 2.5 goes down to 2 while 3.5 goes up to 4. The last
    // case lies beyond the range of int and is held at its largest value.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("100.5") << 100.5 << 100;
    QTest::newRow("2.6") << 2.6 << 3;
    QTest::newRow("huge") << 1e12 << 2147483647;
}

void tst_DisplayOrder::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(DisplayOrder::roundHalfEven(value), expected);
}

void tst_DisplayOrder::sortValAndRebuild()
{
    Records records({"c", "a", "b"});
    DisplayOrder order = records.order();
    // 0 stands for no row: here for an empty order, further down for row 3 of three and for row
    // -1.
    QCOMPARE(order.SortVal(0), 0);
    for (int i = 0; i < 3; ++i)
        order.AddNewRow();
    order.DoSorting(0, 1, 1);
    // Sorted, the rows are a, b, c, which arrived at positions 1, 2 and 0. SortVal gives the
    // position plus one, so row 0 gives 2; rowOf goes the other way with the plain position, so
    // position 0 (c) is at row 2.
    QCOMPARE(order.SortVal(0), 2);
    QCOMPARE(order.SortVal(2), 1);
    QCOMPARE(order.SortVal(3), 0);
    QCOMPARE(order.SortVal(-1), 0);
    QCOMPARE(order.rowOf(0), 2);

    // A removal leaves arrival order and the sort state; the owner re-sorts when it may.
    order.rebuild(2);
    QCOMPARE(order.count(), 2);
    QCOMPARE(order.SortVal(0), 1);
    QCOMPARE(order.SortVal(1), 2);
    QVERIFY(order.sortOn());
    order.rebuild(0);
    QCOMPARE(order.count(), 0);
    QCOMPARE(order.SortVal(0), 0);
}

// The search compares what placementKeyOf gives, for the rows as for the new record, and takes
// the new record's real number at the nearest whole number, halves to even.
void tst_DisplayOrder::placementKeyAndRounding()
{
    // Both callbacks read these lists by reference, so a value appended later is there for the
    // next AddNewRow.
    QList<double> values{2.0, 2.25, 3.0};
    QList<qint64> placementSizes{100, 200, 300};
    DisplayOrder order(
        2,
        [&](int column, qint32 position) -> std::optional<SortKey> {
            if (column == 0)
                return SortKey(values.value(position));
            return SortKey(qint64(0));
        },
        [&](int column, qint32 position) -> std::optional<SortKey> {
            if (column == 0)
                return SortKey(values.value(position));
            return SortKey(placementSizes.value(position));
        });
    for (int i = 0; i < 3; ++i)
        order.AddNewRow();
    order.DoSorting(0, 1, 1);

    values.append(2.5); // 2: after 2.0, before 2.25
    // Only the new record's value is rounded, not those of the rows. As 2 it lies below the 2.25
    // in row 1 and ties with the 2.0 in row 0, so it goes to row 1. Unrounded, 2.5 would have come
    // after 2.25.
    QCOMPARE(order.AddNewRow(), 1);
    values.append(3.5); // 4: the last row
    QCOMPARE(order.AddNewRow(), 4);

    order.DoSorting(1, 1, 1); // every re-sort key is 0: nothing moves
    // Positions 3 and 4 get their sizes only now, because placing by column 0 didn't need them;
    // the 120 belongs to the new record at position 5. It is below 200 in row 2, above 100 in row
    // 0 and below 150 in row 1, so it goes to row 1. By the re-sort key, 0 for every row, it would
    // tie and go last.
    placementSizes += {150, 150, 120};
    // Rows by placement key: 100, 150, 200, 300, 150; the probe meets 200, 100, 150.
    QCOMPARE(order.AddNewRow(), 1);
}

// Runs the tests with a QCoreApplication, as nothing here needs a window. The moc file is included
// at the end because the Q_OBJECT class is defined in this source file and has to be known before
// it.
QTEST_GUILESS_MAIN(tst_DisplayOrder)
#include "tst_displayorder.moc"
