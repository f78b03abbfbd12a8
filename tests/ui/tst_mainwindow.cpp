/*
 * Checks the main window by setting globals, building the window and then looking up its widgets
 * by object name to compare visibility and geometry. init gives each test and data row reset
 * globals, reset statistics and a new settings directory. A test changes the globals it cares
 * about before it calls loadWindow, because loading takes the start screen, the look, the graph
 * and the column widths from them. Expected positions are written in twips and converted with tw.
 * The refresh and close tests drive the engine's tick, the window's timer and the shutdown, and
 * read back the files written on closing.
 */
#include "cconnectionmanager.h"
#include "cinifile.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "cskin.h"
#include "cstat.h"
#include "ctimer.h"
#include "frm_main.h"
#include "globals.h"
#include "graphframe.h"
#include "inifile.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "monitorlist.h"
#include "prompt.h"
#include "skinbutton.h"
#include "statsframe.h"
#include "timescale.h"
#include "twips.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The layout expectations are computed from this size, and resize tests add to it.
const QSize WindowSize{800, 640};

} // namespace

// The main window over an engine of its own: the load, the screens and their layout, the
// one-second refresh and the close request with its shutdown.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadReportsItsProgress();
    void lastScreen_data();
    void lastScreen();
    void monitorWidths_data();
    void monitorWidths();
    void layout_data();
    void layout();
    void hideMeGivesTheGraphsPlaceToTheList();
    void monitorLayoutRewritesNumberToShow();
    void spyTakesHitsOnlyWhenShownAndNotPaused_data();
    void spyTakesHitsOnlyWhenShownAndNotPaused();
    void miniWindowIgnoresResize();
    void lastScreenWrittenFromTheMiniWindow();
    void statsFrameKeepsItsVisibilityOnResize();
    void minimisingWithoutATrayKeepsTheWindow();
    void viewGraphMenuTogglesLines();
    void skinnedScreenBarSwitches();
    void plainTabStripSwitchesOnce();
    void tickRefreshesByScreen_data();
    void tickRefreshesByScreen();
    void failingTickStepLeavesTheTimerRunning();
    void closeWithoutTransfersWritesEverything();
    void closeDuringTransfer_data();
    void closeDuringTransfer();

private:
    void loadWindow();
    // Searches all descendants by object name. The callers use the result without a null check, so
    // the name has to match an existing widget exactly.
    QWidget *control(const QString &name) const { return m_window->findChild<QWidget *>(name); }
    QRect listRect() const { return control(QStringLiteral("framVLV"))->geometry(); }

    // Declared so that destruction in reverse order removes the window, then the engine, then the
    // directory they use.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
};

void tst_MainWindow::initTestCase()
{
    // One factor for the whole run, set before any engine or window exists.
    TimeScale::setFactor(0.05);
}

void tst_MainWindow::init()
{
    resetGlobals();
    cStat::instance().reset();
    // A new directory for each test and data row, so that settings written by one cannot be read
    // by the next.
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    // Applied after loadSettings so that it holds whatever was loaded. closeDuringTransfer turns
    // it on again for itself.
    g.AutoConnect = false;
}

void tst_MainWindow::cleanup()
{
    // The askers set by the close tests refer to local variables of those tests, so none may
    // remain once the test has returned.
    Prompt::setAsker({});
    // The window was built on the engine and has to be gone before it.
    m_window.reset();
    m_engine.reset();
    resetGlobals();
    cStat::instance().reset();
}

