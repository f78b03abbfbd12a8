/*
 * Sends clicks, key strokes and drops to the main list and checks what they change: the download,
 * upload and connection counts, the current screen, and the questions and URLs recorded on the
 * way. initTestCase builds one peer process, one engine and one window, and all test functions
 * share them. Qt Test runs the slots in declaration order and the tests rely on it: searchScreen
 * opens the connection to the peer that hostsScreen later uses and finally closes. Counts
 * therefore carry over from test to test, which is why several tests compare against a value taken
 * at their start.
 */
#include "cconnectionmanager.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearch.h"
#include "csearchmanager.h"
#include "cuploadmanager.h"
#include "frm_main.h"
#include "globals.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "screenmenus.h"
#include "screenshotpath.h"
#include "searchscreen.h"
#include "urlopener.h"

#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

namespace {

// Three different loopback addresses, so the engine under test, the peer and the curl request
// appear as separate hosts on one machine.
const QString ClientAddress = QStringLiteral("127.0.0.2");
const QString PeerAddress = QStringLiteral("127.0.0.4");
const QString CurlAddress = QStringLiteral("127.0.0.5");
// Upper limit in milliseconds for waits on other processes and the network. The waits end as soon
// as their condition holds, so a passing run does not spend it.
constexpr int WaitMs = 30000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // WriteOnly on its own truncates an existing file. A short write counts as a failure as well
    // as a failed open.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// What the user does to the main list of the real window over a real engine, a library server
// and a peer: the right-button release, double-click, Enter and Delete on each screen, links
// dropped onto the list, and the header's column menu.
class tst_ListEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void menusOnlyOnListScreens_data();
    void menusOnlyOnListScreens();
    void searchScreen();
    void downloadsScreen();
    void uploadsScreen();
    void libraryScreen();
    void statisticsScreenTakesNothing();
    void hostsScreen();
    void drops_data();
    void drops();
    void columnMenuHidesAndShows();

private:
    MainListView &vlv() const { return m_window->vlv(); }
    ListModel &shown() const { return *vlv().shownList(); }
    // The checks inside this helper and selectRow return only from the helper when they fail; the
    // calling test records the failure and runs on.
    void show(int screen);
    // A left click on the row, the only selected one afterwards.
    void selectRow(int row);
    QPoint rowCentre(int row) const;
    void doubleClickRow(int row);
    void release(Qt::Key key);
    int downloadCount() const { return int(m_engine->downloads().downloads().size()); }

    // Members are destroyed in reverse order, so each directory outlives the process or engine
    // working in it, and the window goes before the engine it was built on.
    std::unique_ptr<QTemporaryDir> m_peerHome;
    std::unique_ptr<NodeProcess> m_peer;
    QString m_peerPort;
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_shared;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
    // Filled by the handlers that initTestCase installs. init empties both lists before each test
    // function and each data row, so their sizes count only what the current row caused.
    QList<Prompt::Question> m_questions;
    QList<QUrl> m_opened;
};

