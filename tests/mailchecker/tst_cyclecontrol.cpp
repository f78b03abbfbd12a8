/*
 * Drives one mail checker per test, taken from a fresh fixture, mostly by calling its tick,
 * notification and click methods directly instead of waiting for timers. No mailbox is given a
 * server, so a check cycle ends inside the call that starts it and a spy on cycleEnded can be read
 * straight afterwards. The time scale is shared by the whole process, so the one test that changes
 * it sets it back at its end.
 */
#include "mailcheckerfixture.h"
#include "timescale.h"

class TestCycleControl : public QObject
{
    Q_OBJECT

private slots:
    // The leftover text and state in mailbox 4 show that a cycle also resets a mailbox it does not
    // poll. CurrentMailbox is back at 0 once the cycle has ended.
    void emptyCycleEndsAtOnce()
    {
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.Mailboxes[4].StatusText = QStringLiteral("old");
        checker.Mailboxes[4].State = MailboxState::QuitSent;
        QSignalSpy ended(&checker, &cMailChecker::cycleEnded);
        checker.StartCheckCycle();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(checker.CurrentMailbox, qint16(0));
        QCOMPARE(checker.Mailboxes[4].StatusText, QString());
        QCOMPARE(checker.Mailboxes[4].State, qint16(MailboxState::Idle));
    }

