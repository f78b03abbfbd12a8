// The statistics screen's texts: counts, shares and per-second rates by messages or bytes, the
// view switch, and the frames that always show the same units.

#include "cstat.h"
#include "globals.h"
#include "statsscreen.h"

#include <QTest>

class tst_StatsScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void beforeData();
    void rates_data();
    void rates();
    void updatesUnderHalfASecondApart();
    void byteView_data();
    void byteView();
    void viewSwitchResetsTheRates();
    void overviewAndSearches();
    void networkSize_data();
    void networkSize();
    void uptime_data();
    void uptime();

private:
    // A cStat of the test's own, passed to the screen as an argument, so the shared instance plays
    // no part here.
    cStat m_stat;
    StatsScreen m_screen;
};

void tst_StatsScreen::init()
{
    // One test object serves all functions and data rows, so both members are replaced each time.
    // The globals are reset as well because byteView changes the size format.
    resetGlobals();
    m_stat = cStat();
    m_screen = StatsScreen();
}

void tst_StatsScreen::beforeData()
{
    // Every index in the range can be asked for, including the gaps in the numbering, which read
    // as empty text where a real label starts with two dashes.
    for (int index = 0; index < StatsScreen::Labels; ++index)
        QCOMPARE(m_screen.text(index), StatsScreen::exists(index) ? "--" : "");
    QVERIFY(!StatsScreen::exists(13) && !StatsScreen::exists(76) && !StatsScreen::exists(77));

    m_screen.UpdateStatsScreen(m_stat, {}, 5000);
    // Counts show "-" for zero; shares of a zero total and rates without a count stay.
    QCOMPARE(m_screen.text(0), "-");
    QCOMPARE(m_screen.text(15), "-");
    QCOMPARE(m_screen.text(31), "--");
    QCOMPARE(m_screen.text(56), "--");
    QCOMPARE(m_screen.text(37), "--");
    QCOMPARE(m_screen.text(60), "--");
    QCOMPARE(m_screen.text(55), "");
    // Speeds show from the first update.
    QCOMPARE(m_screen.text(70), "0.0 Bps");
}

void tst_StatsScreen::rates_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<QString>("rate");

    // The updates are two seconds apart, so a rate is half the difference: (30 - 10) / 2 gives
    // 10/s.
    QTest::newRow("ten a second") << qint64(10) << qint64(30) << "10/s";
    // The count shows as a dash when it is zero, yet it still serves as a starting point: (6 - 0)
    // / 2 gives 3/s.
    QTest::newRow("from zero, which is a number") << qint64(0) << qint64(6) << "3/s";
    QTest::newRow("zero") << qint64(30) << qint64(30) << "-";
    // A falling count is not clamped to zero: (20 - 30) / 2 shows as -5/s.
    QTest::newRow("negative") << qint64(30) << qint64(20) << "-5/s";
}

void tst_StatsScreen::rates()
{
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(QString, rate);

    m_stat.MessagesIn = m_stat.PingIn = first;
    m_screen.UpdateStatsScreen(m_stat, {}, 1000);
    // One update is not enough for a rate, so the label keeps its starting text until a second
    // count can be compared with the first.
    QCOMPARE(m_screen.text(37), "--");
    m_stat.MessagesIn = m_stat.PingIn = second;
    m_screen.UpdateStatsScreen(m_stat, {}, 3000);
    QCOMPARE(m_screen.text(37), rate);
    QCOMPARE(m_screen.text(38), rate);
    QCOMPARE(m_screen.text(0), second == 0 ? "-" : QString::number(second));
}

void tst_StatsScreen::updatesUnderHalfASecondApart()
{
    m_stat.MessagesIn = 10;
    m_screen.UpdateStatsScreen(m_stat, {}, 1000);
    m_stat.MessagesIn = 20;
    m_screen.UpdateStatsScreen(m_stat, {}, 2000);
    QCOMPARE(m_screen.text(37), "10/s");
    m_stat.MessagesIn = 40;
    // Only 400 ms after the last update, too short for a new rate: 20 more messages would read as
    // 50/s. The rate label keeps its text while the count itself moves on to 40.
    m_screen.UpdateStatsScreen(m_stat, {}, 2400);
    QCOMPARE(m_screen.text(37), "10/s");
    QCOMPARE(m_screen.text(0), "40");
}