void tst_MainWindow::loadWindow()
{
    m_engine = std::make_unique<cNetworkEngine>();
    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->resize(WindowSize);
    // Load comes before show, so the window first appears with its start screen already laid out.
    m_window->Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MainWindow::loadReportsItsProgress()
{
    m_engine = std::make_unique<cNetworkEngine>();
    m_window = std::make_unique<frm_Main>(*m_engine);
    QStringList lines;
    m_window->Load([&lines](const QString &line) { lines << line; });
    // The order of the steps is checked as well as their text.
    QCOMPARE(lines,
             QStringList({"Initializing Hosts", "Initializing Uploads", "Initializing Downloads",
                          "Initializing Searches", "Initializing Monitor"}));
    // Once the shutdown has begun a load does nothing.
    globals().ShuttingDown = true;
    frm_Main late(*m_engine);
    lines.clear();
    late.Load([&lines](const QString &line) { lines << line; });
    QVERIFY(lines.isEmpty());
    // The skipped load created no lists, so asking for the connections' list gives null.
    QVERIFY(!late.list(m_engine->connections()));
}

void tst_MainWindow::lastScreen_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("shownControl");
    // Saved screens 0, 3 and 5 are restored as they are. The mini window's number 6, the unknown 9
    // and -1 all lead back to the hosts screen, 0.
    QTest::newRow("hosts") << 0 << 0 << "chkAutoConnect";
    QTest::newRow("search shows slot 0") << 3 << 3 << "txt_Search(0)";
    QTest::newRow("statistics") << 5 << 5 << "fraStats";
    QTest::newRow("mini window saved") << 6 << 0 << "chkAutoConnect";
    QTest::newRow("out of range") << 9 << 0 << "chkAutoConnect";
    QTest::newRow("negative") << -1 << 0 << "chkAutoConnect";
}

void tst_MainWindow::lastScreen()
{
    QFETCH(int, saved);
    QFETCH(int, screen);
    QFETCH(QString, shownControl);
    globals().LastScreen = qint16(saved);
    loadWindow();
    QCOMPARE(m_window->CurrentScreen(), screen);
    // The search slot is not restored with the screen: it starts at 0 whichever screen was saved.
    QCOMPARE(m_window->Last_Search_Window, 0);
    // isHidden asks about the widget's own state and does not depend on whether its parents are
    // visible.
    QVERIFY(!control(shownControl)->isHidden());
}

void tst_MainWindow::monitorWidths_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("taken");
    // At least two numbers are needed for the setting to be taken, and further ones are kept. A
    // single number, an empty text or a word gives the default pair 3500;1100 as a whole; the
    // valid 1500 after "wide" is not kept.
    QTest::newRow("two") << "3000;1500"
                         << "3000;1500";
    QTest::newRow("more than two") << "3000;1500;9"
                                   << "3000;1500;9";
    QTest::newRow("one") << "2000"
                         << "3500;1100";
    QTest::newRow("empty") << ""
                           << "3500;1100";
    QTest::newRow("a word") << "wide;1500"
                            << "3500;1100";
}

void tst_MainWindow::monitorWidths()
{
    QFETCH(QString, setting);
    QFETCH(QString, taken);
    QCOMPARE(frm_Main::monitorWidthsFrom(setting), taken);
    globals().MonitorWidths = setting;
    loadWindow();
    // Only the first two widths are compared: "3000;1500;9" is cut to "3000;1500".
    const QString firstTwo = taken.section(QLatin1Char(';'), 0, 1);
    QCOMPARE(m_window->lv_Monitor().columnWidth(0), tw(firstTwo.section(';', 0, 0).toInt()));
    // Writing the settings reads the widths back from the list's columns, so this checks the way
    // from twips to pixels and back for the first two.
    cIniFile::instance().Write_Ini_File();
    QCOMPARE(globals().MonitorWidths.section(QLatin1Char(';'), 0, 1), firstTwo);
}

