// The once-a-second statistics step: rates over the tick, then the status line and the tray
// tip that holds its host part.

#include "cstat.h"
#include "globals.h"

#include <QTest>

// Works on the shared cStat, whose UpdateStats computes the rates and builds both texts in one
// call, so each test needs two calls: one to set the starting tick and one to measure.
class tst_StatusLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void line_data();
    void line();
    void equalTicksGiveNoRate();
};

void tst_StatusLine::init()
{
    resetGlobals();
    cStat::reset();
}

void tst_StatusLine::line_data()
{
    QTest::addColumn<int>("hosts");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("established");
    QTest::addColumn<double>("receivedPerSecond");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<double>("downloadPerSecond");
    QTest::addColumn<int>("uploads");
    QTest::addColumn<double>("uploadPerSecond");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("rest");

    QTest::newRow("start") << 0 << 0 << 0 << 0.0 << 0 << 0.0 << 0 << 0.0
                           << "- Hosts Visible, Disconnected"
                           << "         No Downloads, No Uploads";
    // Open connections with none established read as connecting; with neither, the text is
    // Disconnected. The receiving speed appears only once a connection is established.
    QTest::newRow("connecting") << 12 << 2 << 0 << 0.0 << 0 << 0.0 << 0 << 0.0
                                << "12 Hosts Visible, Connecting"
                                << "         No Downloads, No Uploads";
    // Speeds below ten keep one decimal, as in 3.2 KBps, while 12000 bytes give a plain 12. The
    // gap before the download part is one space narrower when a number follows than when it starts
    // with No.
    QTest::newRow("example") << 1234 << 5 << 4 << 3200.0 << 2 << 12000.0 << 1 << 5000.0
                             << "1,234 Hosts Visible, Connected to 4 using 3.2 KBps"
                             << "        2 Downloads using 12 KBps, 1 Uploads using 5.0 KBps";
    QTest::newRow("5,000 bytes in a second") << 3 << 1 << 1 << 5000.0 << 0 << 0.0 << 0 << 0.0
                                             << "3 Hosts Visible, Connected to 1 using 5.0 KBps"
                                             << "         No Downloads, No Uploads";
}

void tst_StatusLine::line()
{
    QFETCH(int, hosts);
    QFETCH(int, open);
    QFETCH(int, established);
    QFETCH(double, receivedPerSecond);
    QFETCH(int, downloads);
    QFETCH(double, downloadPerSecond);
    QFETCH(int, uploads);
    QFETCH(double, uploadPerSecond);
    QFETCH(QString, tip);
    QFETCH(QString, rest);

    cStat &stat = cStat::instance();
    stat.UpdateStats(1000, {});
    // The fields are raised directly because GotDownloadBytes would take the download bytes off
    // BytesReceived again. With the ticks one second apart, the amount added is also the rate per
    // second.
    stat.BytesReceived += receivedPerSecond;
    stat.BytesReceivedDownload += downloadPerSecond;
    stat.BytesSentUpload += uploadPerSecond;
    stat.DownloadCount = downloads;
    // Uploads come in with the host figures, but the number of downloads is read from the object
    // itself, so DownloadCount must be set before this call.
    stat.UpdateStats(2000, {hosts, open, established, uploads});
    QCOMPARE(stat.TrayTip, tip);
    QCOMPARE(stat.StatusLine, tip + rest);
}

void tst_StatusLine::equalTicksGiveNoRate()
{
    cStat &stat = cStat::instance();
    stat.UpdateStats(1000, {});
    stat.BytesReceived = 100;
    stat.bytesSent = 100;
    stat.BytesReceivedDownload = 100;
    stat.BytesSentUpload = 100;
    // No time has passed although all four byte counters grew. Dividing 100 bytes by zero would
    // give infinity, so the rates must come out as zero instead.
    stat.UpdateStats(1000, {});
    QCOMPARE(stat.InstantIn, 0.0f);
    QCOMPARE(stat.InstantOut, 0.0f);
    QCOMPARE(stat.InstantInDownloads, 0.0f);
    QCOMPARE(stat.InstantOutUploads, 0.0f);
}

QTEST_GUILESS_MAIN(tst_StatusLine)
#include "tst_statusline.moc"
