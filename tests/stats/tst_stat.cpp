/*
 * Checks the traffic counters and the upload gate behind them. The counter tests call the event
 * methods on the one shared cStat and compare the per-kind fields with the totals those calls
 * feed. The gate tests drive an UploadBudget from a clock they move by hand, so they can check
 * waits to the millisecond without sleeping. Both meet in cStat, where booking upload bytes also
 * draws on its own budget. Since the cStat instance outlives each test, it is reset before every
 * one.
 */
#include "cstat.h"
#include "uploadbudget.h"

#include <QtTest>

#include <functional>
#include <limits>

class tst_Stat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void perKindCountersFeedTheirAggregates();
    void arrivalsCountAsMessagesIn();
    void broadcastsCountInBulk();
    void broadcastOfNothingChangesNothing();
    void downloadBytesMoveOutOfReceived();
    void countersPassThirtyTwoBits();
    void gateHoldsTheLimit_data();
    void gateHoldsTheLimit();
    void gateBurstsAtMostItsWindow_data();
    void gateBurstsAtMostItsWindow();
    void closedGateSavesNothing();
    void pagesDrawOnTheBudget();
    void ratesOverTheTick();
    void resetStartsOver();
};

void tst_Stat::init()
{
    // Qt Test runs this before each test function and each data row, so the tests can compare with
    // absolute counts.
    cStat::reset();
}

void tst_Stat::perKindCountersFeedTheirAggregates()
{
    // Pointers to members let one loop run all the cases: call is invoked on the object, and kind
    // and aggregate name the two fields it must raise.
    struct Case
    {
        const char *name;
        std::function<void(cStat &)> call;
        qint64 cStat::*kind;
        qint64 cStat::*aggregate;
    };
    const Case cases[] = {
        {"DeadPing", &cStat::DeadPing, &cStat::PingDead, &cStat::DeadMessages},
        {"DeadPong", &cStat::DeadPong, &cStat::PongDead, &cStat::DeadMessages},
        {"DeadPush", &cStat::DeadPush, &cStat::PushDead, &cStat::DeadMessages},
        {"DeadSearch", &cStat::DeadSearch, &cStat::SearchDead, &cStat::DeadMessages},
        {"DeadSearchHit", &cStat::DeadSearchHit, &cStat::SearchHitsDead, &cStat::DeadMessages},
        {"RepeatPing", &cStat::RepeatPing, &cStat::PingRepeat, &cStat::RepeatMessages},
        {"RepeatSearch", &cStat::RepeatSearch, &cStat::SearchRepeat, &cStat::RepeatMessages},
        {"ExpiredPing", &cStat::ExpiredPing, &cStat::PingExpired, &cStat::ExpiredMessages},
        {"ExpiredPong", &cStat::ExpiredPong, &cStat::PongExpired, &cStat::ExpiredMessages},
        {"ExpiredPush", &cStat::ExpiredPush, &cStat::PushExpired, &cStat::ExpiredMessages},
        {"ExpiredSearch", &cStat::ExpiredSearch, &cStat::SearchExpired, &cStat::ExpiredMessages},
        {"ExpiredSearchHit", &cStat::ExpiredSearchHit, &cStat::SearchHitsExpired,
         &cStat::ExpiredMessages},
        {"PongNoRoute", &cStat::PongNoRoute, &cStat::PongInRoutingError, &cStat::RoutingErrors},
        {"PushNoRoute", &cStat::PushNoRoute, &cStat::PushInRoutingError, &cStat::RoutingErrors},
        {"SearchHitNoRoute", &cStat::SearchHitNoRoute, &cStat::SearchHitsInRoutingError,
         &cStat::RoutingErrors},
    };
    for (const Case &c : cases) {
        cStat::reset();
        cStat &stat = cStat::instance();
        // Two calls, because a single one could not tell adding one from setting the field to one.
        c.call(stat);
        c.call(stat);
        QVERIFY2(stat.*(c.kind) == 2 && stat.*(c.aggregate) == 2, c.name);
        // Drops are not messages of their own.
        QVERIFY2(stat.Messages == 0 && stat.bytesSent == 0.0, c.name);
    }

    // Invalid pongs have no aggregate; forwards and own answers count only in their kind.
    cStat &stat = cStat::instance();
    // The reference is taken before this reset and used after it, so the test relies on reset
    // keeping the instance at the same address.
    cStat::reset();
    stat.InvalidPong();
    stat.ForwardedPong();
    stat.SentMyPongBack();
    stat.ForwardedSearchHit(100);
    stat.SentMySearchHit(60);
    QCOMPARE(stat.PongBadIPPort, 1);
    QCOMPARE(stat.PongOutOthers, 1);
    QCOMPARE(stat.PongOutMe, 1);
    // 100 forwarded and 60 of our own make 160. These calls book hit bytes only; bytesSent stays
    // at zero because SentMessage and SentBytes are what raise it.
    QCOMPARE(stat.BytesSentHits, 160);
    QCOMPARE(stat.Messages, 0);
    QCOMPARE(stat.MessagesOut, 0);
    QCOMPARE(stat.bytesSent, 0.0);
    QCOMPARE(stat.DeadMessages + stat.RoutingErrors + stat.ExpiredMessages, 0);
}