void tst_MainWindow::layout_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<QRect>("list");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    const int w = WindowSize.width();
    const int h = WindowSize.height();
    // The list area when no graph takes room: 90 twips free on each side and a top at 1750. The
    // height of h - 2130 leaves 380 twips below it for the status line.
    const QRect wide(tw(90), tw(1750), w - tw(180), h - tw(2130));
    QTest::newRow("hosts, graph on")
        << 0 << true << true << QRect(tw(90), tw(1750), w - tw(180), h - tw(4480))
        << QStringList{"picLegend", "Butt_Host", "txt_KeepConUp"}
        << QStringList{"cmdArray(2)", "txt_MaxUL"};
    QTest::newRow("hosts, graph off")
        << 0 << true << false << wide << QStringList{"chkAllowIncoming", "label(0)"}
        << QStringList{"picLegend"};
    QTest::newRow("hosts, normal look")
        << 0 << false << false << wide << QStringList{"cmdArray(2)", "tsMain"}
        << QStringList{"Butt_Host", "Butt_pic(0)"};
    QTest::newRow("uploads") << 1 << true << true << wide
                             << QStringList{"txt_MaxUL", "Butt_Uploads(0)", "Butt_Uploads(1)"}
                             << QStringList{"picLegend", "chkAutoConnect"};
    QTest::newRow("uploads, normal look")
        << 1 << false << false << wide << QStringList{"cmdArray(2)", "cmdArray(3)"}
        << QStringList{"Butt_Uploads(0)", "cmdArray(4)"};
    QTest::newRow("downloads") << 2 << true << false << wide
                               << QStringList{"txt_MaxDL", "Butt_Downloads(2)"}
                               << QStringList{"txt_MaxUL"};
    QTest::newRow("downloads, normal look")
        << 2 << false << false << wide << QStringList{"cmdArray(2)", "cmdArray(3)", "cmdArray(4)"}
        << QStringList{};
    // The search controls need more room, so the list starts at 2070 and ends 630 twips above the
    // bottom edge. The found label sits just below that, at 585 or 615 depending on the look.
    QTest::newRow("search") << 3 << true << false
                            << QRect(tw(90), tw(2070), w - tw(180), h - tw(2700))
                            << QStringList{"txt_Search(0)", "opt_Search(3)", "Butt_Search_Stop",
                                           "lbl_Found", "cmbFileType(0)"}
                            << QStringList{"txt_Search(1)", "chk_Spy", "opt_Search(4)"};
    // The null rectangle stands for "no list on this screen" and makes layout skip its list
    // checks.
    QTest::newRow("statistics") << 5 << false << true << QRect() << QStringList{"fraStats"}
                                << QStringList{"framVLV", "picLegend"};
}

void tst_MainWindow::layout()
{
    QFETCH(int, screen);
    QFETCH(bool, skinned);
    QFETCH(bool, graph);
    QFETCH(QRect, list);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    globals().Skinning = skinned;
    globals().GraphOn = graph;
    // No data row uses screen 4, so starting there makes switchScreen below a real change for
    // every row.
    globals().LastScreen = 4;
    loadWindow();
    m_window->switchScreen(screen);
    for (const QString &name : shown)
        QVERIFY2(!control(name)->isHidden(), qPrintable(name));
    for (const QString &name : hidden)
        QVERIFY2(control(name)->isHidden(), qPrintable(name));
    // Skipped for the statistics screen, where the list is hidden and its size has no meaning.
    if (!list.isNull())
        QCOMPARE(listRect(), list);
    if (screen == 0 && graph)
        QCOMPARE(
            control(QStringLiteral("picLegend"))->geometry(),
            QRect(tw(90), WindowSize.height() - tw(2625), WindowSize.width() - tw(180), tw(2250)));
    // The status line below the list in both looks.
    QCOMPARE(control(QStringLiteral("lbl_Stats"))->y(), WindowSize.height() - tw(405));
    if (screen == 3)
        QCOMPARE(control(QStringLiteral("lbl_Found"))->y(),
                 WindowSize.height() - tw(skinned ? 585 : 615));
    if (screen == 5)
        QCOMPARE(
            control(QStringLiteral("fraStats"))->geometry(),
            QRect(tw(90), tw(900), WindowSize.width() - tw(180), WindowSize.height() - tw(1350)));

    // A resize lays the screen out again; a window smaller than the layout needs gives
    // empty sizes, never negative ones.
    m_window->resize(WindowSize + QSize(100, 60));
    // The margins are fixed, so the list takes the whole growth of 100 by 60 pixels.
    if (!list.isNull())
        QCOMPARE(listRect().size(), list.size() + QSize(100, 60));
    // Subtracting the fixed margins from a height of 60 would go below zero, which is the case the
    // check is after.
    m_window->resize(200, 60);
    QVERIFY(listRect().width() >= 0 && listRect().height() >= 0);

    // Leaving the screen hides what it showed.
    m_window->switchScreen(screen == 1 ? 2 : 1);
    for (const QString &name : shown) {
        // The list frame, the tab strip and the command buttons are shared between screens and may
        // rightly stay visible on the next one.
        if (name != QLatin1String("framVLV") && name != QLatin1String("tsMain") &&
            !name.startsWith(QLatin1String("cmdArray")))
            QVERIFY2(control(name)->isHidden(), qPrintable(name));
    }
}