void tst_ListEvents::initTestCase()
{
    resetGlobals();
    m_peerHome = std::make_unique<QTemporaryDir>();
    QVERIFY(writeNodeSettings(*m_peerHome, PeerAddress, false, 5));
    m_peer = std::make_unique<NodeProcess>(QStringLiteral(CORVNODE_BIN));
    // Both shared names contain "alpha", which is why searchScreen waits for exactly two hits. An
    // empty port string is taken as a failed start.
    m_peerPort = startNode(*m_peer, *m_peerHome, PeerAddress,
                           {QStringLiteral("--fake-share"), QStringLiteral("alpha demo.txt"),
                            QStringLiteral("--fake-share"), QStringLiteral("alpha notes.txt")});
    QVERIFY(!m_peerPort.isEmpty());

    m_home = std::make_unique<QTemporaryDir>();
    m_shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(m_shared));
    QVERIFY(writeFile(m_shared + QStringLiteral("/a.txt"), QByteArray(2000, 'a')));
    // The settings file has to exist before loadSettings reads the directory. Only txt files from
    // the one shared directory are offered, so a.txt is the file the upload and library tests work
    // with.
    QVERIFY(writeNodeSettings(*m_home, ClientAddress, false, 5,
                              {QStringLiteral("SharedDirectories=") + m_shared,
                               QStringLiteral("SharedExtensions=txt"),
                               QStringLiteral("ShareAllFileTypes=False"),
                               QStringLiteral("MonitorFilesForChanges=False")}));
    cNetworkEngine::loadSettings(m_home->path());
    // Set after loadSettings, so that nothing it puts into the globals replaces these values.
    Globals &g = globals();
    // Downloads wait in the queue: their rows stay put while the test acts on them.
    g.MaximumTotalDownloads = 0;
    g.MaximumTotalUploads = 20;
    g.MaximumPerHostUploads = 20;
    // uploadsScreen selects the upload's row after curl has already finished, so a completed
    // upload must stay in the list.
    g.ClearCompletedUploads = false;
    g.LastScreen = 0;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    // wait() runs the event loop until the library reports its first update; the window is built
    // only after that.
    QSignalSpy libraryUpdated(m_engine->library(), &cLibrary::libraryUpdated);
    QVERIFY(libraryUpdated.wait(WaitMs));

    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->resize(820, 640);
    m_window->Load();
    m_engine->startOnFreePort();
    QVERIFY(m_engine->pool().listenPort() > 0);
    m_window->show();
    // The tests click at positions computed from the laid-out rows, so the window has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // The answer is given inside the call, not later, so a test can check the questions and their
    // effect directly after sending the key.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_questions.append(question);
        reply(Prompt::Answer::No);
    });
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void tst_ListEvents::cleanupTestCase()
{
    // Both handlers capture this object, so they are taken out before anything they could touch
    // goes away.
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    // The window goes first because it was built on the engine. The engine is null if initTestCase
    // failed early, since Qt Test still runs this function then.
    m_window.reset();
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    m_peer.reset();
    resetGlobals();
}

void tst_ListEvents::init()
{
    m_questions.clear();
    m_opened.clear();
}

void tst_ListEvents::show(int screen)
{
    // The previous test may have left the window on the wanted screen already; the switch is then
    // skipped and only the check runs.
    if (m_window->CurrentScreen() != screen)
        m_window->switchScreen(screen);
    QCOMPARE(m_window->CurrentScreen(), screen);
}

// Viewport coordinates of the cell in whichever column lies under x = 5 of the header. Going
// through the header gives the leftmost visible column even when columns were moved or hidden.
QPoint tst_ListEvents::rowCentre(int row) const
{
    return vlv()
        .visualRect(shown().index(row, vlv().horizontalHeader()->logicalIndexAt(5)))
        .center();
}

void tst_ListEvents::selectRow(int row)
{
    QTest::mouseClick(vlv().viewport(), Qt::LeftButton, {}, rowCentre(row));
    QCOMPARE(shown().GetSelectedRows(), QList<int>{row});
}

void tst_ListEvents::doubleClickRow(int row)
{
    // As the user's: a click, then the second press that makes it a double-click.
    QTest::mouseClick(vlv().viewport(), Qt::LeftButton, {}, rowCentre(row));
    QTest::mouseDClick(vlv().viewport(), Qt::LeftButton, {}, rowCentre(row));
}

void tst_ListEvents::release(Qt::Key key)
{
    // keyClick sends the press as well as the release. The focus is set first because earlier
    // clicks or screen switches may have moved it.
    vlv().setFocus();
    QTest::keyClick(&vlv(), key);
}

void tst_ListEvents::menusOnlyOnListScreens_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    // Ten rows: on screens 0 to 4 the right button opens a menu and the left does not. The two
    // rows after the loop add the middle button and the statistics screen, where even the right
    // button opens nothing.
    for (int screen = 0; screen <= 4; ++screen) {
        QTest::addRow("screen %d, right", screen) << screen << int(Qt::RightButton) << true;
        QTest::addRow("screen %d, left", screen) << screen << int(Qt::LeftButton) << false;
    }
    QTest::newRow("hosts, middle") << 0 << int(Qt::MiddleButton) << false;
    QTest::newRow("statistics, right") << 5 << int(Qt::RightButton) << false;
}

