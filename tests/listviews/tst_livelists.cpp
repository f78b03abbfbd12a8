/*
 * Drives the hosts and library lists in a stub window with data from real child processes: a node
 * that the client dials, and a library server that scans a temporary folder. Each test calls
 * startClient first, which writes and loads the settings, then builds the engine and the window on
 * top of it. The tests then start the network or the library, pick a list with showList, and read
 * it through shown and row. As the data arrives through the event loop, changes are polled or
 * awaited by signal. On the way out the window goes before the engine it displays.
 */
#include "../libraryserver/tonemp3.h"
#include "cconnectionmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "globals.h"
#include "listmodel.h"
#include "listowner.h"
#include "listrows.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "nodenetwork.h"
#include "screenshotpath.h"

#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Node and client run on one machine, so each gets its own loopback address and the two stay
// distinct as hosts.
const QString NodeAddress = QStringLiteral("127.0.0.2");
const QString ClientAddress = QStringLiteral("127.0.0.3");
// Upper limit for a single wait in milliseconds; the polling checks go on as soon as their
// condition holds.
constexpr int LiveTimeoutMs = 20000;

// True only if the file could be opened and took every byte. Opening for writing empties an
// existing file, and the data is flushed when the QFile goes out of scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The hosts and library lists over real peers and a real library server, in the stand-in
// window; and the empty hosts list.
class tst_LiveLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyHostsList();
    void liveHosts();
    void liveLibrary();

private:
    void startClient(const QStringList &sharedSettings = {});
    // Needs a window and a list chosen with showList beforehand, since both pointers are followed
    // here.
    ListModel &shown() const { return *m_window->mainList().shownList(); }
    // Asks the rows afresh at each call, which is what lets the polling macros see a row change
    // its colour or counters.
    RowDisplay row(int r) const { return shown().rows().GetRowDisplay(r); }
    QList<int> sizeOrder() const;

    // Declared first so that it is destroyed last: the engine has its settings, and in liveLibrary
    // its shared files, in this folder.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStub> m_window;
};

void tst_LiveLists::init()
{
    resetGlobals();
    m_home = std::make_unique<QTemporaryDir>();
}

void tst_LiveLists::cleanup()
{
    // The window displays the engine's connections and library, so it has to be gone before they
    // are.
    m_window.reset();
    // The engine is missing if startClient failed before making it, and cleanup still runs then.
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    resetGlobals();
}

void tst_LiveLists::startClient(const QStringList &sharedSettings)
{
    QVERIFY(writeNodeSettings(*m_home, ClientAddress, false, 5, sharedSettings));
    // The order matters: settings are loaded before the engine is made, and the bind address is
    // set before a test starts the engine, so that the client appears under its own address.
    cNetworkEngine::loadSettings(m_home->path());
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    m_window = std::make_unique<MainWindowStub>();
    m_window->setHosts(m_engine->connections());
}

void tst_LiveLists::emptyHostsList()
{
    startClient();
    m_window->showList(m_engine->connections());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The engine was never started and nothing was dialled, so the list is empty and paints its
    // explanatory lines.
    QCOMPARE(shown().GetItemCount(), 0);
    const QImage withLegends = m_window->grab().toImage();
    QVERIFY(withLegends.save(screenshotPath(QStringLiteral("hosts-empty.png"))));
    m_window->mainList().setNoLegends(true);
    const QImage lineOnly = m_window->grab().toImage();
    QVERIFY(lineOnly.save(screenshotPath(QStringLiteral("hosts-empty-nolegends.png"))));
    // The line under the header stays; the legends below it (icons from y 42) go.
    const QPoint origin = m_window->mainList().viewport()->mapTo(m_window.get(), QPoint(0, 0));
    // Covers y 4 to 17 of the viewport, and the next rectangle y 30 to 149. The strip between them
    // is not compared.
    const QRect line(origin + QPoint(4, 4), QSize(150, 14));
    const QRect legends(origin + QPoint(0, 30), QSize(500, 120));
    QCOMPARE(lineOnly.copy(line), withLegends.copy(line));
    // Makes sure that legends were there in the first picture; without it the white check below
    // would also pass for a list that never paints them.
    QVERIFY(lineOnly.copy(legends) != withLegends.copy(legends));
    // Images compare equal only with the same size and format, so both are taken over from the
    // pictures.
    QImage white(legends.size(), lineOnly.format());
    white.fill(Qt::white);
    QCOMPARE(lineOnly.copy(legends), white);
}