void tst_MainWindow::hideMeGivesTheGraphsPlaceToTheList()
{
    globals().GraphOn = true;
    loadWindow();
    const int withGraph = listRect().height();
    // Entry 3 of this menu hides the graph. It switches off the grapher and the global setting
    // together, so the choice outlasts the current view.
    m_window->mnuGraphs_Click(3);
    QVERIFY(!m_window->TheGraph().Enabled);
    QVERIFY(!globals().GraphOn);
    QVERIFY(control(QStringLiteral("picLegend"))->isHidden());
    // The list grows by the difference between the two bottom margins used in layout_data, 4480
    // and 2130 twips.
    QCOMPARE(listRect().height(), withGraph + tw(4480) - tw(2130));
    // The graph stays hidden when the hosts screen comes back.
    m_window->switchScreen(1);
    m_window->switchScreen(0);
    QVERIFY(control(QStringLiteral("picLegend"))->isHidden());
}

void tst_MainWindow::monitorLayoutRewritesNumberToShow()
{
    loadWindow();
    m_window->switchScreen(4);
    // The global is overwritten by the layout with the number of rows that fit on a page of the
    // monitor list, whatever it held before.
    const int first = globals().NumberToShow;
    QCOMPARE(first, m_window->lv_Monitor().rowsPerPage());
    QVERIFY(first > 0);
    // More height must mean more rows, and the value has to follow on a resize as well as on a
    // screen switch.
    m_window->resize(WindowSize + QSize(0, 200));
    QVERIFY(globals().NumberToShow > first);
    QCOMPARE(globals().NumberToShow, m_window->lv_Monitor().rowsPerPage());
    // The monitor list ends at the splitter, the library starts after it.
    const QWidget *split = control(QStringLiteral("picSplit"));
    QCOMPARE(split->x(), globals().SplitterPosition);
    // QRect::right() is the last pixel inside the rectangle: x 0 and width 200 give 199. Adding 1
    // gives the first pixel after the list, where the splitter has to begin.
    QCOMPARE(control(QStringLiteral("Frame1"))->geometry().right() + 1, split->x());
    QCOMPARE(listRect().x(), split->x() + split->width());
}

void tst_MainWindow::spyTakesHitsOnlyWhenShownAndNotPaused_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("running") << false;
    QTest::newRow("paused") << true;
}

void tst_MainWindow::spyTakesHitsOnlyWhenShownAndNotPaused()
{
    QFETCH(bool, paused);
    loadWindow();
    cSearchManager &searches = m_engine->searches();
    // Chosen before the switch, so the search screen opens directly on the spy tab.
    m_window->Last_Search_Window = cSearchManager::SpyTab;
    qobject_cast<QCheckBox *>(control(QStringLiteral("chk_Spy")))->setChecked(paused);
    // Being selected is not enough; while another screen is shown the spy stays inactive even when
    // it is not paused.
    QVERIFY(!searches.SpyActive());
    m_window->switchScreen(3);
    QVERIFY(!control(QStringLiteral("chk_Spy"))->isHidden());
    QVERIFY(control(QStringLiteral("Butt_Search_Stop"))->isHidden());
    QCOMPARE(searches.SpyActive(), !paused);
    // Leaving the search screen ends the spying without any change to the pause box.
    m_window->switchScreen(0);
    QVERIFY(!searches.SpyActive());
}

void tst_MainWindow::miniWindowIgnoresResize()
{
    loadWindow();
    const QRect list = listRect();
    const QRect status = control(QStringLiteral("lbl_Stats"))->geometry();
    // The mini window has its own small size, so the normal controls must keep their geometry
    // until a full screen returns.
    m_window->switchScreen(frm_Main::MiniScreen);
    m_window->resize(WindowSize + QSize(120, 80));
    QCOMPARE(listRect(), list);
    QCOMPARE(control(QStringLiteral("lbl_Stats"))->geometry(), status);
}

void tst_MainWindow::lastScreenWrittenFromTheMiniWindow()
{
    loadWindow();
    m_window->switchScreen(2);
    m_window->switchScreen(frm_Main::MiniScreen);
    cIniFile::instance().Write_Ini_File();
    // The mini window is not stored as the last screen; the full screen shown before it is, here
    // 2.
    QCOMPARE(globals().LastScreen, 2);
    m_window->switchScreen(4);
    cIniFile::instance().Write_Ini_File();
    QCOMPARE(globals().LastScreen, 4);
}

