/*
 * Checks where uploads land in a sorted list by two paths: placed singly as they arrive, and
 * sorted all at once. A harness keeps the records in arrival order beside a DisplayOrder built on
 * that list, and turns display rows back into names for comparison. The table tests add rows with
 * sorting off, order them with DoSorting, then check either that result or where one more add
 * goes. List and order must change together: a record is appended before AddNewRow and taken out
 * before rebuild. The two paths can use different keys, so a placed row may move at the next sort.
 */
#include "cupload.h"
#include "uploadorder.h"

#include <QtTest>

#include <memory>

namespace {

// What a test upload differs in; the rest stays as a new record has it.
struct Fields
{
    // Member order matters to the tables below, which fill this struct by position: {"c", 13, 0,
    // 1, 1, 5} has to pass through state, percent, position and total to set speed 5.
    QString name;
    qint32 state = cUpload::Complete;
    float percent = 0;
    qint64 position = 1;
    qint64 total = 100;
    float speed = 0;
    QString ip = QStringLiteral("127.0.0.1");
};

// The uploads collection and its display order, as the manager keeps them.
class Uploads
{
public:
    // Appends a record and places it; its row.
    int add(const Fields &fields)
    {
        // The upload becomes a child of m_parent and is freed with the harness. A test that takes
        // a record out deletes it itself.
        auto *upload = new cUpload(&m_parent);
        upload->UpdateUploadState(fields.state);
        upload->upFilename = fields.name;
        upload->upPercentDone = fields.percent;
        upload->upCurrentPosition = fields.position;
        upload->upTotalSize = fields.total;
        upload->AveSpeed = fields.speed;
        upload->upIP = fields.ip;
        // AddNewRow takes no argument and places the newest record, so the record must be in the
        // list, with its fields set, before the call.
        records.append(upload);
        return order.AddNewRow();
    }
    // The records' names in display order.
    QStringList shown() const
    {
        QStringList names;
        // SortVal gives a 1-based record number, hence the minus one. Past the last row it gives
        // 0, which would index -1, so the loop stops at count().
        for (int r = 0; r < order.count(); ++r)
            names.append(records.at(order.SortVal(r) - 1)->upFilename);
        return names;
    }

    // Must stay above order, whose initialiser reads it: members are initialised in the order of
    // declaration.
    QList<cUpload *> records;
    DisplayOrder order = UploadOrder::make(records);

private:
    QObject m_parent;
};

} // namespace

// The uploads list's keys in the display order: where an arrival goes by the binary search,
// and what a column click's re-sort gives, by column and direction.
class tst_UploadOrder : public QObject
{
    Q_OBJECT

private slots:
    void arrivalsWithoutSorting();
    void placement_data();
    void placement();
    void resort_data();
    void resort();
    void sizePlacedByTotalSortedByPosition();
    void columnOutsideTheList();
    void sortingOffGivesArrivalOrder();
};

void tst_UploadOrder::arrivalsWithoutSorting()
{
    Uploads uploads;
    QCOMPARE(uploads.order.SortVal(0), 0);
    for (const char *name : {"c", "a", "b"})
        uploads.add({name});
    QCOMPARE(uploads.shown(), QStringList({"c", "a", "b"}));
    QCOMPARE(uploads.order.SortVal(2), 3);
    QCOMPARE(uploads.order.SortVal(3), 0);
    // Sorting on with an empty list: the first arrival goes to row 0.
    Uploads sorted;
    // The arguments are column, direction and sorting on or off. Direction 1 is ascending.
    sorted.order.DoSorting(0, 1, 1);
    QCOMPARE(sorted.add({"x"}), 0);
}

