/*
 * Feeds queries straight into the monitor that a real search manager hands out, and reads back the
 * rows, the ring's numbers and the bans. A recording list takes the place of the one on screen, so
 * the row count it was told can be held against the monitor's own. A ban is followed through the
 * settings, the signal to the screen, the spam filter and the saved text.
 */
#include "cconnectionmanager.h"
#include "chosts.h"
#include "cinifile.h"
#include "cmonitor.h"
#include "csearchmanager.h"
#include "cspamtester.h"
#include "frmsockets.h"
#include "globals.h"
#include "monitorcontrol.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct RecordingMonitorList : MonitorControl
{
    bool shown = true;
    int count = 0;
    QList<int> pushes;
    bool isShown() const override { return shown; }
    void SetMonitorItemCount(int n) override { count = n; }
    // 0 adds a row. Any other number means the ring was full and the oldest row makes way, so
    // count stays: 25 queries into 24 slots leave it at 24.
    void PushMonitorRow(int full) override
    {
        pushes.append(full);
        if (full == 0)
            ++count;
    }
    QString GetMonitorSelectedText() const override { return QString(); }
    int rowsPerPage() const override { return 24; }
};

struct MonitorFixture
{
    MonitorFixture()
    {
        resetGlobals();
        monitor.setMonitorControl(&list);
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < monitor.CurrentDisplayCount; ++row)
            texts.append(monitor.MonitorText(row, 0));
        return texts;
    }

    // Each of these is built from ones above it, so their order must stay; the constructor's body,
    // with resetGlobals, runs after them.
    cHosts hosts;
    cConnectionManager connections{hosts};
    frmSockets pool{connections};
    cSearchManager searches{pool, connections};
    cMonitor &monitor = searches.monitor();
    RecordingMonitorList list;
};

} // namespace

// The query monitor's ring, newest on top, and its bans.
class tst_Monitor : public QObject
{
    Q_OBJECT

private slots:
    void fullRingReplacesOldest();
    void sixQueries();
    void resizeKeepsNewest_data();
    void resizeKeepsNewest();
    void ban_data();
    void ban();
    void savedBans();
};

// Query 25 takes the place of query 1, so the bottom row, 23, shows query 2. Column 1 gives back
// the number passed with the query.
void tst_Monitor::fullRingReplacesOldest()
{
    MonitorFixture f;
    f.monitor.SetDisplayCount(24);
    for (int n = 1; n <= 25; ++n)
        f.monitor.NewSearch("query " + QByteArray::number(n), n);
    QCOMPARE(f.monitor.CurrentDisplayCount, 24);
    QCOMPARE(f.monitor.MonitorText(0, 0), QStringLiteral("query 25"));
    QCOMPARE(f.monitor.MonitorText(0, 1), QStringLiteral("25"));
    QCOMPARE(f.monitor.MonitorText(23, 0), QStringLiteral("query 2"));
    QCOMPARE(f.list.pushes.last(), 24);
    QCOMPARE(f.list.count, 24);
}

void tst_Monitor::sixQueries()
{
    MonitorFixture f;
    f.monitor.SetDisplayCount(4);
    for (int n = 1; n <= 6; ++n)
        f.monitor.NewSearch("q" + QByteArray::number(n), 0);
    // The newest query's slot: with four slots, q5 went to slot 0 and q6 to slot 1. Row r is slot
    // (1 - r + 4) % 4, so row 2 is slot 3, which holds q4.
    QCOMPARE(f.monitor.CurrentDisplayPosition, 1);
    QList<int> slotNumbers;
    for (int row = 0; row < 4; ++row)
        slotNumbers.append(f.monitor.GetActualDisplayNumber(row));
    QCOMPARE(slotNumbers, (QList<int>{1, 0, 3, 2}));
    QCOMPARE(f.rows(), (QStringList{"q6", "q5", "q4", "q3"}));
    f.monitor.Clear();
    QCOMPARE(f.monitor.CurrentDisplayCount, 0);
    QCOMPARE(f.list.count, 0);
    QCOMPARE(f.monitor.DisplayMax, 4);
}