void tst_ListEvents::menusOnlyOnListScreens()
{
    QFETCH(int, screen);
    QFETCH(int, button);
    QFETCH(bool, opens);
    // Stand-in menus that count their preparations.
    QMenu menu;
    menu.addAction(QStringLiteral("stand-in"));
    std::array<int, 6> prepared{};
    // All six screens get a counting function, not just the one under test, so a menu fetched for
    // the wrong screen is noticed.
    for (int s = 0; s <= 5; ++s) {
        m_window->screenMenus().setMenu(s, [&prepared, &menu, s]() -> QMenu * {
            ++prepared.at(size_t(s));
            return &menu;
        });
    }
    show(screen);
    const QPoint at(40, 30);
    // The press lists its button among those held down, while the release has none held, as Qt
    // reports them for a real click. sendEvent returns after the handlers have run, so the
    // counters can be read at once.
    QMouseEvent press(QEvent::MouseButtonPress, at, vlv().viewport()->mapToGlobal(at),
                      Qt::MouseButton(button), Qt::MouseButton(button), {});
    QMouseEvent up(QEvent::MouseButtonRelease, at, vlv().viewport()->mapToGlobal(at),
                   Qt::MouseButton(button), Qt::NoButton, {});
    QCoreApplication::sendEvent(vlv().viewport(), &press);
    QCoreApplication::sendEvent(vlv().viewport(), &up);
    const int expected = opens ? 1 : 0;
    QCOMPARE(prepared.at(size_t(screen)), expected);
    // The sum rules out the other screens. For screen 2 with the right button the counters must be
    // 0, 0, 1, 0, 0, 0: the third equals 1 and so does the total.
    QCOMPARE(std::accumulate(prepared.begin(), prepared.end(), 0), expected);
    QCOMPARE(menu.isVisible(), opens);
    menu.close();
    // The functions set above refer to this function's local variables, so they are replaced
    // before those go out of scope.
    for (int s = 0; s <= 5; ++s)
        m_window->screenMenus().setMenu(s, []() -> QMenu * { return nullptr; });
}

void tst_ListEvents::searchScreen()
{
    cConnectionManager &connections = m_engine->connections();
    // This connection is left open on purpose: statisticsScreenTakesNothing checks that it
    // survives, and hostsScreen acts on its row.
    connections.AddNewConnection(PeerAddress + QLatin1Char(':') + m_peerPort);
    QTRY_COMPARE_WITH_TIMEOUT(connections.ConnectionsEstablished(), 1, WaitMs);

    // The second slot, so that the slot on screen is the one that downloads.
    show(frm_Main::HostScreen);
    // Set while another screen is showing, so that the switch to the search screen brings up this
    // slot.
    m_window->Last_Search_Window = 1;
    show(frm_Main::SearchScreenIndex);
    cSearchManager &searches = m_engine->searches();
    searches.screen().setQueryText(1, QStringLiteral("alpha"));
    QVERIFY(searches.StartSearch(1, false));
    // The hits arrive from the peer first and the list may take them over later, so the slot's
    // total and the visible rows are waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(searches.slot(1).totalHits(), 2, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), 2, WaitMs);

    selectRow(0);
    // Delete has no effect on search hits. The expected 0 also holds because no earlier test adds
    // a download.
    release(Qt::Key_Delete);
    QCOMPARE(downloadCount(), 0);
    // Enter downloads and stays.
    release(Qt::Key_Return);
    QCOMPARE(downloadCount(), 1);
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::SearchScreenIndex));
    // A double-click downloads and shows the downloads.
    doubleClickRow(1);
    QCOMPARE(downloadCount(), 2);
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::DownloadScreen));
    QCOMPARE(vlv().shownList(), m_window->list(m_engine->downloads()));
}