void tst_MainWindow::statsFrameKeepsItsVisibilityOnResize()
{
    globals().LastScreen = 5;
    loadWindow();
    QWidget *frame = control(QStringLiteral("fraStats"));
    QVERIFY(!frame->isHidden());
    frame->hide();
    // The resize may lay out the frame but must not show it. The hidden frame still gets its new
    // width: 840 pixels less 180 twips of margin.
    m_window->resize(WindowSize + QSize(40, 40));
    QVERIFY(frame->isHidden());
    QCOMPARE(frame->width(), WindowSize.width() + 40 - tw(180));
    // This call, unlike the resize, is what makes the frame visible again.
    m_window->ShowStatsScreen(true, false);
    QVERIFY(!frame->isHidden());
}

void tst_MainWindow::minimisingWithoutATrayKeepsTheWindow()
{
    // Offscreen has no tray: a hidden window could never come back.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    loadWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->showMinimized();
    // The change of window state can be delivered through the event loop, so the events are
    // processed before the check.
    QCoreApplication::processEvents();
    QVERIFY(m_window->isVisible());
}

void tst_MainWindow::viewGraphMenuTogglesLines()
{
    globals().GraphOn = true;
    loadWindow();
    cGrapher &graph = m_window->TheGraph();
    GraphFrame &frame = m_window->picLegend();
    // Starts with all eight flags off, so each later change comes from one menu click. The input
    // may use 0, while getEnables answers in True and False.
    graph.applyEnables(QStringLiteral("0;0;0;0;0;0;0;0"));
    frame.refresh();
    // "Tota&l" is line 6: its name and value labels follow the tick.
    m_window->mnuViewGraph_Click(8);
    QVERIFY(m_window->mnuViewGraph(8)->isChecked());
    QVERIFY(graph.LineEnables(6));
    QVERIFY(!frame.legend(6).isHidden());
    QVERIFY(!frame.legend(13).isHidden());
    m_window->mnuViewGraph_Click(8);
    QVERIFY(!graph.LineEnables(6));
    QVERIFY(frame.legend(6).isHidden());
    // The grid has no legend; a separator changes only its tick.
    m_window->mnuViewGraph_Click(10);
    QVERIFY(graph.LineEnables(cGrapher::GridLine));
    m_window->mnuViewGraph_Click(3);
    QCOMPARE(graph.getEnables(), QStringLiteral("False;False;False;False;False;False;False;True"));
}

void tst_MainWindow::tickRefreshesByScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<bool>("graphFed");
    // The graph gets new values only while the hosts screen is shown with the graph on. The
    // remaining rows each break one of the two conditions.
    QTest::newRow("hosts, graph on") << 0 << true << true;
    QTest::newRow("hosts, graph off") << 0 << false << false;
    QTest::newRow("monitor") << 4 << true << false;
    QTest::newRow("mini window") << 6 << true << false;
    QTest::newRow("statistics") << 5 << true << false;
}

void tst_MainWindow::tickRefreshesByScreen()
{
    QFETCH(int, screen);
    QFETCH(bool, graph);
    QFETCH(bool, graphFed);
    globals().GraphOn = graph;
    loadWindow();
    m_window->mnuViewGraph_Click(0);
    m_window->switchScreen(screen);
    QSignalSpy refreshed(m_window.get(), &frm_Main::refreshing);
    // Calls the tick directly instead of waiting for the timer, so exactly one refresh is
    // expected.
    m_engine->statsTick();
    QCOMPARE(refreshed.count(), 1);
    // Every screen gets the statistics: the status line.
    QCOMPARE(m_window->lbl_Stats().text(), cStat::instance().StatusLine);
    QVERIFY(!m_window->lbl_Stats().text().trimmed().isEmpty());
    // "--" is what the legend shows until the graph has received a value, so any other text proves
    // that it was fed.
    QCOMPARE(m_window->TheGraph().legendValue(0) != QLatin1String("--"), graphFed);
    if (screen == 5)
        QVERIFY(m_window->fraStats().value(14)->text() != QLatin1String("--"));
}