void tst_Stat::arrivalsCountAsMessagesIn()
{
    cStat &stat = cStat::instance();
    stat.NewPingIn();
    stat.NewPongIn();
    stat.NewPushIn();
    stat.NewSearchIn(40);
    stat.NewSearchHitIn(300);
    // A bad message still counts as an arrival, so MessagesIn is 6 although the five kinds add up
    // to 5.
    stat.NewBadMessage();
    stat.SentMessage(37);
    stat.NewMessageOut();
    // Adds bytes without a message: the 37 from SentMessage and these 5 give 42, while MessagesOut
    // stays at 2.
    stat.SentBytes(5);

    QCOMPARE(stat.PingIn + stat.PongIn + stat.PushIn + stat.SearchIn + stat.SearchHitsIn, 5);
    QCOMPARE(stat.BadMessages, 1);
    QCOMPARE(stat.MessagesIn, 6);
    QCOMPARE(stat.MessagesOut, 2);
    QCOMPARE(stat.Messages, stat.MessagesIn + stat.MessagesOut);
    QCOMPARE(stat.SearchInBytes, 40);
    QCOMPARE(stat.SearchHitsInBytes, 300);
    QCOMPARE(stat.bytesSent, 42.0);
}

void tst_Stat::broadcastsCountInBulk()
{
    cStat &stat = cStat::instance();
    // The arguments are the number of receivers and the size of one message, so 3 times 49 gives
    // 147 bytes.
    stat.BroadcastMyPush(3, 49);
    QCOMPARE(stat.PushOutMe, 3);
    QCOMPARE(stat.Messages, 3);
    QCOMPARE(stat.MessagesOut, 3);
    QCOMPARE(stat.bytesSent, 147.0);

    // Pings take no size argument and are booked at 23 bytes each, so four add 92.
    stat.PingsBroadCast(4);
    QCOMPARE(stat.PingOutOthers, 4);
    QCOMPARE(stat.bytesSent, 147.0 + 92.0);

    stat.SearchOthersBroadCast(2, 60);
    // 2 times 60 and 5 times 30 share one byte counter, 270 in all. The message total is then 3 +
    // 4 + 2 + 5 = 14.
    stat.SearchMineBroadCast(5, 30);
    QCOMPARE(stat.SearchOutOthers, 2);
    QCOMPARE(stat.SearchOutMine, 5);
    QCOMPARE(stat.BytesSentSearch, 270);
    QCOMPARE(stat.bytesSent, 147.0 + 92.0 + 270.0);
    QCOMPARE(stat.MessagesOut, 14);
    QCOMPARE(stat.Messages, 14);
}

void tst_Stat::broadcastOfNothingChangesNothing()
{
    cStat &stat = cStat::instance();
    stat.PingsBroadCast(0);
    stat.BroadcastMyPush(0, 49);
    stat.SearchOthersBroadCast(0, 60);
    stat.SearchMineBroadCast(0, 60);
    QCOMPARE(stat.Messages + stat.MessagesOut + stat.PingOutOthers + stat.PushOutMe +
                 stat.SearchOutOthers + stat.SearchOutMine + stat.BytesSentSearch,
             0);
    QCOMPARE(stat.bytesSent, 0.0);
}

