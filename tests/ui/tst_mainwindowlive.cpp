/*
 * Runs the real main window against two peer processes and a library server, then walks screens 0
 * to 5 twice, skinned and plain, checking list counts and saving a picture of each. The peers
 * start first because their ports are needed to connect to them. The client's settings are written
 * to disk and loaded before the engine is built. The engine's statistics timer is switched off, so
 * the test moves the statistics on through tick. Settings live in process-wide globals, which are
 * reset at the start and again at the end.
 */
#include "cconnectionmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "cskin.h"
#include "frm_main.h"
#include "globals.h"
#include "graphframe.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "monitorlist.h"
#include "nodenetwork.h"
#include "screenshotpath.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The client and the two peers each get their own loopback address, so they differ by IP although
// they share one machine.
const QString ClientAddress = QStringLiteral("127.0.0.3");
const QString AddressB = QStringLiteral("127.0.0.4");
const QString AddressC = QStringLiteral("127.0.0.5");
constexpr int WaitMs = 30000;

// A short write counts as a failure just like a failed open. The local QFile closes the file on
// return, so the bytes are on disk for whoever reads it next.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The main window over two corvnode peers and its own library server: every screen in both
// looks, with the lists as the engine fills them, kept as screenshots.
class tst_MainWindowLive : public QObject
{
    Q_OBJECT

private slots:
    void everyScreenInBothLooks();

private:
    void tick(int times);

    // Borrowed from the test's stack, so tick may be called only between the point where this is
    // set and the end of the test.
    cNetworkEngine *m_engine = nullptr;
};

void tst_MainWindowLive::tick(int times)
{
    // The wait runs the event loop before each statistics step, so pending network traffic is
    // handled first. Four ticks take at least 120 ms.
    for (int i = 0; i < times; ++i) {
        QTest::qWait(30);
        m_engine->statsTick();
    }
}

void tst_MainWindowLive::everyScreenInBothLooks()
{
    resetGlobals();
    // The directories are declared before the processes that use them, so they outlive the process
    // objects.
    QTemporaryDir homeB;
    QTemporaryDir homeC;
    QVERIFY(writeNodeSettings(homeB, AddressB, false, 5));
    QVERIFY(writeNodeSettings(homeC, AddressC, false, 5));
    NodeProcess b(QStringLiteral(CORVNODE_BIN));
    NodeProcess c(QStringLiteral(CORVNODE_BIN));
    // This peer shares two names with alpha and the other shares one, which makes the 3 hits
    // expected from the search further down.
    const QString portB =
        startNode(b, homeB, AddressB,
                  {QStringLiteral("--fake-share"), QStringLiteral("alpha demo.txt"),
                   QStringLiteral("--fake-share"), QStringLiteral("alpha notes.txt")});
    const QString portC = startNode(
        c, homeC, AddressC, {QStringLiteral("--fake-share"), QStringLiteral("alpha song.mp3")});
    QVERIFY(!portB.isEmpty() && !portC.isEmpty());

    QTemporaryDir home;
    const QString shared = home.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    // These two files and the library's web page entry make the three rows expected on the monitor
    // screen.
    QVERIFY(writeFile(shared + QStringLiteral("/notes.txt"), QByteArray(3000, 'a')));
    QVERIFY(writeFile(shared + QStringLiteral("/picture.jpg"), QByteArray(20000, 'b')));
    QVERIFY(writeNodeSettings(home, ClientAddress, false, 5,
                              {QStringLiteral("SharedDirectories=") + shared,
                               QStringLiteral("ShareAllFileTypes=True"),
                               QStringLiteral("MonitorFilesForChanges=False")}));
    cNetworkEngine::loadSettings(home.path());
    // Changed after the load, so that values read from the settings cannot replace these.
    Globals &g = globals();
    g.GraphOn = true;
    g.MonitorOn = true;
    g.LastScreen = 0;
    cNetworkEngine engine;
    m_engine = &engine;
    engine.setBindAddress(QHostAddress(ClientAddress));
    QVERIFY2(engine.startLibrary(QStringLiteral(CORVDB_BIN)), qPrintable(engine.errorString()));
    QSignalSpy libraryUpdated(engine.library(), &cLibrary::libraryUpdated);
    QVERIFY(libraryUpdated.wait(WaitMs));

    // Declared after the engine it works on, so it is destroyed before it.
    frm_Main window(engine);
    window.resize(820, 640);
    window.Load();
    // The lines of the graph as the start-up switches them on.
    for (int item : {0, 1, 2, 4, 5, 6, 8, 10})
        window.mnuViewGraph_Click(item);
    engine.start(QStringLiteral("0"));
    engine.statsTimer().setEnabled(false); // the test ticks itself
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    cConnectionManager &connections = engine.connections();
    connections.AddNewConnection(AddressB + QLatin1Char(':') + portB);
    connections.AddNewConnection(AddressC + QLatin1Char(':') + portC);
    // Both links must be up before the ticks, because the list is then expected to hold one row
    // for each peer.
    QTRY_COMPARE_WITH_TIMEOUT(connections.ConnectionsEstablished(), 2, WaitMs);
    tick(4);
    QCOMPARE(window.vlv().shownList()->GetItemCount(), 2);
    QVERIFY(window.TheGraph().legendValue(6) != QLatin1String("--"));

    cSearchManager &searches = engine.searches();
    searches.screen().setQueryText(0, QStringLiteral("alpha"));
    searches.StartSearch(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(searches.slot(0).totalHits(), 3, WaitMs);

    // Two looks with six screens each give twelve pictures, from main-skinned-0.png to
    // main-normal-5.png.
    for (const bool skinned : {true, false}) {
        window.skin().setStatus(skinned);
        for (int screen = 0; screen <= 5; ++screen) {
            window.switchScreen(screen);
            if (screen == frm_Main::MonitorScreen)
                b.sendLine(QStringLiteral("query beta %1").arg(skinned));
            tick(3);
            // The query travels over the network and may arrive after the three ticks, so its row
            // is waited for.
            if (screen == frm_Main::MonitorScreen)
                QTRY_VERIFY_WITH_TIMEOUT(window.lv_Monitor().model()->rowCount() > 0, WaitMs);
            // The same list view serves several screens: it held two connections earlier and must
            // hold three search hits now.
            if (screen == frm_Main::SearchScreenIndex)
                QCOMPARE(window.vlv().shownList()->GetItemCount(), 3);
            if (screen == frm_Main::MonitorScreen)
                QCOMPARE(window.vlv().shownList()->GetItemCount(), 3); // web page and two files
            window.repaint();
            const QString name =
                QStringLiteral("main-%1-%2.png")
                    .arg(skinned ? QStringLiteral("skinned") : QStringLiteral("normal"))
                    .arg(screen);
            QVERIFY(window.grab().save(screenshotPath(name)));
        }
    }
    window.Unload();
    b.sendLine(QStringLiteral("quit"));
    c.sendLine(QStringLiteral("quit"));
    // Both processes have to end by themselves after the quit line, otherwise the test fails.
    QVERIFY(b.waitForFinished());
    QVERIFY(c.waitForFinished());
    m_engine = nullptr;
    resetGlobals();
}

QTEST_MAIN(tst_MainWindowLive)
#include "tst_mainwindowlive.moc"