void tst_MainWindow::failingTickStepLeavesTheTimerRunning()
{
    globals().GraphOn = true;
    loadWindow();
    m_window->mnuViewGraph_Click(0);
    int ticks = 0;
    connect(m_window.get(), &frm_Main::refreshing, this, [&ticks] {
        // Thrown from a slot of the refresh signal, so the exception passes through the middle of
        // the window's own tick. Only the first tick fails; the later ones run to the end.
        if (++ticks == 1)
            throw std::runtime_error("a failing step");
    });
    m_window->tmrUpdate().setEnabled(true);
    // A second tick can come only if the timer survived the exception of the first.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 10000);
    QVERIFY(m_window->tmrUpdate().Enabled());
    // The first tick ended before the graph; a later one fed it.
    QTRY_VERIFY(m_window->TheGraph().legendValue(0) != QLatin1String("--"));
}

void tst_MainWindow::closeWithoutTransfersWritesEverything()
{
    globals().LastScreen = 2;
    loadWindow();
    QSignalSpy unloaded(m_window.get(), &frm_Main::unloaded);
    bool asked = false;
    Prompt::setAsker([&asked](const Prompt::Question &, Prompt::Reply) { asked = true; });
    // With no transfer running, close() completes the shutdown before it returns, so the results
    // can be checked without waiting.
    m_window->close();
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!asked);
    QVERIFY(globals().ShuttingDown);
    QVERIFY(!m_window->tmrUpdate().Enabled());
    // The files are looked for in this test's own directory, which was new and empty at init.
    const QDir home(m_home->path());
    for (const char *file : {"corvalen.ini", "hosts.txt", "downloads.txt"})
        QVERIFY2(QFile::exists(home.filePath(QLatin1String(file))), file);
    QCOMPARE(readIniValue(home.filePath(QStringLiteral("corvalen.ini")),
                          QStringLiteral("General GUI"), QStringLiteral("LastScreen"), {}),
             QStringLiteral("2"));
}

void tst_MainWindow::closeDuringTransfer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("unloadsAtOnce");
    // Yes waits for the transfers to end, No unloads immediately, and Cancel keeps the window
    // open.
    QTest::newRow("yes") << int(Prompt::Answer::Yes) << false;
    QTest::newRow("no") << int(Prompt::Answer::No) << true;
    QTest::newRow("cancel") << int(Prompt::Answer::Cancel) << false;
}

void tst_MainWindow::closeDuringTransfer()
{
    QFETCH(int, answer);
    QFETCH(bool, unloadsAtOnce);
    Globals &g = globals();
    // init switched this off; here it has to be on to show that answering Yes turns it off.
    g.AutoConnect = true;
    g.AllowIncoming = true;
    loadWindow();
    m_engine->startOnFreePort();
    // As the start-up leaves it with auto-connect on.
    m_window->chkAutoConnect().setChecked(true);
    QVERIFY(m_engine->connections().AutoConnect());
    // Raises the count of running downloads without any real transfer, which is enough for the
    // close request to ask.
    cStat::instance().AddDownload();
    QSignalSpy unloaded(m_window.get(), &frm_Main::unloaded);
    Prompt::Question asked;
    Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply reply) {
        asked = question;
        // The reply is given during close(), so its effect is already visible on the next line.
        reply(Prompt::Answer(answer));
    });
    m_window->close();
    QCOMPARE(asked.title, QStringLiteral("File Transfers In Progress"));
    QCOMPARE(asked.buttons, Prompt::Buttons::YesNoCancel);
    QVERIFY(asked.text.endsWith(QLatin1String("Corvalen will close now.\r\n")));
    QCOMPARE(unloaded.count(), unloadsAtOnce ? 1 : 0);
    // After No and Cancel the auto-connect box stays ticked, and neither case has anything to wait
    // for.
    if (Prompt::Answer(answer) != Prompt::Answer::Yes) {
        QVERIFY(m_window->chkAutoConnect().isChecked());
        return;
    }
    // Yes: both boxes off, the window stays until the last transfer ends, then unloads by
    // itself; the settings keep the flags from before.
    QVERIFY(!m_window->chkAutoConnect().isChecked());
    QVERIFY(!m_window->chkAllowIncoming().isChecked());
    QVERIFY(!m_engine->connections().AutoConnect());
    // Gives the window time to unload too early. With one download still counted it must not.
    QTest::qWait(200);
    QCOMPARE(unloaded.count(), 0);
    // Ends the only counted download. The window notices this later by itself, hence the wait.
    cStat::instance().LoseADownload();
    QTRY_COMPARE_WITH_TIMEOUT(unloaded.count(), 1, 15000);
    const QString ini = QDir(m_home->path()).filePath(QStringLiteral("corvalen.ini"));
    // Both boxes are off by now, so "True" in the file can only be the state from before the
    // question.
    for (const char *key : {"AutoConnect", "AllowIncoming"})
        QCOMPARE(readIniValue(ini, QStringLiteral("Hosts"), QLatin1String(key), {}),
                 QStringLiteral("True"));
}