void tst_UploadOrder::placement_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<Fields>>("rows");
    QTest::addColumn<Fields>("arrival");
    QTest::addColumn<int>("row");

    QTest::newRow("name ascending") << 0 << 1 << QList<Fields>{{"a"}, {"c"}} << Fields{"b"} << 1;
    QTest::newRow("name ascending, after an equal name")
        << 0 << 1 << QList<Fields>{{"a"}, {"b"}, {"c"}} << Fields{"b"} << 2;
    QTest::newRow("name descending") << 0 << 0 << QList<Fields>{{"c"}, {"a"}} << Fields{"b"} << 1;
    // Names compare by character code, so Z comes before a and the arrival b goes last. Ignoring
    // case would give a, b, Z and row 1.
    QTest::newRow("capitals first") << 0 << 1 << QList<Fields>{{"Z"}, {"a"}} << Fields{"b"} << 2;
    // A direction other than 1, here 7, sorts descending: d goes ahead of c.
    QTest::newRow("name descending, other direction value")
        << 0 << 7 << QList<Fields>{{"c"}, {"a"}} << Fields{"d"} << 0;
    QTest::newRow("IP as text") << 8 << 1
                                << QList<Fields>{{"x", 13, 0, 1, 1, 0, "10.0.0.10"},
                                                 {"y", 13, 0, 1, 1, 0, "192.168.0.1"}}
                                << Fields{"z", 13, 0, 1, 1, 0, "10.0.0.9"} << 1;
    // Speed 0 arrivals go after every equal row ascending, and last descending too.
    QTest::newRow("speed ascending ties")
        << 3 << 1 << QList<Fields>{{"a"}, {"b"}, {"c", 13, 0, 1, 1, 5}} << Fields{"n"} << 2;
    QTest::newRow("speed descending ties")
        << 3 << 0 << QList<Fields>{{"c", 13, 0, 1, 1, 5}, {"a"}, {"b"}} << Fields{"n"} << 3;
    // A speed is rounded half to even: 2.5 is 2, before a row of 2.2.
    QTest::newRow("speed rounded half to even")
        << 3 << 1 << QList<Fields>{{"a", 13, 0, 1, 1, 2.2f}} << Fields{"n", 13, 0, 1, 1, 2.5f} << 0;
    // 3.5 becomes 4 and goes after 3.2; cut to 3 it would land in row 0. Rounding applies to the
    // arrival's key, while the row it meets keeps its fraction.
    QTest::newRow("speed rounded up")
        << 3 << 1 << QList<Fields>{{"a", 13, 0, 1, 1, 3.2f}} << Fields{"n", 13, 0, 1, 1, 3.5f} << 1;
    // Status: 10 and the percentage while sending, the light code otherwise; 54.5 is 54.
    QTest::newRow("status: ended before sending")
        << 1 << 1 << QList<Fields>{{"s", cUpload::Sending}} << Fields{"done"} << 0;
    // The arrival's 10 + 44.5 rounds to 54, below the 54.2 of the row already there, so it goes
    // first.
    QTest::newRow("status rounded half to even")
        << 1 << 1 << QList<Fields>{{"s", cUpload::Sending, 44.2f}}
        << Fields{"n", cUpload::Sending, 44.5f} << 0;
}

void tst_UploadOrder::placement()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(QList<Fields>, rows);
    QFETCH(Fields, arrival);
    QFETCH(int, row);
    Uploads uploads;
    for (const Fields &fields : rows)
        uploads.add(fields);
    // The rows went in unsorted. Sorting them first gives the binary search the ordered list it
    // depends on.
    uploads.order.DoSorting(column, direction, 1);
    const QStringList before = uploads.shown();
    // The returned row is checked as well as the names, since with equal names the list looks the
    // same whichever side the arrival went.
    QCOMPARE(uploads.add(arrival), row);
    QStringList expected = before;
    expected.insert(row, arrival.name);
    QCOMPARE(uploads.shown(), expected);
}