void tst_ListEvents::downloadsScreen()
{
    cDownloadManager &downloads = m_engine->downloads();
    // A download from an earlier run with part of its file: opening it asks first.
    const Globals &g = globals();
    QVERIFY(QDir().mkpath(g.TempDirectory));
    // 100 bytes on disk against a total of 1000 given below, so the download counts as unfinished
    // when it is opened.
    const QString temp = g.TempDirectory + QStringLiteral("/12part.bin");
    QVERIFY(writeFile(temp, QByteArray(100, 'p')));
    cDownloadServer source;
    source.dlsIP = PeerAddress;
    source.dlsPort = m_peerPort.toInt();
    source.dlsFileID = 3;
    downloads.AddDownloadFromLastSession("part.bin", temp, 1000, {source});
    const int before = downloadCount();
    show(frm_Main::DownloadScreen);
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), before, WaitMs);
    int row = -1;
    // The sort order decides where the new download appears, so its row is looked up. SortVal
    // gives a position counted from 1: a value of 3 means index 2 in the downloads list.
    for (int r = 0; r < shown().GetItemCount(); ++r) {
        if (downloads.downloads().at(downloads.SortVal(r) - 1)->downFilename == "part.bin")
            row = r;
    }
    QVERIFY(row >= 0);
    selectRow(row);

    release(Qt::Key_Return);
    QCOMPARE(m_questions.size(), 1);
    // The question names the temporary file, "12part.bin", and not the download's own name,
    // "part.bin".
    QVERIFY(m_questions.first().text.startsWith(QStringLiteral("12part.bin has not finished")));
    doubleClickRow(row);
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::DownloadScreen));
    QVERIFY(m_opened.isEmpty()); // both answered No

    // Delete takes away the entry together with its partial file. The lookup key is the file name
    // followed by the total size: "part.bin" and 1000 give "part.bin1000".
    release(Qt::Key_Delete);
    QCOMPARE(downloadCount(), before - 1);
    QVERIFY(!downloads.download(QStringLiteral("part.bin1000")));
    QVERIFY(!QFile::exists(temp));
}

void tst_ListEvents::uploadsScreen()
{
    QProcess curl;
    // curl runs as a separate process while the engine answers from this one.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--http1.0"), QStringLiteral("-s"), QStringLiteral("-o"),
                QStringLiteral("/dev/null"), QStringLiteral("--interface"), CurlAddress,
                QStringLiteral("http://%1:%2/get/1/a.txt")
                    .arg(ClientAddress)
                    .arg(m_engine->pool().listenPort())});
    QSignalSpy done(&curl, &QProcess::finished);
    // Waiting on the spy keeps this thread's event loop running, so the engine can go on serving
    // the request; a blocking waitForFinished would hold the loop up. If curl cannot be started,
    // finished is not emitted and the wait fails after its limit.
    QVERIFY(done.wait(WaitMs));
    QCOMPARE(curl.exitCode(), 0);
    cUploadManager &uploads = m_engine->uploads();
    QCOMPARE(uploads.count(), 1);

    show(frm_Main::UploadScreen);
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), 1, WaitMs);
    selectRow(0);
    const QUrl file = QUrl::fromLocalFile(m_shared + QStringLiteral("/a.txt"));
    release(Qt::Key_Return);
    // Opening an upload hands over the local file behind it. The list of URLs grows through the
    // test, so the double-click below must give the same file a second time.
    QCOMPARE(m_opened, QList<QUrl>{file});
    doubleClickRow(0);
    QCOMPARE(m_opened, QList<QUrl>({file, file}));
    release(Qt::Key_Delete);
    QCOMPARE(uploads.count(), 0);
}