void tst_MainWindow::skinnedScreenBarSwitches()
{
    loadWindow();
    // The skinned look is selected explicitly, since the press states below belong to its buttons.
    m_window->skin().setStatus(true);
    QVERIFY(m_window->skin().Status());
    int optionsOpened = 0;
    m_window->setOptionsOpener([&optionsOpened] { ++optionsOpened; });
    const auto button = [this](int i) -> SkinButton & {
        // The buttons for the entries 0 to 6 follow one another in the enumeration, so the number
        // is added to the first.
        return m_window->skinButton(SkinSheet::Element(SkinSheet::ScreenButton0 + i));
    };
    // Numbers of all buttons now drawn as pressed, in rising order. Comparing the whole list also
    // catches a button that failed to come back up.
    const auto pressedButtons = [&button] {
        QList<int> pressed;
        for (int i = 0; i <= 6; ++i)
            if (button(i).isPressed())
                pressed << i;
        return pressed;
    };

    m_window->ShowScreen(2);
    QCOMPARE(m_window->CurrentScreen(), 2);
    QCOMPARE(pressedButtons(), QList<int>{2});

    // In ShowScreen 6 is the options entry, whereas switchScreen takes 6 as the mini window. The
    // options open over the current screen, which stays 2 with its button pressed.
    m_window->ShowScreen(6);
    QCOMPARE(optionsOpened, 1);
    QCOMPARE(m_window->CurrentScreen(), 2);
    QCOMPARE(pressedButtons(), QList<int>{2});

    // Released outside: a button that is not current goes back, the current one stays.
    const QPoint outside(-5, -5);
    QTest::mousePress(&button(4), Qt::LeftButton);
    // During the press both are down: the current screen's button and the one under the mouse.
    QCOMPARE(pressedButtons(), QList<int>({2, 4}));
    QTest::mouseRelease(&button(4), Qt::LeftButton, {}, outside);
    QCOMPARE(pressedButtons(), QList<int>{2});
    QTest::mousePress(&button(2), Qt::LeftButton);
    QTest::mouseRelease(&button(2), Qt::LeftButton, {}, outside);
    QCOMPARE(pressedButtons(), QList<int>{2});
    QCOMPARE(m_window->CurrentScreen(), 2);

    // Released inside: the click switches, whichever mouse button pressed it.
    QTest::mouseClick(&button(5), Qt::RightButton);
    QCOMPARE(m_window->CurrentScreen(), 5);
    QCOMPARE(pressedButtons(), QList<int>{5});
}

void tst_MainWindow::plainTabStripSwitchesOnce()
{
    loadWindow();
    m_window->skin().setStatus(false);
    QVERIFY(!m_window->skin().Status());
    auto *tabs = m_window->findChild<QTabBar *>(QStringLiteral("tsMain"));
    QVERIFY(tabs && !tabs->isHidden());
    int optionsOpened = 0;
    m_window->setOptionsOpener([&optionsOpened] { ++optionsOpened; });

    m_window->ShowScreen(4);
    QCOMPARE(m_window->CurrentScreen(), 4);
    // The tab strip has to follow a switch made from code, not only the user's click.
    QCOMPARE(tabs->currentIndex(), 4);
    // isVisibleTo takes the parents up to the window into account, which isHidden does not.
    QVERIFY(control(QStringLiteral("lv_Monitor"))->isVisibleTo(m_window.get()));

    m_window->ShowScreen(6);
    // Exactly one opening: setting the tab from code must not trigger the options a second time.
    QCOMPARE(optionsOpened, 1);
    QCOMPARE(m_window->CurrentScreen(), 4);

    // The user's click on a tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(m_window->CurrentScreen(), 1);
    QVERIFY(!control(QStringLiteral("lv_Monitor"))->isVisibleTo(m_window.get()));
    QVERIFY(control(QStringLiteral("chkAutoClearUploads"))->isVisibleTo(m_window.get()));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