void tst_LiveLists::liveHosts()
{
    QTemporaryDir nodeHome;
    QVERIFY(writeNodeSettings(nodeHome, NodeAddress, false, 5));
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    // Gives the port the node listens on, as text, or an empty string when it did not come up.
    const QString port = startNode(node, nodeHome, NodeAddress);
    QVERIFY(!port.isEmpty());

    startClient();
    m_engine->start(QStringLiteral("0")); // no listening port: it only dials
    m_window->showList(m_engine->connections());
    m_window->resize(1100, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_engine->connections().AddNewConnection(NodeAddress + QLatin1Char(':') + port);

    // One green row once connected; its counters after a tick.
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), 1, LiveTimeoutMs);
    // The row appears as soon as the dial begins and turns green later, so count and colour are
    // waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(row(0).colour, RowColours::Green, LiveTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(row(0).texts.at(3).toInt() > 0 && row(0).texts.at(4).toInt() > 0,
                             LiveTimeoutMs);
    // A copy, so that the checks below look at one moment although the counters go on changing.
    const RowDisplay connected = row(0);
    QCOMPARE(connected.texts.at(2), QStringLiteral("Outgoing"));
    // Code 1 is status 0, connected, shifted by one. After the kill below the closed status 3
    // gives code 4.
    QCOMPARE(connected.codes.at(2), 1);
    QCOMPARE(connected.texts.at(8), NodeAddress + QLatin1Char(':') + port);
    // Show the IP, Sent and Received columns for the picture.
    for (int column : {3, 4, 8})
        shown().ShowColumn(column);
    m_window->mainList().viewport()->repaint();
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("hosts-live.png"))));

    // The node dies: the row turns red with the closed status, and leaves by the third
    // refresh after.
    QSignalSpy ticks(&m_window->tick(), &QTimer::timeout);
    node.kill();
    QTRY_COMPARE_WITH_TIMEOUT(row(0).colour, RowColours::Red, LiveTimeoutMs);
    QCOMPARE(row(0).codes.at(2), 4);
    m_window->mainList().viewport()->repaint();
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("hosts-closed.png"))));
    const qsizetype closedAt = ticks.size();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= closedAt + 3, LiveTimeoutMs);
    QCOMPARE(shown().GetItemCount(), 0);
}

// Lists the file sizes in the order shown: SortVal turns a row on screen into an index of the
// library's table. The library must have been started.
QList<int> tst_LiveLists::sizeOrder() const
{
    QList<int> sizes;
    for (int r = 0; r < shown().GetItemCount(); ++r)
        sizes.append(
            m_engine->library()->LibraryRows.at(m_engine->library()->SortVal(r)).size.toInt());
    return sizes;
}

void tst_LiveLists::liveLibrary()
{
    const QString shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    // Kept outside the shared folder; inside it the source recording would be scanned as one more
    // file.
    const QString wav = m_home->filePath(QStringLiteral("tone.wav"));
    QVERIFY(ToneMp3::writeTonesWav(wav, 1));
    QVERIFY(!ToneMp3::encode(wav, shared + QStringLiteral("/Alpha tune.mp3"), {}).isEmpty());
    QVERIFY(writeFile(shared + QStringLiteral("/a.txt"), QByteArray(3000, 'a')));
    QVERIFY(writeFile(shared + QStringLiteral("/b.jpg"), QByteArray(20, 'b')));
    // "mp" has no extension and "x." an empty one, so both must end up with the general icon 35.
    QVERIFY(writeFile(shared + QStringLiteral("/mp"), QByteArray(100, 'm')));
    QVERIFY(writeFile(shared + QStringLiteral("/x."), QByteArray(7, 'x')));

    startClient({QStringLiteral("SharedDirectories=") + shared,
                 QStringLiteral("ShareAllFileTypes=True"),
                 QStringLiteral("MonitorFilesForChanges=False")});
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    cLibrary &library = *m_engine->library();
    QSignalSpy updated(&library, &cLibrary::libraryUpdated);
    QVERIFY(updated.wait(LiveTimeoutMs));
    m_window->setLibrary(library);
    m_window->showList(library);
    m_window->resize(900, 420);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Five files and the web page entry, which takes row 0.
    QCOMPARE(shown().GetItemCount(), 6);
    QCOMPARE(row(0).texts.at(0), QStringLiteral("MyWebpage.html"));
    QList<int> icons;
    for (int r = 1; r <= 5; ++r)
        icons.append(row(r).codes.at(0));
    QCOMPARE(icons, QList<int>({32, 35, 34, 35, 35}));
    QCOMPARE(row(1).texts.at(0), QStringLiteral("Alpha tune.mp3"));
    QVERIFY(!row(1).texts.at(3).isEmpty()); // the MP3's description
    QCOMPARE(row(2).colour, RowColours::Black);

    // A file added and one deleted, then a rescan.
    QVERIFY(writeFile(shared + QStringLiteral("/zz new.txt"), QByteArray(50, 'z')));
    QVERIFY(QFile::remove(shared + QStringLiteral("/a.txt")));
    // A deleted file keeps its place as a red row and a new one is appended, so the count goes
    // from 6 to 7, row 2 stays "a.txt" and the new file is row 6.
    library.RescanFiles();
    QVERIFY(updated.wait(LiveTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), 7, LiveTimeoutMs);
    QCOMPARE(row(6).texts.at(0), QStringLiteral("zz new.txt"));
    QCOMPARE(row(6).colour, RowColours::Green);
    QCOMPARE(row(2).texts.at(0), QStringLiteral("a.txt"));
    QCOMPARE(row(2).colour, RowColours::Red);

    // File Size sorts as numbers; a third click gives the table's order.
    const QHeaderView *header = m_window->mainList().horizontalHeader();
    // Looks up the column's position at each click, so it still hits File Size if a sort has moved
    // or resized the sections.
    auto clickSize = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, 5));
    };
    clickSize();
    QList<int> ascending = sizeOrder();
    QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
    // As text, 7 would come after 20, 50 and 100, so having it in front shows that numbers are
    // compared.
    QCOMPARE(ascending.first(), 7);
    clickSize();
    const QList<int> descending = sizeOrder();
    QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("library.png"))));
    clickSize();
    QList<int> rows;
    for (int r = 0; r < 7; ++r)
        rows.append(library.SortVal(r));
    QCOMPARE(rows, QList<int>({0, 1, 2, 3, 4, 5, 6}));
    // -1 means that no column carries the sort arrow, matching the restored table order.
    QCOMPARE(header->sortIndicatorSection(), -1);
}

QTEST_MAIN(tst_LiveLists)
#include "tst_livelists.moc"