void tst_ListEvents::libraryScreen()
{
    show(frm_Main::MonitorScreen);
    cLibrary &library = *m_engine->library();
    QTRY_VERIFY_WITH_TIMEOUT(shown().GetItemCount() >= 1, WaitMs);
    int row = -1;
    for (int r = 0; r < shown().GetItemCount(); ++r) {
        // Here SortVal is passed on unchanged as the key of the library row, without the
        // subtraction the downloads list needs.
        if (library.LibraryRows.value(library.SortVal(r)).name == QLatin1String("a.txt"))
            row = r;
    }
    QVERIFY(row >= 0);
    selectRow(row);
    const QUrl file = QUrl::fromLocalFile(m_shared + QStringLiteral("/a.txt"));
    release(Qt::Key_Return);
    QCOMPARE(m_opened, QList<QUrl>{file});
    doubleClickRow(row);
    QCOMPARE(m_opened, QList<QUrl>({file, file}));
    // Delete asks first; No keeps the file.
    release(Qt::Key_Delete);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().title, QStringLiteral("Confirm File Delete"));
    QVERIFY(QFile::exists(m_shared + QStringLiteral("/a.txt")));
}

void tst_ListEvents::statisticsScreenTakesNothing()
{
    show(frm_Main::StatsScreenIndex);
    const int downloads = downloadCount();
    const int connections = m_engine->connections().ConnectionsEstablished();
    // Enter and double-click on the hosts screen emit this signal, so an empty spy shows that the
    // statistics screen does not fall through to the hosts action.
    QSignalSpy info(&m_engine->connections(), &cConnectionManager::showSocketStats);
    // The list is hidden here; its events reach the handlers all the same.
    const QPoint at(10, 10);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vlv().viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vlv().viewport(), &dbl);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Delete}) {
        QKeyEvent down(QEvent::KeyPress, key, {});
        QCoreApplication::sendEvent(&vlv(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, {});
        QCoreApplication::sendEvent(&vlv(), &up);
    }
    QCOMPARE(downloadCount(), downloads);
    QCOMPARE(m_engine->connections().ConnectionsEstablished(), connections);
    QVERIFY(info.isEmpty());
    QVERIFY(m_questions.isEmpty());
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::StatsScreenIndex));
}

void tst_ListEvents::hostsScreen()
{
    cConnectionManager &connections = m_engine->connections();
    // Needs the connection opened in searchScreen; run on its own, this test would wait here in
    // vain.
    QTRY_COMPARE_WITH_TIMEOUT(connections.ConnectionsEstablished(), 1, WaitMs);
    show(frm_Main::HostScreen);
    QTRY_COMPARE_WITH_TIMEOUT(shown().GetItemCount(), 1, WaitMs);
    selectRow(0);
    QSignalSpy info(&connections, &cConnectionManager::showSocketStats);
    release(Qt::Key_Return);
    QCOMPARE(info.size(), 1);
    doubleClickRow(0);
    QCOMPARE(info.size(), 2);
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::HostScreen));
    release(Qt::Key_Delete);
    // Disconnecting may complete only after the key event has returned, hence the wait for the
    // count to reach 0.
    QTRY_COMPARE_WITH_TIMEOUT(connections.ConnectionsEstablished(), 0, WaitMs);
}

void tst_ListEvents::drops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("name"); // empty: nothing is added
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("fileIndex");
    // Scheme and command are recognised in capitals. The number after GET becomes the file index
    // 7, and the name is percent-decoded and lower-cased: "Second%20Song.MP3" becomes "second
    // song.mp3".
    const QByteArray get = "HTTP://" + PeerAddress.toUtf8() + ":6346/GET/7/Second%20Song.MP3";
    QTest::newRow("get link as text")
        << "text/plain" << get << QByteArray("second song.mp3") << PeerAddress << 7;
    // Without the get/number form the link counts as a web link: the whole URL becomes the
    // address, the index is a fixed marker, and the name is the last path part with its query, in
    // lower case. Only the first entry of the list is taken.
    const QByteArray page = "http://" + PeerAddress.toUtf8() + ":8080/Files/Page.html?x=1";
    QTest::newRow("web link, first of a URI list")
        << "text/uri-list" << page + "\r\nhttp://127.0.0.9/other.bin\r\n"
        << QByteArray("page.html?x=1") << QString::fromUtf8(page)
        << int(cDownloadServer::WebLinkFileID);
    // From here on each row must be refused: a scheme other than http, a port above 65535, a name
    // of two dots, line breaks within the link, and a format that is not text.
    QTest::newRow("ftp") << "text/plain" << QByteArray("ftp://127.0.0.4/x.zip") << QByteArray()
                         << QString() << 0;
    QTest::newRow("port 70000") << "text/plain" << QByteArray("http://127.0.0.4:70000/get/1/x.mp3")
                                << QByteArray() << QString() << 0;
    QTest::newRow("name refused") << "text/plain" << QByteArray("http://127.0.0.4:6346/get/1/..")
                                  << QByteArray() << QString() << 0;
    QTest::newRow("header in the address")
        << "text/plain" << QByteArray("http://127.0.0.4/a\r\nX-Evil: 1\r\n/b.zip") << QByteArray()
        << QString() << 0;
    QTest::newRow("not text") << "image/png" << QByteArray("http://127.0.0.4/x.png") << QByteArray()
                              << QString() << 0;
}

