#include "ctimer.h"
#include "timescale.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestCTimer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TimeScale::setFactor(1.0); }

    void startsOnlyWithEnabledAndInterval()
    {
        cTimer timer;
        QCOMPARE(timer.Enabled(), false);
        QCOMPARE(timer.Interval(), 0);

        QVERIFY(timer.setEnabled(true));
        QCOMPARE(timer.TimerID(), 0); // interval 0: nothing runs

        QVERIFY(timer.setInterval(5));
        const int id = timer.TimerID();
        QVERIFY(id != 0);

        QVERIFY(timer.setEnabled(true)); // same value: same system timer
        QCOMPARE(timer.TimerID(), id);
        QVERIFY(timer.setInterval(5)); // same period: not restarted
        QCOMPARE(timer.TimerID(), id);

        QSignalSpy ticks(&timer, &cTimer::Tick);
        QVERIFY(ticks.wait(2000));

        QVERIFY(timer.setInterval(0)); // stops, Enabled stays on
        QCOMPARE(timer.TimerID(), 0);
        QCOMPARE(timer.Enabled(), true);

        QVERIFY(timer.setInterval(7)); // starts again, since Enabled is on
        QVERIFY(timer.TimerID() != 0);
        QVERIFY(timer.setEnabled(false));
        QCOMPARE(timer.TimerID(), 0);
        QCOMPARE(timer.Interval(), 7);
    }

    void newIntervalRestartsThePeriod()
    {
        cTimer timer;
        timer.setInterval(60000);
        timer.setEnabled(true);
        QSignalSpy ticks(&timer, &cTimer::Tick);
        QVERIFY(timer.setInterval(5)); // a minute's period would not tick within the wait
        QVERIFY(ticks.wait(2000));
    }

    void noTimerForANegativePeriod()
    {
        cTimer timer;
        timer.setInterval(-5);
        QTest::ignoreMessage(QtWarningMsg, "No timers available (0x80047925)");
        QCOMPARE(timer.setEnabled(true), false);
        QCOMPARE(timer.Enabled(), true); // the new value is kept
        QCOMPARE(timer.TimerID(), 0);
    }

    // A handler that lets events run for longer than the period gets no nested ticks of
    // its own timer, while another timer keeps ticking; afterwards ticks resume.
    void busyTickIsDropped()
    {
        cTimer slow;
        cTimer other;
        int depth = 0;
        int maxDepth = 0;
        int slowTicks = 0;
        int otherTicksInside = 0;
        bool inside = false;
        connect(&other, &cTimer::Tick, this, [&] {
            if (inside)
                ++otherTicksInside;
        });
        connect(&slow, &cTimer::Tick, this, [&] {
            ++slowTicks;
            maxDepth = qMax(maxDepth, ++depth);
            if (slowTicks == 1) {
                inside = true;
                QEventLoop loop;
                QTimer::singleShot(100, &loop, &QEventLoop::quit); // 20 periods
                loop.exec();
                inside = false;
            }
            --depth;
        });
        other.setInterval(5);
        other.setEnabled(true);
        slow.setInterval(5);
        slow.setEnabled(true);

        QTRY_VERIFY_WITH_TIMEOUT(slowTicks >= 3, 5000);
        QCOMPARE(maxDepth, 1);
        QVERIFY(otherTicksInside > 0);
    }

    void failingHandlerStopsOnlyItsTimer()
    {
        cTimer failing;
        cTimer healthy;
        int failingTicks = 0;
        connect(&failing, &cTimer::Tick, this, [&] {
            ++failingTicks;
            throw std::runtime_error("handler failed");
        });
        QSignalSpy healthyTicks(&healthy, &cTimer::Tick);
        failing.setInterval(5);
        failing.setEnabled(true);
        healthy.setInterval(5);
        healthy.setEnabled(true);

        QTRY_COMPARE_WITH_TIMEOUT(failingTicks, 1, 2000);
        QCOMPARE(failing.TimerID(), 0);
        QCOMPARE(failing.Enabled(), true);
        QCOMPARE(failing.Interval(), 5);

        // The other timer goes on while the failed one stays silent.
        healthyTicks.clear();
        QTRY_VERIFY_WITH_TIMEOUT(healthyTicks.count() >= 5, 2000);
        QCOMPARE(failingTicks, 1);

        // Setting Enabled again changes nothing; off and on starts it again.
        failing.setEnabled(true);
        QCOMPARE(failing.TimerID(), 0);
        failing.setEnabled(false);
        failing.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(failingTicks, 2, 2000);
    }

    void ownerMayDropTheTimerInsideItsTick()
    {
        auto *timer = new cTimer;
        QPointer<cTimer> watch(timer);
        connect(timer, &cTimer::Tick, this, [timer] { delete timer; });
        timer->setInterval(5);
        timer->setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 2000);
    }

    void timeScaleShortensThePeriod()
    {
        TimeScale::setFactor(0.001);
        cTimer timer;
        timer.setInterval(60000); // a minute, run at 60 ms
        QCOMPARE(timer.Interval(), 60000);
        timer.setEnabled(true);
        QSignalSpy ticks(&timer, &cTimer::Tick);
        // A tick well within the unscaled minute, with room for a sanitizer build on a loaded
        // machine.
        QVERIFY(ticks.wait(20000));
    }
};

QTEST_MAIN(TestCTimer)
#include "tst_ctimer.moc"