void tst_Stat::downloadBytesMoveOutOfReceived()
{
    cStat &stat = cStat::instance();
    stat.GotBytes(1000);
    // Download bytes first arrive through GotBytes like all others, and this call moves them to
    // their own counter: 1000 - 800 leaves 200. Called without the matching GotBytes it would push
    // BytesReceived below zero.
    stat.GotDownloadBytes(800);
    QCOMPARE(stat.BytesReceived, 200.0);
    QCOMPARE(stat.BytesReceivedDownload, 800.0);

    stat.AddDownload();
    stat.AddDownload();
    // Losing a download and finishing one together lower the count by one, from 2 to 1, so a
    // caller must not expect each of them to take one off.
    stat.LoseADownload();
    stat.DownloadDone();
    QCOMPARE(stat.DownloadCount, 1);
    QCOMPARE(stat.DownloadsComplete, 1);
}

void tst_Stat::countersPassThirtyTwoBits()
{
    // Kept as a 64-bit value so that max32 + 1 in the checks below does not itself overflow.
    constexpr qint64 max32 = std::numeric_limits<qint32>::max();
    cStat &stat = cStat::instance();
    stat.Messages = max32;
    stat.MessagesIn = max32;
    stat.SearchInBytes = max32;
    stat.NewSearchIn(10);
    QCOMPARE(stat.Messages, max32 + 1);
    QCOMPARE(stat.SearchIn, 1);
    QCOMPARE(stat.SearchInBytes, max32 + 10);

    // 30000 times 100000 is 3,000,000,000, above the 32-bit maximum of 2,147,483,647. The product
    // has to be formed in 64 bits; widening it afterwards would be too late.
    stat.SearchOthersBroadCast(30000, 100000);
    QCOMPARE(stat.BytesSentSearch, Q_INT64_C(3000000000));
}

namespace {

// A clock the test moves by hand.
struct FakeClock
{
    qint64 ns = 0;
    UploadBudget::Clock clock()
    {
        // The function captures this object's address, so the clock must outlive the gate that
        // uses it and must not be moved. The tests therefore declare it before the gate.
        return [this] { return ns; };
    }
};

constexpr qint64 Second = 1'000'000'000;

} // namespace

void tst_Stat::gateHoldsTheLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("1") << qint64(1);
    QTest::newRow("20") << qint64(20);
    QTest::newRow("200") << qint64(200);
    QTest::newRow("20000") << qint64(20000);
}

void tst_Stat::gateHoldsTheLimit()
{
    QFETCH(qint64, limit);
    FakeClock fake;
    UploadBudget gate(fake.clock());
    // A sender that comes back exactly when the gate says the next unit is due.
    const qint64 duration = 20 * Second;
    qint64 sent = 0;
    while (fake.ns < duration) {
        while (gate.allows(limit)) {
            gate.draw(UploadBudget::Unit);
            sent += UploadBudget::Unit;
        }
        const qint64 wait = gate.msUntilUnit(limit);
        // A wait of zero while the gate refuses would stop the clock from advancing and leave this
        // loop running forever.
        QVERIFY(wait > 0);
        fake.ns += wait * 1'000'000;
    }
    // The limit is in thousands of bytes a second. The allowance uses the clock's final reading,
    // because the last wait may run past the 20 seconds.
    const double allowed = double(limit) * 1000.0 * double(fake.ns) / double(Second);
    QVERIFY2(sent <= allowed + UploadBudget::Unit, qPrintable(QString::number(sent)));
    // Waits are whole milliseconds, which costs a little throughput. At limit 20 a unit of 1024
    // bytes needs 51.2 ms but the wait is 52, so 385 units go out by 20.02 s: 394,240 of 400,400
    // bytes, about 98 percent.
    QVERIFY2(sent >= 0.95 * allowed, qPrintable(QString::number(sent)));
}

void tst_Stat::gateBurstsAtMostItsWindow_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("units");
    // 50 ms' worth, but never less than one unit.
    QTest::newRow("1") << qint64(1) << 1;
    QTest::newRow("20") << qint64(20) << 1;
    // 50 ms at 20,000 bytes a millisecond is 1,000,000 bytes, which holds 976 whole units of 1024.
    // At limit 20 it would be 1000 bytes, less than a unit, so the minimum of one applies.
    QTest::newRow("20000") << qint64(20000) << 976;
}

void tst_Stat::gateBurstsAtMostItsWindow()
{
    QFETCH(qint64, limit);
    QFETCH(int, units);
    FakeClock fake;
    UploadBudget gate(fake.clock());
    // Shows the gate its limit before the idle time starts, so the ten seconds count as time spent
    // open and test the cap on savings.
    gate.allows(limit);
    fake.ns += 10 * Second;
    int granted = 0;
    while (gate.allows(limit)) {
        gate.draw(UploadBudget::Unit);
        ++granted;
    }
    QCOMPARE(granted, units);
}