void tst_ListEvents::drops()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, name);
    // An accepted drop switches to the downloads, so each row has to start from the hosts screen
    // again.
    show(frm_Main::HostScreen);
    const int before = downloadCount();
    QMimeData mime;
    mime.setData(format, data);
    const QPoint at = vlv().viewport()->rect().center();
    // As in a real drag the enter event comes first, since Qt passes a drop on only to a widget
    // that accepted the enter.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vlv().viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vlv().viewport(), &drop);
    if (name.isEmpty()) {
        QCOMPARE(downloadCount(), before);
        QCOMPARE(m_window->CurrentScreen(), int(frm_Main::HostScreen));
        return;
    }
    QVERIFY(drop.isAccepted());
    // The source offers copy and link; the list has to settle on copy.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(downloadCount(), before + 1);
    const cDownload *added = m_engine->downloads().downloads().last();
    QCOMPARE(added->downFilename, name);
    // A link says nothing about the file's length, so the total stays at -1.
    QCOMPARE(added->downTotalSize, -1);
    QTEST(added->CurrentServer.dlsIP, "address");
    QTEST(int(added->CurrentServer.dlsFileID), "fileIndex");
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::DownloadScreen));
}

void tst_ListEvents::columnMenuHidesAndShows()
{
    show(frm_Main::DownloadScreen);
    ListModel &list = shown();
    const int columns = list.GetColumnCount();
    QVERIFY(columns > 3);
    QSignalSpy shownMenus(&vlv(), &MainListView::columnMenuShown);
    // Opens the menu as a right click on the header would. takeFirst removes the signal it reads,
    // so the second call returns its own menu and not the earlier one; null means no menu was
    // announced.
    const auto openMenu = [&]() -> QMenu * {
        QWidget *header = vlv().horizontalHeader()->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 5),
                                header->mapToGlobal(QPoint(20, 5)));
        QCoreApplication::sendEvent(header, &click);
        return shownMenus.isEmpty() ? nullptr : shownMenus.takeFirst().at(0).value<QMenu *>();
    };

    QMenu *menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("mnuPop"));
    QAction *item = menu->findChild<QAction *>(QStringLiteral("colHeader(2)"));
    QVERIFY(item);
    QVERIFY(item->isChecked());
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->grab().save(screenshotPath(QStringLiteral("listevents-column-menu.png"))));
    item->trigger();
    menu->close();
    // A hidden column is kept as width 0 and moved to the front of the order, so the visible ones
    // follow it.
    QCOMPARE(list.GetColumnWidths().at(2), 0);
    QCOMPARE(list.GetColumnOrder().first(), 2);

    menu = openMenu();
    QVERIFY(menu);
    item = menu->findChild<QAction *>(QStringLiteral("colHeader(2)"));
    QVERIFY(!item->isChecked());
    item->trigger();
    menu->close();
    // Showing the column again gives it a width of 80 and puts it at the end of the order.
    QCOMPARE(list.GetColumnWidths().at(2), 80);
    QCOMPARE(list.GetColumnOrder().last(), 2);
}

// The test class with Q_OBJECT is defined in this source file, so its moc output has to be
// included below it.
QTEST_MAIN(tst_ListEvents)
#include "tst_listevents.moc"