    void minuteTimerStartsCycles_data()
    {
        QTest::addColumn<qint16>("interval");
        QTest::addColumn<QList<int>>("cycles");
        // The period is Interval + 1 ticks: 5 gives minutes 6, 12 and 18, and 0 gives every
        // minute.
        QTest::newRow("5") << qint16(5) << QList<int>{6, 12, 18};
        QTest::newRow("0") << qint16(0) << QList<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                      10, 11, 12, 13, 14, 15, 16, 17, 18};
    }
    void minuteTimerStartsCycles()
    {
        QFETCH(qint16, interval);
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.General.Interval = interval;
        QSignalSpy ended(&checker, &cMailChecker::cycleEnded);
        QList<int> cycles;
        // Eighteen ticks cover three periods of six. The extra cycle at minute 3 falls inside the
        // first; had it restarted the count, the first timed cycle would come at 9 instead of 6.
        for (int minute = 1; minute <= 18; ++minute) {
            checker.TimerTick();
            if (ended.count() > 0)
                cycles.append(minute);
            ended.clear();
            // A cycle from the menu does not reset the count.
            if (minute == 3)
                checker.StartCheckCycle();
            // Drops the signal of the cycle started by hand, which would otherwise be recorded as
            // minute 4.
            ended.clear();
        }
        QTEST(cycles, "cycles");
    }

    void timersRunThroughTheTimeScale()
    {
        TimeScale::setFactor(0.001); // a minute is 60 ms
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.General.Interval = 0;
        QSignalSpy ended(&checker, &cMailChecker::cycleEnded);
        checker.StartTimers();
        // The macro runs the event loop while it waits, which the timers need to fire. With
        // Interval 0 three cycles take about 180 ms, so the 30 s limit leaves ample room for a
        // busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 3, 30000);
        QVERIFY(checker.Tray().slot(0).shown); // the tray timer ran as well
        TimeScale::setFactor(1);
    }

    void notification_data()
    {
        QTest::addColumn<QList<int>>("counts"); // per cycle, of mailboxes 0 and 1
        QTest::addColumn<int>("notifyType");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<QList<int>>("ways"); // fired per cycle
        // Counts come in pairs, so this row is three cycles of (2, 0): the first is told, the next
        // two are silent because nothing changed.
        QTest::newRow("new once") << QList<int>{2, 0, 2, 0, 2, 0} << 1 << false
                                  << QList<int>{1, 0, 0};
        // A fall from 3 to 2 is told as well: any change to a count above 0 matters, not just a
        // rise.
        QTest::newRow("count falls") << QList<int>{3, 0, 2, 0} << 1 << false << QList<int>{1, 1};
        QTest::newRow("one of two changed")
            << QList<int>{1, 1, 1, 2} << 3 << false << QList<int>{3, 3};
        QTest::newRow("replay") << QList<int>{1, 0, 1, 0, 0, 0} << 1 << true << QList<int>{1, 1, 0};
        QTest::newRow("none chosen") << QList<int>{1, 0, 1, 0} << 0 << false << QList<int>{0, 0};
        QTest::newRow("window and program") << QList<int>{1, 0} << 6 << false << QList<int>{6};
    }
    void notification()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, notifyType);
        QFETCH(bool, replay);
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.General.NotifyType = qint16(notifyType);
        checker.General.ReplaySound = replay;
        QList<int> ways;
        for (qsizetype c = 0; c < counts.size(); c += 2) {
            checker.Mailboxes[0].NewCount = qint16(counts[c]);
            checker.Mailboxes[1].NewCount = qint16(counts[c + 1]);
            // The result is NotifyType when a notification is due, else 0. It depends on the
            // counts of the cycle before, so the calls of a row must run in order on one checker.
            ways.append(checker.NotifyNewMail());
        }
        QTEST(ways, "ways");
    }

    // Acknowledging must also forget the count last told; otherwise the second 1 would look
    // unchanged and stay silent, as in the "new once" row.
    void acknowledgedThenSameCountIsToldAgain()
    {
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.Mailboxes[0].NewCount = 1;
        QCOMPARE(checker.NotifyNewMail(), 1);
        checker.Mailboxes[0].NewestUID = QStringLiteral("u1");
        checker.SysTrayClick(5); // one icon for all (TrayType 0)
        checker.General.TrayType = 0;
        checker.SysTrayClick(5);
        QCOMPARE(checker.Mailboxes[0].NewCount, qint16(0));
        checker.Mailboxes[0].NewCount = 1;
        QCOMPARE(checker.NotifyNewMail(), 1);
    }

    void clicksByTrayType()
    {
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        for (int i = 0; i < 3; ++i)
            checker.Mailboxes[i].NewestUID = QStringLiteral("uid%1").arg(i);
        checker.Mailboxes[1].NewCount = 2;

        checker.General.TrayType = 2;
        checker.SysTrayClick(1);
        QCOMPARE(checker.Mailboxes[1].NewCount, qint16(2));

        // One icon per mailbox: the clicked one, even without new mail.
        checker.General.TrayType = 1;
        checker.SysTrayClick(2);
        QCOMPARE(checker.Mailboxes[2].UIDL, QStringLiteral("uid2"));
        QCOMPARE(checker.Mailboxes[1].NewCount, qint16(2));
        // The file is read back from disk: acknowledging stores the newest UID for the clicked
        // mailbox at once, and a mailbox that was not clicked gets no UIDL entry.
        QCOMPARE(
            IniFile(fixture.iniPath()).value(QStringLiteral("MailBox2"), QStringLiteral("UIDL")),
            std::optional<QString>(QStringLiteral("uid2")));
        QCOMPARE(
            IniFile(fixture.iniPath()).value(QStringLiteral("MailBox0"), QStringLiteral("UIDL")),
            std::nullopt);

        // One icon for all: only the mailboxes with new mail.
        checker.General.TrayType = 0;
        // The clicked index 0 has no new mail, so mailbox 1 is acknowledged in its place: with one
        // icon the index does not select the mailbox.
        checker.SysTrayClick(0);
        QCOMPARE(checker.Mailboxes[1].UIDL, QStringLiteral("uid1"));
        QCOMPARE(checker.Mailboxes[0].UIDL, QString());
    }

    void doubleClicks_data()
    {
        QTest::addColumn<qint16>("doubleClick");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<int>("cycles");
        QTest::newRow("mail program")
            << qint16(0) << int(cMailChecker::DoubleClickAction::RunMailProgram) << true << 0;
        QTest::newRow("status") << qint16(1) << int(cMailChecker::DoubleClickAction::ShowStatus)
                                << false << 0;
        // The checker starts this cycle itself, so no action is left for the caller.
        QTest::newRow("check mail")
            << qint16(2) << int(cMailChecker::DoubleClickAction::None) << true << 1;
        QTest::newRow("other") << qint16(7) << int(cMailChecker::DoubleClickAction::None) << true
                               << 0;
    }
    void doubleClicks()
    {
        QFETCH(qint16, doubleClick);
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.General.DoubleClick = doubleClick;
        checker.Mailboxes[3].NewCount = 1;
        checker.Mailboxes[3].NewestUID = QStringLiteral("n3");
        QSignalSpy ended(&checker, &cMailChecker::cycleEnded);
        QTEST(int(checker.SysTrayDblClick(3)), "action");
        QTEST(checker.Mailboxes[3].NewCount == 0, "acknowledged");
        QTEST(int(ended.count()), "cycles");
    }
};

QTEST_GUILESS_MAIN(TestCycleControl)
#include "tst_cyclecontrol.moc"
