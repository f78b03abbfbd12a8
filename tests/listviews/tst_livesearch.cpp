// Searches, the spy and the query monitor over real peers: the client (the engine in this
// process, sharing through its own library server) dials corvnodes B, C and D, and corvnode E
// dials it. B and C share through their own library servers, D through its stand-in.

#include "../libraryserver/tonemp3.h"
#include "cconnectionmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "cspamtester.h"
#include "globals.h"
#include "listmodel.h"
#include "listrows.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "monitorlist.h"
#include "monitorpanel.h"
#include "nodenetwork.h"
#include "screenshotpath.h"
#include "searchpanel.h"
#include "tickcount.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each peer gets its own loopback address, so a result can be traced to its host by address and D
// can be blocked without touching the others.
const QString ClientAddress = QStringLiteral("127.0.0.3");
const QString AddressB = QStringLiteral("127.0.0.4");
const QString AddressC = QStringLiteral("127.0.0.5");
const QString AddressD = QStringLiteral("127.0.0.6");
const QString AddressE = QStringLiteral("127.0.0.7");
constexpr int WaitMs = 30000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A node's settings with its speed and a shared folder of every file type.
bool writeSharingNode(const QTemporaryDir &home, const QString &address, int speed,
                      const QString &shared)
{
    // The common settings are written first, then the finished file is reopened to add the speed,
    // so the file name below has to be the one writeNodeSettings uses.
    if (!writeNodeSettings(home, address, false, 5,
                           {QStringLiteral("SharedDirectories=") + shared,
                            QStringLiteral("ShareAllFileTypes=True"),
                            QStringLiteral("MonitorFilesForChanges=False")}))
        return false;
    QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
    if (!ini.open(QIODevice::ReadWrite))
        return false;
    QByteArray text = ini.readAll();
    // Puts the speed directly under the section header. This relies on the header being followed
    // by a bare newline, which is also why the file is opened without text mode.
    text.replace("[Network]\n", "[Network]\nConnectionSpeed=" + QByteArray::number(speed) + '\n');
    // Empties the file and brings the position back to the start, so the longer text replaces the
    // old one and is not appended to it.
    ini.resize(0);
    return ini.write(text) == text.size();
}

} // namespace

// A single test runs all stages in sequence, and later ones build on what earlier ones left: D
// stays blocked, tabs 0 and 1 stay taken, and the clock is moved only at the end.
class tst_LiveSearch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void searchSpyAndMonitor();

private:
    ListModel &shown() const { return *m_window->mainList().shownList(); }
    // Reads from whichever list is shown at the moment, so the meaning of row and column changes
    // with the tab.
    QString cell(int row, int column) const
    {
        return shown().rows().GetRowDisplay(row).texts.at(column);
    }
    int rowOf(const QString &ipPrefix) const;
    void pressEnter(int tab, const QString &query);

    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStub> m_window;
};

void tst_LiveSearch::cleanup()
{
    m_window.reset();
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    // The last stage moves the tick count forward by minutes, and that offset is not part of the
    // engine, so it has to be undone separately.
    setTickCountOffset(0);
    resetGlobals();
}

int tst_LiveSearch::rowOf(const QString &address) const
{
    for (int row = 0; row < shown().GetItemCount(); ++row) {
        if (cell(row, 5).startsWith(address + QLatin1Char(':')))
            return row;
    }
    return -1;
}

// Types through real key events, so the search starts the way it does for a user. The box is
// cleared first because a query left in it would be extended.
void tst_LiveSearch::pressEnter(int tab, const QString &query)
{
    QLineEdit &box = m_window->searchPanel().queryBox(tab);
    box.clear();
    QTest::keyClicks(&box, query);
    QTest::keyClick(&box, Qt::Key_Return);
}