void tst_StatsScreen::byteView_data()
{
    QTest::addColumn<int>("sizeDisplay");
    QTest::addColumn<QString>("pingBytes");
    QTest::addColumn<QString>("pingShare");
    QTest::addColumn<QString>("pingRate");
    QTest::addColumn<QString>("laterShare");

    // A ping counts as 23 bytes, so 1000 pings are 23,000 bytes, 23% of the 100,000 received. The
    // next 1000 come within ten seconds, which gives 2,300 bytes a second and a share of 46%.
    QTest::newRow("bytes") << 0 << "23,000"
                           << "23%"
                           << "2.3 KBps"
                           << "46%";
    // A size with a unit reads back as no number: the share and the rate stay.
    QTest::newRow("KB") << 1 << "23.0 KB"
                        << "--"
                        << "-"
                        << "--";
}

void tst_StatsScreen::byteView()
{
    QFETCH(int, sizeDisplay);
    QFETCH(QString, pingBytes);
    QFETCH(QString, pingShare);
    QFETCH(QString, pingRate);
    QFETCH(QString, laterShare);

    globals().FileSizeDisplay = sizeDisplay;
    m_stat.MessagesIn = m_stat.PingIn = 1000;
    m_stat.BytesReceived = 100000;
    m_stat.bytesSent = 100000;
    // The switch writes its labels at once from the counters it is given, so these must be set
    // before it; no update has run yet when the texts are checked.
    m_screen.ChangeBytesMessageDisplay(true, m_stat);
    QVERIFY(m_screen.showBytes());
    QCOMPARE(m_screen.text(1), pingBytes);
    QCOMPARE(m_screen.text(32), pingShare);
    // Gives the rates their starting point. The update at 11000 then measures over ten seconds.
    m_screen.UpdateStatsScreen(m_stat, {}, 1000);
    m_stat.PingIn = 2000;
    m_screen.UpdateStatsScreen(m_stat, {}, 11000);
    QCOMPARE(m_screen.text(38), pingRate);
    QCOMPARE(m_screen.text(32), laterShare);
    // The totals' shares and speeds update whatever the size format.
    QCOMPARE(m_screen.text(31), "50%");
    QCOMPARE(m_screen.text(43), "50%");
    // All of BytesReceived was there before the first update, so the total's speed is zero even
    // though the ping count grew.
    QCOMPARE(m_screen.text(37), "0.0 Bps");
    // Nothing of this kind was sent, and a share of zero within a total that is not zero shows as
    // one dash. A zero total would leave the label as it was.
    QCOMPARE(m_screen.text(44), "-");
}

void tst_StatsScreen::viewSwitchResetsTheRates()
{
    m_stat.MessagesIn = m_stat.PingIn = m_stat.MessagesOut = m_stat.PingOutMe = 5;
    m_stat.Messages = 10;
    m_screen.UpdateStatsScreen(m_stat, {}, 1000);
    m_stat.MessagesIn = m_stat.PingIn = m_stat.MessagesOut = m_stat.PingOutMe = 9;
    m_stat.Messages = 18;
    m_screen.UpdateStatsScreen(m_stat, {}, 3000);
    // (9 - 5) messages over two seconds.
    QCOMPARE(m_screen.text(49), "2/s");
    // Ends on false, so the checks after the loop see message counts again. Both directions must
    // clear the rates, since a figure in bytes cannot be compared with one in messages.
    for (const bool bytes : {true, false}) {
        m_screen.ChangeBytesMessageDisplay(bytes, m_stat);
        for (const int first : {37, 49}) {
            // Each direction has six rate labels in a row, 37 to 42 for incoming and 49 to 54 for
            // outgoing traffic.
            for (int index = first; index < first + 6; ++index)
                QCOMPARE(m_screen.text(index), "-");
        }
    }
    QCOMPARE(m_screen.text(8), "9");
    // All 9 outgoing messages are pings, hence 100%, and outgoing messages are 9 of the 18 in
    // total, hence 50%.
    QCOMPARE(m_screen.text(44), "100%");
    QCOMPARE(m_screen.text(43), "50%");
    // The switch writes no other frame.
    QCOMPARE(m_screen.text(15), "18");
}