void tst_UploadOrder::resort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<Fields>>("rows");
    QTest::addColumn<QStringList>("shown");

    const QList<Fields> names{{"b"}, {"Z"}, {"a"}, {""}};
    QTest::newRow("name ascending") << 0 << 1 << names << QStringList({"", "Z", "a", "b"});
    QTest::newRow("name descending") << 0 << 0 << names << QStringList({"b", "a", "Z", ""});
    QTest::newRow("IP ascending") << 8 << 1
                                  << QList<Fields>{{"c", 13, 0, 1, 1, 0, "192.168.0.1"},
                                                   {"b", 13, 0, 1, 1, 0, "10.0.0.9"},
                                                   {"a", 13, 0, 1, 1, 0, "10.0.0.10"}}
                                  << QStringList({"a", "b", "c"});
    QTest::newRow("status ascending") << 1 << 1
                                      << QList<Fields>{{"45.5", cUpload::Sending, 45.5f},
                                                       {"45", cUpload::Sending, 45},
                                                       {"0", cUpload::Sending, 0},
                                                       {"complete"}}
                                      << QStringList({"complete", "0", "45", "45.5"});
    QTest::newRow("one row") << 0 << 1 << QList<Fields>{{"a"}} << QStringList({"a"});
}

void tst_UploadOrder::resort()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(QList<Fields>, rows);
    QFETCH(QStringList, shown);
    Uploads uploads;
    for (const Fields &fields : rows)
        uploads.add(fields);
    uploads.order.DoSorting(column, direction, 1);
    QCOMPARE(uploads.shown(), shown);
}

void tst_UploadOrder::sizePlacedByTotalSortedByPosition()
{
    Uploads uploads;
    uploads.add({"half of 1000", cUpload::Sending, 50, 500, 1000});
    uploads.add({"all of 10", cUpload::Complete, 100, 10, 10});
    // Column 2 re-sorts by position, 10 before 500, although the totals 10 and 1000 would give the
    // same order here.
    uploads.order.DoSorting(2, 1, 1);
    QCOMPARE(uploads.shown(), QStringList({"all of 10", "half of 1000"}));
    // The largest total goes last, though it has sent the least.
    QCOMPARE(uploads.add({"start of 5000", cUpload::Sending, 0, 1, 5000}), 2);
    // Sorting again moves the newcomer from last to first, since its position 1 is below 10 and
    // 500.
    uploads.order.DoSorting(2, 1, 1);
    QCOMPARE(uploads.shown(), QStringList({"start of 5000", "all of 10", "half of 1000"}));
}

void tst_UploadOrder::columnOutsideTheList()
{
    Uploads uploads;
    for (const char *name : {"b", "a"})
        uploads.add({name});
    uploads.order.DoSorting(9, 1, 1);
    QCOMPARE(uploads.shown(), QStringList({"b", "a"}));
    // With no key for column 9 the sort leaves arrival order alone, but a later arrival still goes
    // to row 0, not to the end.
    QCOMPARE(uploads.add({"c"}), 0);
    QCOMPARE(uploads.shown(), QStringList({"c", "b", "a"}));
}

void tst_UploadOrder::sortingOffGivesArrivalOrder()
{
    Uploads uploads;
    for (const char *name : {"b", "c", "a"})
        uploads.add({name});
    uploads.order.DoSorting(0, 1, 1);
    QCOMPARE(uploads.shown(), QStringList({"a", "b", "c"}));
    uploads.order.DoSorting(0, 1, 0);
    QCOMPARE(uploads.shown(), QStringList({"b", "c", "a"}));
    QVERIFY(!uploads.order.sortOn());
    // A removal rebuilds in arrival order and sorts again while sorting is on.
    uploads.order.DoSorting(0, 0, 1);
    // Takes out c, the second record. The list must be shortened before rebuild, which is given
    // the new count of 2.
    delete uploads.records.takeAt(1);
    uploads.order.rebuild(2);
    QCOMPARE(uploads.shown(), QStringList({"b", "a"}));
    uploads.order.DoSorting(0, 0, 1);
    QCOMPARE(uploads.shown(), QStringList({"b", "a"}));
    uploads.add({"c"});
    QCOMPARE(uploads.shown(), QStringList({"c", "b", "a"}));
}

QTEST_GUILESS_MAIN(tst_UploadOrder)
#include "tst_uploadorder.moc"