void tst_Stat::closedGateSavesNothing()
{
    FakeClock fake;
    UploadBudget gate(fake.clock());
    QVERIFY(!gate.allows(0));
    // -1 means that no unit will ever come due, as opposed to a number of milliseconds to wait.
    QCOMPARE(gate.msUntilUnit(0), qint64(-1));
    QVERIFY(!gate.allows(-5));
    fake.ns += 10 * Second;
    QVERIFY(!gate.allows(0));
    // Opened again: what stood still while closed is not paid out.
    QVERIFY(gate.allows(20));
    gate.draw(UploadBudget::Unit);
    QVERIFY(!gate.allows(20));
    // 1024 bytes at 20 a millisecond take 51.2 ms, rounded up so that a sender who waits this long
    // does not come back too early.
    QCOMPARE(gate.msUntilUnit(20), qint64(52));
}

void tst_Stat::pagesDrawOnTheBudget()
{
    FakeClock fake;
    UploadBudget gate(fake.clock());
    QVERIFY(gate.allows(20));
    // A draw may exceed what the gate holds. The rest becomes a debt that passing time must pay
    // off before the next unit is allowed.
    gate.draw(5000);
    QVERIFY(!gate.allows(20));
    // 5000 bytes below one unit at 20 bytes a millisecond.
    QCOMPARE(gate.msUntilUnit(20), qint64(250));
    // After 249 ms 4980 bytes are back, 20 short of the unit; the next millisecond brings exactly
    // those 20.
    fake.ns += 249'000'000;
    QVERIFY(!gate.allows(20));
    fake.ns += 1'000'000;
    QVERIFY(gate.allows(20));

    // The statistics object counts and gates the same bytes.
    cStat &stat = cStat::instance();
    QVERIFY(stat.CanIUploadNow(1));
    stat.SentUploadBytes(1024);
    QCOMPARE(stat.BytesSentUpload, 1024.0);
    // At limit 1 the unit just drawn takes 1024 ms to come back, so an immediate second request is
    // refused.
    QVERIFY(!stat.CanIUploadNow(1));
}

void tst_Stat::ratesOverTheTick()
{
    cStat &stat = cStat::instance();
    // The first call only sets the starting point; the bytes booked after it are measured against
    // the next tick.
    stat.UpdateRates(10000);
    stat.GotBytes(5000);
    stat.SentMessage(2000);
    stat.GotDownloadBytes(1000);
    stat.SentUploadBytes(3000);
    stat.UpdateRates(11000);
    // 5000 received less the 1000 moved to downloads is 4000 bytes in 1000 ms, shown as 4.0
    // because rates are in thousands of bytes a second. Uploads stay out of InstantOut in the same
    // way.
    QCOMPARE(stat.InstantIn, 4.0f);
    QCOMPARE(stat.InstantOut, 2.0f);
    QCOMPARE(stat.InstantInDownloads, 1.0f);
    QCOMPARE(stat.InstantOutUploads, 3.0f);

    // The same tick again: no time has passed, so no rate.
    stat.GotBytes(5000);
    stat.UpdateRates(11000);
    QCOMPARE(stat.InstantIn, 0.0f);

    // Across the wrap of the 32-bit tick count.
    stat.UpdateRates(0xFFFFFE0Cu);
    stat.GotBytes(1000);
    stat.UpdateRates(0x000001F4u);
    QCOMPARE(stat.InstantIn, 1.0f);
}

void tst_Stat::resetStartsOver()
{
    cStat::instance().NewPingIn();
    // Leaves the budget deep in debt: at limit 1 it would take about 100 seconds to allow another
    // unit. The last check therefore shows that reset renews the gate and not just the counters.
    cStat::instance().SentUploadBytes(99999);
    cStat::instance().UpdateRates(5);
    cStat::reset();
    QCOMPARE(cStat::instance().Messages, 0);
    QCOMPARE(cStat::instance().BytesSentUpload, 0.0);
    QVERIFY(cStat::instance().CanIUploadNow(1));
}

QTEST_GUILESS_MAIN(tst_Stat)
#include "tst_stat.moc"