void tst_StatsScreen::overviewAndSearches()
{
    m_stat.Messages = 100;
    m_stat.BadMessages = 10;
    m_stat.RepeatMessages = 20;
    m_stat.SearchesOfMe = 3;
    m_stat.DownloadsComplete = 1234;
    m_stat.BytesReceivedDownload = 5000;
    m_stat.InstantInDownloads = 5;
    StatsScreen::Figures figures;
    figures.searchesBlocked = 2;
    figures.virusBlocked = 1;
    figures.hostCacheCount = 1500;
    m_screen.UpdateStatsScreen(m_stat, figures, 1000);
    // Bad and repeated messages are taken off the total: 100 - 10 - 20 leaves 70, which is also
    // 70% of it.
    QCOMPARE(m_screen.text(65), "70");
    QCOMPARE(m_screen.text(66), "70%");
    QCOMPARE(m_screen.text(57), "10%");
    // Searches that were blocked count as received too: 3 answered to the counter plus 2 blocked
    // make 5, while label 24 shows the blocked ones alone.
    QCOMPARE(m_screen.text(22), "5");
    QCOMPARE(m_screen.text(24), "2");
    QCOMPARE(m_screen.text(80), "1");
    QCOMPARE(m_screen.text(25), "1,234");
    QCOMPARE(m_screen.text(74), "5,000");
    // The rate fields hold thousands of bytes a second, so a value of 5 reads as 5.0 KBps.
    QCOMPARE(m_screen.text(78), "5.0 KBps");
    QCOMPARE(m_screen.text(28), "1,500");
    // This text is written directly and needs no update to appear.
    m_screen.setReportedSpeed("7.0 KBps");
    QCOMPARE(m_screen.text(StatsScreen::ReportedSpeed), "7.0 KBps");
}

void tst_StatsScreen::networkSize_data()
{
    QTest::addColumn<double>("megabytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0.0 << "-";
    QTest::newRow("1023") << 1023.0 << "1,023 MB";
    QTest::newRow("1024") << 1024.0 << "1 GB";
    // The unit is chosen before rounding: 1048575 MB is still below 1024 times 1024, so it stays
    // in GB, and 1023.999 then rounds up to 1,024.
    QTest::newRow("1048575") << 1048575.0 << "1,024 GB";
    QTest::newRow("1048576") << 1048576.0 << "1.000 TB";
}

void tst_StatsScreen::networkSize()
{
    QFETCH(double, megabytes);
    QFETCH(QString, text);

    StatsScreen::Figures figures;
    figures.hostCacheMB = megabytes;
    m_screen.UpdateStatsScreen(m_stat, figures, 1000);
    QCOMPARE(m_screen.text(30), text);
}

void tst_StatsScreen::uptime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("59 s") << 59 << "59 s";
    QTest::newRow("61 s") << 61 << "1 m 01 s";
    // From an hour on, the seconds are left out: 3661 s is one hour, one minute and one second.
    QTest::newRow("3661 s") << 3661 << "1 h 01 m";
}

void tst_StatsScreen::uptime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);

    StatsScreen::Figures figures;
    // A start above 2,147,483,647 would turn negative in a signed 32-bit tick count, so the
    // difference has to be taken unsigned.
    figures.startTickCount = 4000000000u;
    // The extra 400 ms must be cut off, not shown or rounded: 59.4 seconds still reads as 59 s.
    m_screen.UpdateStatsScreen(m_stat, figures, 4000000000u + quint32(seconds) * 1000 + 400);
    QCOMPARE(m_screen.text(14), text);
}

QTEST_GUILESS_MAIN(tst_StatsScreen)
#include "tst_statsscreen.moc"