// The ring has 24 slots before the resize. After 30 queries it holds 7 to 30, and growing it does
// not bring 1 to 6 back; after 40 it holds 17 to 40, of which a size of 10 keeps 31 to 40.
void tst_Monitor::resizeKeepsNewest_data()
{
    QTest::addColumn<int>("queries");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("full 24 to 10")
        << 40 << 10 << QStringList{"40", "39", "38", "37", "36", "35", "34", "33", "32", "31"};
    QTest::newRow("not full, shrunk") << 3 << 2 << QStringList{"3", "2"};
    QTest::newRow("grown") << 30 << 30
                           << QStringList{"30", "29", "28", "27", "26", "25", "24", "23",
                                          "22", "21", "20", "19", "18", "17", "16", "15",
                                          "14", "13", "12", "11", "10", "9",  "8",  "7"};
    QTest::newRow("zero keeps one slot") << 5 << 0 << QStringList{"5"};
}

void tst_Monitor::resizeKeepsNewest()
{
    QFETCH(int, queries);
    QFETCH(int, newSize);
    MonitorFixture f;
    f.monitor.SetDisplayCount(24);
    for (int n = 1; n <= queries; ++n)
        f.monitor.NewSearch(QByteArray::number(n), 0);
    f.monitor.SetDisplayCount(newSize);
    QTEST(f.rows(), "rows");
    // One more query must land on top in the resized ring too, even when a size of 0 was asked
    // for.
    f.monitor.NewSearch("new", 0);
    QCOMPARE(f.monitor.MonitorText(0, 0), QStringLiteral("new"));
    QVERIFY(f.monitor.DisplayMax >= 1);
}

// The key is the query's first ten characters. The listed text is the whole query unless it has a
// semicolon, which separates the saved bans; then it is the key alone.
void tst_Monitor::ban_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("listed");
    QTest::newRow("short") << QByteArray("short") << "short"
                           << "short";
    QTest::newRow("long") << QByteArray("0123456789 more") << "0123456789"
                          << "0123456789 more";
    QTest::newRow("separator") << QByteArray("ab;cdefghijk") << "ab;cdefghi"
                               << "ab;cdefghi";
    QTest::newRow("separator after the key") << QByteArray("abcdefghij;k") << "abcdefghij"
                                             << "abcdefghij";
    // Bytes as the spam filter reads them, one character each.
    QTest::newRow("utf-8 bytes") << QByteArray("caf\xc3\xa9 bar")
                                 << QString::fromLatin1("caf\xc3\xa9 bar")
                                 << QString::fromLatin1("caf\xc3\xa9 bar");
}

void tst_Monitor::ban()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, key);
    QFETCH(QString, listed);
    MonitorFixture f;
    QSignalSpy banned(&f.searches.screen(), &SearchScreen::queryBanned);
    QVERIFY(f.monitor.BanSelectedSearch(query));
    QVERIFY(globals().PermBanList.contains(key));
    QCOMPARE(banned.size(), 1);
    QCOMPARE(banned.first().first().toString(), listed);
    QVERIFY(cSpamTester::instance().TestSearchForSpamness(query));
    // The same first ten characters again: nothing more.
    QVERIFY(!f.monitor.BanSelectedSearch(query));
    // A query under ten characters is its own key, so a longer one would be another ban:
    // "shortother" is not "short".
    if (query.size() >= 10)
        QVERIFY(!f.monitor.BanSelectedSearch(query.left(10) + "other"));
    QCOMPARE(banned.size(), 1);
    QCOMPARE(globals().PermBanList.count(), 1);
}

// The full text is saved where it can be, so "plain query" keeps its eleven characters. A
// semicolon or line break within the first ten leaves the ban out; a line break after them only
// cuts the text to the key, as with 0123456789.
void tst_Monitor::savedBans()
{
    MonitorFixture f;
    f.monitor.BanSelectedSearch("plain query");
    f.monitor.BanSelectedSearch("a;b");
    f.monitor.BanSelectedSearch("line\r\nbreak");
    f.monitor.BanSelectedSearch("0123456789\r\n");
    QCOMPARE(cIniFile::instance().Save_Perm_Bans(), QStringLiteral("plain query;0123456789"));
}

QTEST_GUILESS_MAIN(tst_Monitor)
#include "tst_monitor.moc"