void tst_LiveSearch::searchSpyAndMonitor()
{
    resetGlobals();
    // Declared ahead of the node processes, so the folders are removed only after the processes
    // using them are gone.
    QTemporaryDir homeB, homeC, homeD, homeE, homeClient, sharedB, sharedC, sharedClient;
    const QString wav = homeB.filePath(QStringLiteral("tone.wav"));
    QVERIFY(ToneMp3::writeTonesWav(wav, 1));
    const QString tune = sharedB.filePath(QStringLiteral("alpha tune.mp3"));
    QVERIFY(!ToneMp3::encode(wav, tune, {}).isEmpty());
    // The same bytes under a name that differs only in case: the two hits must merge into one row
    // with two hosts.
    QVERIFY(QFile::copy(tune, sharedC.filePath(QStringLiteral("ALPHA TUNE.mp3"))));
    QVERIFY(writeFile(sharedB.filePath(QStringLiteral("alpha notes.txt")), QByteArray(300, 'n')));
    // The two setup files differ by a single byte. B's 8192 bytes are to be counted as a blocked
    // worm, while C's 8191 bytes must come through as a normal result.
    QVERIFY(writeFile(sharedB.filePath(QStringLiteral("alpha setup.exe")), QByteArray(8192, 'x')));
    QVERIFY(writeFile(sharedC.filePath(QStringLiteral("alpha setup.exe")), QByteArray(8191, 'x')));
    // The client's own file. It must not show up in the client's searches, but answers E's query
    // for "local" near the end.
    QVERIFY(writeFile(sharedClient.filePath(QStringLiteral("alpha local.txt")), "local"));

    QVERIFY(writeSharingNode(homeB, AddressB, 100, sharedB.path()));
    // C is given the higher speed, 800 against 100 for B, and is later expected as the host shown
    // for the file both share.
    QVERIFY(writeSharingNode(homeC, AddressC, 800, sharedC.path()));
    QVERIFY(writeNodeSettings(homeD, AddressD, false, 5));
    QVERIFY(writeNodeSettings(homeE, AddressE, false, 5));
    NodeProcess b(QStringLiteral(CORVNODE_BIN)), c(QStringLiteral(CORVNODE_BIN)),
        d(QStringLiteral(CORVNODE_BIN)), e(QStringLiteral(CORVNODE_BIN));
    const QString portB =
        startNode(b, homeB, AddressB, {QStringLiteral("--share"), sharedB.path()});
    const QString portC =
        startNode(c, homeC, AddressC, {QStringLiteral("--share"), sharedC.path()});
    const QString portD = startNode(
        d, homeD, AddressD, {QStringLiteral("--fake-share"), QStringLiteral("alpha demo.txt")});
    QVERIFY(!portB.isEmpty() && !portC.isEmpty() && !portD.isEmpty());
    // One more than the files in each folder: B shares three and reports 4, C shares two and
    // reports 3. Searching before the scans are done could miss hits.
    QVERIFY(!waitLine(b, QStringLiteral("library scanned 4"), WaitMs).isEmpty());
    QVERIFY(!waitLine(c, QStringLiteral("library scanned 3"), WaitMs).isEmpty());

    // The client shares a folder through its own library server.
    QVERIFY(writeSharingNode(homeClient, ClientAddress, 0, sharedClient.path()));
    cNetworkEngine::loadSettings(homeClient.path());
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    QSignalSpy scanned(m_engine->library(), &cLibrary::libraryUpdated);
    // Waits for the client's own scan before going online, so that its file can be found by the
    // time E asks.
    QVERIFY(scanned.wait(WaitMs));
    // The client has to listen here, because E dials in; the chosen port is read back from the
    // pool below.
    m_engine->startOnFreePort();
    m_window = std::make_unique<MainWindowStub>();
    m_window->setHosts(m_engine->connections());
    m_window->setLibrary(*m_engine->library());
    cSearchManager &searches = m_engine->searches();
    m_window->setSearches(searches);
    m_window->resize(1100, 420);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    cConnectionManager &connections = m_engine->connections();
    const QList<std::pair<QString, QString>> peers{
        {AddressB, portB}, {AddressC, portC}, {AddressD, portD}};
    for (const auto &[address, port] : peers)
        connections.AddNewConnection(address + QLatin1Char(':') + port);
    // The three dialled peers must be connected before E is started, so that the fourth connection
    // can only be E's.
    QTRY_COMPARE_WITH_TIMEOUT(connections.ConnectionsEstablished(), 3, WaitMs);
    const QString clientPort = QString::number(m_engine->pool().listenPort());
    QVERIFY(!startNode(e, homeE, AddressE,
                       {QStringLiteral("--connect"), ClientAddress + QLatin1Char(':') + clientPort})
                 .isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(connections.ConnectionsEstablished(), 4, WaitMs);

    // Tab 1, sorted by size (one click: largest first), "alpha" and Enter.
    m_window->showSearchTab(0);
    QHeaderView &header = *m_window->mainList().horizontalHeader();
    // Sorting is chosen while the list is still empty, so each hit has to be inserted at its
    // sorted place as it arrives.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(3) + 10, header.height() / 2));
    // Created after the tab is shown, because shown() gives the model of the current list.
    QSignalSpy inserted(&shown(), &QAbstractItemModel::rowsInserted);
    // The counter belongs to a shared instance, so only its increase is checked and not its value.
    const qint64 wormsBefore = cSpamTester::instance().VirusBlocked;
    pressEnter(0, QStringLiteral("alpha"));
    // Four distinct files: the tune, B's notes, C's setup file and D's demo.
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), 4, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(cSpamTester::instance().VirusBlocked, wormsBefore + 1, WaitMs);
    // C's hit may merge after B's: both hosts of the tune.
    const cSearch &search = searches.slot(0);
    // Five hits for four rows: the tune counts for both B and C, and the blocked file is not
    // counted.
    QTRY_COMPARE_WITH_TIMEOUT(search.totalHits(), 5, WaitMs);
    QCOMPARE(inserted.size(), 4);
    // First and last inserted row are equal, so results were added one at a time and the list was
    // not rebuilt for a batch.
    for (const QList<QVariant> &rows : inserted)
        QCOMPARE(rows.at(1).toInt(), rows.at(2).toInt());
    QList<qint32> sizes;
    QStringList names;
    for (int row = 0; row < 4; ++row) {
        const cSearchResult *result = search.GetSearchResult(row, nullptr);
        sizes.append(result->srFileSize);
        // Which spelling of the tune's name is kept depends on whether B or C answers first, so
        // names are compared in lower case.
        names.append(result->srFilename.toLower());
    }
    // Ascending when read from the back means largest first when read from the top.
    QVERIFY2(std::is_sorted(sizes.rbegin(), sizes.rend()), qPrintable(names.join(", ")));
    QCOMPARE(names.count(QStringLiteral("alpha tune.mp3")), 1);
    QVERIFY(names.contains(QStringLiteral("alpha demo.txt")));
    const int tuneRow = int(names.indexOf(QStringLiteral("alpha tune.mp3")));
    QCOMPARE(cell(tuneRow, 4), QStringLiteral("2"));
    QVERIFY(cell(tuneRow, 5).startsWith(AddressC + QLatin1Char(':')));
    // The row itself names C, so the menu lists only the remaining host, B.
    const QStringList hostsMenu = search.LoadMenu(tuneRow);
    QCOMPARE(hostsMenu.size(), 1);
    QVERIFY(hostsMenu.first().contains(AddressB + QLatin1Char(':')));
    const int setupRow = int(names.indexOf(QStringLiteral("alpha setup.exe")));
    QCOMPARE(search.GetSearchResult(setupRow, nullptr)->srFileSize, 8191);
    // From here on the window refreshes itself, which the label below depends on.
    m_window->tick().start(50);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->searchPanel().foundLabel().text().startsWith(
                                 QStringLiteral("5 files found on 3 Servers,  4 files are unique")),
                             WaitMs);
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("search-results.png"))));

    // D blocked: a new search has no row from it.
    const int rowD = rowOf(AddressD);
    QVERIFY(rowD >= 0);
    // IgnoreSelected works on the selected row of the given tab, so D's row has to be selected
    // first.
    m_window->mainList().selectRow(rowD);
    searches.IgnoreSelected(0);
    QVERIFY(cSpamTester::BlackListed(AddressD));
    searches.StartNewSearchFromOtherScreen(QStringLiteral("alpha"), 0);
    // The first search still holds tab 0, so the new one opens in tab 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->searchPanel().shownTab(), 1, WaitMs);
    // The first search had five hits on four rows; without D's demo file four hits on three rows
    // remain.
    QTRY_COMPARE_WITH_TIMEOUT(searches.slot(1).totalHits(), 4, WaitMs);
    QCOMPARE(shown().GetItemCount(), 3);
    QCOMPARE(rowOf(AddressD), -1);

    // The spy: E's query passes through; one row per file and host, no D, no worm.
    m_window->showSearchTab(3);
    QVERIFY(searches.SpyActive());
    e.sendLine(QStringLiteral("query alpha"));
    // Unlike a search, the spy does not merge hosts: the tune counts once for B and once for C,
    // with the notes and C's setup file making four.
    QTRY_COMPARE_WITH_TIMEOUT(searches.spy().SearchHitCount, 4, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->searchPanel().foundLabel().text(),
                              QStringLiteral("4 files"), WaitMs);
    QCOMPARE(rowOf(AddressD), -1);
    // Shows that the client also passes the hits on to E and does not just list them. The name is
    // a regular expression, hence the escaped dot.
    QVERIFY(!waitLine(e, QStringLiteral("hit file .* name alpha tune\\.mp3"), WaitMs).isEmpty());
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("search-spy.png"))));

    // The monitor: E's next query on top with its minimum speed; matches only shows the
    // client's own answers with their hit counts.
    m_window->showList(*m_engine->library());
    MonitorList &monitorList = m_window->monitorList();
    // Switched on before the query is sent, as the monitor is to record queries while they come
    // in.
    m_window->monitorPanel().monitorOnBox().setChecked(true);
    e.sendLine(QStringLiteral("query beta gamma"));
    QTRY_COMPARE_WITH_TIMEOUT(monitorList.model()->index(0, 0).data().toString(),
                              QStringLiteral("beta gamma"), WaitMs);
    QCOMPARE(monitorList.model()->index(0, 1).data().toString(), QStringLiteral("0"));
    m_window->monitorPanel().matchesOnlyBox().setChecked(true);
    // Nothing the client shares matches "beta gamma", so the filter must take that row away at
    // once.
    QCOMPARE(monitorList.model()->rowCount(), 0);
    e.sendLine(QStringLiteral("query local"));
    QTRY_COMPARE_WITH_TIMEOUT(monitorList.model()->rowCount(), 1, WaitMs);
    QCOMPARE(monitorList.model()->index(0, 0).data().toString(), QStringLiteral("local"));
    // Column 1 now holds the number of hits: one, for "alpha local.txt". With the filter off the
    // same column held the minimum speed, 0.
    QCOMPARE(monitorList.model()->index(0, 1).data().toString(), QStringLiteral("1"));
    QCOMPARE(monitorList.model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Hit Count"));
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("search-monitor.png"))));

    // A search nobody answers, and its time-outs as the empty list is painted.
    m_window->tick().stop();
    searches.StartNewSearchFromOtherScreen(QStringLiteral("nobody has this"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->searchPanel().shownTab(), 2, WaitMs);
    const cSearch &silent = searches.slot(2);
    // More than a getter: asking for the lines of the empty list also moves the search's state on,
    // so the number and order of these calls matter.
    const auto firstLine = [this] { return shown().rows().emptyListLines().first().text; };
    QCOMPARE(firstLine(), QStringLiteral("No files found"));
    // The client's tick count moved to a time after the start of the search.
    const auto moveTicks = [&silent](quint32 past) {
        setTickCountOffset(silent.SearchStartTime + past);
    };
    // 121200 ms is 2 m 01 s and a fifth of a second, which leaves most of a second before the
    // expected text would change.
    moveTicks(121200);
    QCOMPARE(firstLine(),
             QStringLiteral("2 m 01 s have passed with no results, try searching again later"));
    // Just past the limit of 300000 ms, five minutes. This call of firstLine ends the search and
    // reports it.
    moveTicks(301200);
    QCOMPARE(firstLine(), QStringLiteral("5 minutes have passed with no results, search stopped"));
    // The label reports the total time, 5 m 01 s, although no tick has run since the timer was
    // stopped.
    QCOMPARE(m_window->searchPanel().foundLabel().text(),
             QStringLiteral("No files found, total search time: 5 m 01 s"));
    // The stop message appears once: the next request finds the search already ended.
    QCOMPARE(firstLine(), QStringLiteral("Search not active"));
}

QTEST_MAIN(tst_LiveSearch)
#include "tst_livesearch.moc"
