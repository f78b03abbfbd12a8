/*
 * Exercises the monitor and library screen on a real window by sending mouse events and triggering
 * menu items, then checking geometry, list rows and global settings. init gives each test fresh
 * globals and a temporary home; loadWindow then builds the engine, unless the test has made one
 * already, and the startup object that provides the window. Queries go straight into the engine's
 * monitor through NewSearch, so no peers are needed, and only the library menu test starts a
 * library server. The newest query stands in row 0, and the row numbers used in the tests depend
 * on that.
 */
#include "clibrary.h"
#include "cmonitor.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "cstat.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "librarymenu.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "mainwindowstartup.h"
#include "monitorcontrols.h"
#include "monitorlist.h"
#include "monitorsplitter.h"
#include "prompt.h"
#include "screenmenus.h"
#include "screenshotpath.h"
#include "timescale.h"
#include "twips.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int WaitMs = 30000;

} // namespace

// The monitor and library screen on the real window: the splitter, the monitor's boxes,
// double-click and menu, and the library menu over a running library server.
class tst_MonitorControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitterDrop_data();
    void splitterDrop();
    void otherButtonEndsTheDragWhereThePointerIs();
    void releaseWithoutADragOnlyRepaints();
    void menuNeedsAFocusedRow();
    void menuCaptionsShowTheQueryAsItStands_data();
    void menuCaptionsShowTheQueryAsItStands();
    void menuItemsActOnTheRightClickedQuery();
    void doubleClickBansTheRowUnderThePointer();
    void matchesOnlyRenamesTheColumnAndEmptiesTheList();
    void monitorOnEmptiesTheListWhenTicked();
    void libraryMenuAsksBeforeDeleting();

private:
    void loadWindow();
    // Usable only after loadWindow, because the startup object is dereferenced without a check.
    // The same holds for the accessors below that go through the window.
    frm_Main &window() const { return m_startup->window(); }
    MonitorControls &monitor() const { return *window().findChild<MonitorControls *>(); }
    cMonitor &queries() const { return m_engine->searches().monitor(); }
    // Finds a child by type and object name at any depth; the result is null if either does not
    // match.
    template <typename T> T *control(const QString &name) const
    {
        return window().findChild<T *>(name);
    }
    QWidget *splitter() const { return control<QWidget>(QStringLiteral("picSplit")); }
    QWidget *frame1() const { return control<QWidget>(QStringLiteral("Frame1")); }
    // A left-button drag of the splitter from its middle to the window's x.
    void dragSplitterTo(int x);
    QPoint rowCentre(int row) const;
    void rightClick(const QPoint &at);
    void rightClickRow(int row) { rightClick(rowCentre(row)); }
    void doubleClick(const QPoint &at);

    // Members are destroyed from last to first, so the window goes before its engine and the
    // engine before the home directory. cleanup resets the first two in that same order, and the
    // directory stays until the next init replaces it.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStartup> m_startup;
};

// Set once for the whole run, before an engine or window exists; init and cleanup leave it alone.
void tst_MonitorControls::initTestCase()
{
    TimeScale::setFactor(0.05);
}

// Runs before each test and each data row. The window is not built yet, so a test can still change
// these globals before it calls loadWindow, as the one for the monitor box does with MonitorOn.
void tst_MonitorControls::init()
{
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    g.AutoConnect = false;
    // The window opens on the screen stored here, and loadWindow checks that it is MonitorScreen.
    g.LastScreen = 4;
    g.MonitorOn = true;
}

// Runs after a failed test too. The asker goes first because it may hold references to locals of a
// test that has already returned, and the window goes before the engine it was built on.
void tst_MonitorControls::cleanup()
{
    Prompt::setAsker({});
    m_startup.reset();
    m_engine.reset();
    resetGlobals();
    cStat::instance().reset();
}

void tst_MonitorControls::loadWindow()
{
    // An engine made by the test is kept. The library menu test relies on this to have its server
    // running and the first scan done before the window opens.
    if (!m_engine)
        m_engine = std::make_unique<cNetworkEngine>();
    m_startup = std::make_unique<MainWindowStartup>(*m_engine);
    m_startup->load({});
    // The splitter tests work out their expected widths from 800 and the library list's height
    // from 640, so these numbers must change together.
    window().resize(800, 640);
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QCOMPARE(window().CurrentScreen(), int(frm_Main::MonitorScreen));
}

// Mouse events take positions relative to the splitter, so split->x() is taken off the window's x.
// The splitter puts its left edge at the pointer, not the middle where it was gripped.
void tst_MonitorControls::dragSplitterTo(int x)
{
    QWidget *split = splitter();
    const QPoint grip(split->width() / 2, split->height() / 2);
    QTest::mousePress(split, Qt::LeftButton, {}, grip);
    QVERIFY(window().findChild<MonitorSplitter *>()->dragging());
    // A third of the way first: the splitter follows the pointer.
    const int partWay = split->x() + (x - split->x()) / 3;
    // With the splitter at 500 and a target of 200, partWay is 500 + (200 - 500) / 3 = 400, and
    // the event goes to -100 in the splitter's own coordinates.
    QTest::mouseMove(split, QPoint(partWay - split->x(), grip.y()));
    QTRY_COMPARE(split->x(), partWay);
    // The position is worked out from the splitter's new x, so the move above must have taken
    // effect before this line.
    QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(x - split->x(), grip.y()));
}

// dropAt is the pointer's x in the window and monitorWidth the frame width that must result. Drops
// at 50 or less give 50, drops from 750 on give 750, and those between give dropAt less tw(90).
// The limit is on the pointer and not on the width, so 51 gives 51 - tw(90) with no second limit
// at 50.
void tst_MonitorControls::splitterDrop_data()
{
    QTest::addColumn<int>("dropAt");
    QTest::addColumn<int>("monitorWidth");
    const int scaleWidth = 800;
    QTest::newRow("left of the margin") << 40 << 50;
    QTest::newRow("at the margin") << 50 << 50;
    QTest::newRow("just past the margin: the frame ends at the splitter") << 51 << 51 - tw(90);
    QTest::newRow("middle") << 400 << 400 - tw(90);
    QTest::newRow("near the right edge") << scaleWidth - 30 << scaleWidth - 50;
    QTest::newRow("at the right margin") << scaleWidth - 50 << scaleWidth - 50;
}

void tst_MonitorControls::splitterDrop()
{
    QFETCH(int, dropAt);
    QFETCH(int, monitorWidth);
    // The bare calculation is checked before the window, so a failure shows whether the formula or
    // the layout is at fault.
    QCOMPARE(MonitorSplitter::monitorWidth(dropAt, tw(90), 800), monitorWidth);
    loadWindow();
    QWidget *split = splitter();
    const QRect monitorBefore = window().lv_Monitor().geometry();
    dragSplitterTo(dropAt);
    QCOMPARE(frame1()->width(), monitorWidth);
    QCOMPARE(window().lv_Monitor().geometry(), QRect(0, 0, monitorWidth, monitorBefore.height()));
    // The splitter does not rest where it was dropped: a drop at 400 leaves it at 400 - tw(90) +
    // tw(75), a little left of the pointer.
    QCOMPARE(split->x(), monitorWidth + tw(75));
    // The library takes the rest of the width.
    const QRect list = control<QWidget>(QStringLiteral("framVLV"))->geometry();
    // The frame and the library share 800 - tw(270), so what one gains the other loses. The
    // library's top and height do not depend on the drop.
    QCOMPARE(list, QRect(frame1()->x() + monitorWidth + split->width(), tw(1750),
                         800 - tw(270) - monitorWidth, 640 - tw(2130)));
    // At rest the splitter has the window's background colour again.
    QCOMPARE(split->palette().color(QPalette::Window), window().palette().color(QPalette::Window));
    QVERIFY(!window().findChild<MonitorSplitter *>()->dragging());
}

// Pressing another button while the left one is still held ends the drag at once, with the same
// result as a drop at x 300.
void tst_MonitorControls::otherButtonEndsTheDragWhereThePointerIs()
{
    loadWindow();
    QWidget *split = splitter();
    const QPoint grip(split->width() / 2, 20);
    QTest::mousePress(split, Qt::LeftButton, {}, grip);
    // While dragged it shows the window's foreground colour.
    QCOMPARE(split->palette().color(QPalette::Window),
             window().palette().color(QPalette::WindowText));
    QTest::mousePress(split, Qt::RightButton, Qt::NoModifier, QPoint(300 - split->x(), 20));
    QVERIFY(!window().findChild<MonitorSplitter *>()->dragging());
    QCOMPARE(frame1()->width(), 300 - tw(90));
    // The releases that follow change nothing more.
    QTest::mouseRelease(split, Qt::RightButton, {}, QPoint(2, 20));
    QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(2, 20));
    QCOMPARE(frame1()->width(), 300 - tw(90));
    QCOMPARE(split->x(), 300 - tw(90) + tw(75));
}

// A release with no press before it must not be taken for a drop, so neither the splitter nor the
// frame may move.
void tst_MonitorControls::releaseWithoutADragOnlyRepaints()
{
    loadWindow();
    const QRect split = splitter()->geometry();
    const QRect frame = frame1()->geometry();
    QTest::mouseRelease(splitter(), Qt::LeftButton, {}, QPoint(200, 20));
    QCOMPARE(splitter()->geometry(), split);
    QCOMPARE(frame1()->geometry(), frame);
}

void tst_MonitorControls::doubleClick(const QPoint &at)
{
    // The first click's press, then the second click's double-click event.
    QWidget *viewport = window().lv_Monitor().viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// Gives the centre of the cell in column 0, in the viewport's coordinates, which is where the
// mouse helpers send their events. The row must exist.
QPoint tst_MonitorControls::rowCentre(int row) const
{
    MonitorList &list = window().lv_Monitor();
    return list.visualRect(list.model()->index(row, 0)).center();
}

void tst_MonitorControls::rightClick(const QPoint &at)
{
    // As the platform does it: the press, the context menu request, the release.
    QWidget *viewport = window().lv_Monitor().viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    // A press made by QTest goes straight to the widget and brings no context menu event, so one
    // is sent by hand. sendEvent returns only after it has been handled, which keeps it ahead of
    // the release.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &request);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
}

void tst_MonitorControls::menuNeedsAFocusedRow()
{
    loadWindow();
    MonitorList &list = window().lv_Monitor();
    QMenu &menu = monitor().mnuMonitorPop();
    // Counting aboutToShow also catches a menu that opens and closes again before its visibility
    // could be looked at.
    QSignalSpy shown(&menu, &QMenu::aboutToShow);
    // The whole page of queries is kept from the start.
    QCOMPARE(globals().NumberToShow, list.rowsPerPage());
    // Both queries added below need a row of their own.
    QVERIFY(list.rowsPerPage() > 2);
    // An empty list: no row to take.
    rightClick(QPoint(20, 20));
    QCOMPARE(shown.count(), 0);

    queries().NewSearch("first query", 0);
    queries().NewSearch("second query", 0);
    QCOMPARE(list.model()->rowCount(), 2);
    // A left click focuses a row but opens nothing, also when the pointer moves on.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(1));
    QTest::mouseMove(list.viewport(), rowCentre(0));
    QCOMPARE(shown.count(), 0);
    rightClickRow(0);
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(shown.count(), 1);
    // The left click had focused row 1, so this shows that the right click moved the focus to row
    // 0, where the newer query stands.
    QCOMPARE(monitor().tag(), QByteArray("second query"));
    // Items count from 0: 0 bans the query, 1 searches for it, 2 empties the list, and 3 stays
    // hidden here.
    QVERIFY(!monitor().mnuMonitor(3)->isVisible());
    QVERIFY(menu.grab().save(screenshotPath(QStringLiteral("monitor-menu.png"))));
    menu.hide();
}

// Menu text takes a single & as the mark of an access key and a tab as the start of the shortcut
// column. Each & must therefore be doubled, so that && becomes &&&&, and a tab must become a
// space.
void tst_MonitorControls::menuCaptionsShowTheQueryAsItStands_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("ban");
    QTest::addColumn<QString>("search");
    QTest::newRow("plain") << QByteArray("jazz mp3") << "Ban \"jazz mp3\""
                           << "Search for \"jazz mp3\"";
    QTest::newRow("ampersands doubled")
        << QByteArray("rock & roll &&") << "Ban \"rock && roll &&&&\""
        << "Search for \"rock && roll &&&&\"";
    QTest::newRow("a tab is no shortcut") << QByteArray("a\tb") << "Ban \"a b\""
                                          << "Search for \"a b\"";
    // The bytes c3 a9 are one letter in UTF-8, so a caption built byte by byte would show two
    // wrong ones.
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("Ban \"café\"")
                           << QString::fromUtf8("Search for \"café\"");
}

void tst_MonitorControls::menuCaptionsShowTheQueryAsItStands()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, ban);
    QFETCH(QString, search);
    loadWindow();
    queries().NewSearch(query, 0);
    rightClickRow(0);
    QMenu &menu = monitor().mnuMonitorPop();
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(monitor().mnuMonitor(0)->text(), ban);
    QCOMPARE(monitor().mnuMonitor(1)->text(), search);
    // Only the caption is altered for display. The tag keeps the raw bytes, so in the tab row it
    // still holds the tab.
    QCOMPARE(monitor().tag(), query);
    menu.hide();
}

void tst_MonitorControls::menuItemsActOnTheRightClickedQuery()
{
    loadWindow();
    queries().NewSearch("banned words", 0);
    rightClickRow(0);
    QTRY_VERIFY(monitor().mnuMonitorPop().isVisible());
    // Newer queries arriving before the click change nothing.
    queries().NewSearch("newer", 0);
    // The newer query now stands in row 0, so an action that went by row number would ban the
    // wrong one. The menu has to use the query it took at the right click.
    monitor().mnuMonitor(0)->trigger();
    QVERIFY(globals().PermBanList.items().contains(QStringLiteral("banned words")));
    QVERIFY(!globals().PermBanList.items().contains(QStringLiteral("newer")));

    // Attached just before the search item is triggered, so the count of one belongs to that item
    // alone.
    QSignalSpy chosen(&m_engine->searches().screen(), &SearchScreen::screenChosen);
    monitor().mnuMonitor(1)->trigger();
    QCOMPARE(m_engine->searches().screen().queryText(0), QStringLiteral("banned words"));
    QCOMPARE(chosen.count(), 1);

    monitor().mnuMonitor(2)->trigger();
    QCOMPARE(window().lv_Monitor().model()->rowCount(), 0);
}

void tst_MonitorControls::doubleClickBansTheRowUnderThePointer()
{
    loadWindow();
    MonitorList &list = window().lv_Monitor();
    doubleClick(QPoint(20, 20));
    QVERIFY(globals().PermBanList.items().isEmpty());
    queries().NewSearch("older", 0);
    queries().NewSearch("spam spam", 0);
    // Gives row 0 the focus, so that the next double-click shows that the pointer's place decides
    // and not the focused row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(0));
    // Below the rows: nothing, though a row keeps the focus.
    doubleClick(QPoint(20, list.viewport()->height() - 5));
    QVERIFY(list.currentIndex().isValid());
    QVERIFY(globals().PermBanList.items().isEmpty());
    doubleClick(rowCentre(1));
    // Row 1 holds the older query. The exact list also shows that one double-click bans once and
    // that the focused row was left out.
    QCOMPARE(globals().PermBanList.items(), QStringList{QStringLiteral("older")});
    // The options dialog's list of banned searches holds it.
    QListWidget *spam =
        m_startup->options().findChild<QListWidget *>(QStringLiteral("lstSpamSearches"));
    QVERIFY(spam);
    QCOMPARE(spam->count(), 1);
    QCOMPARE(spam->item(0)->text(), QStringLiteral("older"));
}

void tst_MonitorControls::matchesOnlyRenamesTheColumnAndEmptiesTheList()
{
    loadWindow();
    MonitorList &list = window().lv_Monitor();
    QCheckBox *matches = control<QCheckBox>(QStringLiteral("chk_Hits"));
    QCOMPARE(matches->text(), QStringLiteral("Matches only"));
    // Reads the heading from the model at each call, because it changes with the box.
    const auto title = [&list] {
        return list.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    QCOMPARE(title(), QStringLiteral("Min Speed"));
    // The box starts unticked and each click turns it over. Every pass adds a query first, so that
    // the emptying can be seen in both directions.
    for (const bool ticked : {true, false}) {
        queries().NewSearch("some query", 0);
        QCOMPARE(list.model()->rowCount(), 1);
        QTest::mouseClick(matches, Qt::LeftButton);
        QCOMPARE(matches->isChecked(), ticked);
        QCOMPARE(globals().MonitorHits, ticked);
        QCOMPARE(list.model()->rowCount(), 0);
        QCOMPARE(title(), ticked ? QStringLiteral("Hit Count") : QStringLiteral("Min Speed"));
    }
}

void tst_MonitorControls::monitorOnEmptiesTheListWhenTicked()
{
    // Changed before the window is built, so the box starts unticked and the first click ticks it.
    globals().MonitorOn = false;
    loadWindow();
    MonitorList &list = window().lv_Monitor();
    QCheckBox *on = control<QCheckBox>(QStringLiteral("chk_Monitor"));
    QCOMPARE(on->text(), QStringLiteral("Monitor on"));
    queries().NewSearch("kept", 0);
    QTest::mouseClick(on, Qt::LeftButton);
    QVERIFY(globals().MonitorOn);
    QCOMPARE(list.model()->rowCount(), 0);
    queries().NewSearch("kept", 0);
    QTest::mouseClick(on, Qt::LeftButton);
    QVERIFY(!globals().MonitorOn);
    // Only ticking empties the list; unticking leaves the row that came in while the monitor was
    // on.
    QCOMPARE(list.model()->rowCount(), 1);
}

void tst_MonitorControls::libraryMenuAsksBeforeDeleting()
{
    const QString shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    const QString doomed = shared + QStringLiteral("/doomed.txt");
    {
        // The inner block closes the file, so that all 2000 bytes are written before the library
        // scans the folder.
        QFile file(doomed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, 'd'));
    }
    Globals &g = globals();
    // The share settings go straight into the globals and must be in place before startLibrary.
    g.SharedDirectories = shared;
    g.ShareAllFileTypes = true;
    g.MonitorFilesForChanges = false;
    m_engine = std::make_unique<cNetworkEngine>();
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    QSignalSpy updated(m_engine->library(), &cLibrary::libraryUpdated);
    QVERIFY(updated.wait(WaitMs));
    loadWindow();
    MainListView &list = window().vlv();
    QTRY_COMPARE(list.model()->rowCount(), 2); // the web page and the file

    // The screen's menu is the library menu, its items as they stand.
    QMenu *menu = window().findChild<QMenu *>(QStringLiteral("mnuLibraryPopup"));
    QVERIFY(menu);
    window().screenMenus().popup(frm_Main::MonitorScreen, list.mapToGlobal(QPoint(40, 40)));
    QTRY_VERIFY(menu->isVisible());
    QStringList captions;
    // A hidden item is kept as an empty string, so the comparison fails both when an expected item
    // is hidden and when there is an extra one.
    for (QAction *item : menu->actions())
        captions << (item->isVisible() ? item->text() : QString());
    QCOMPARE(captions, QStringList({"&Open Selected Files", "&Rescan Your Library",
                                    "&Delete Selected Files"}));
    QVERIFY(menu->grab().save(screenshotPath(QStringLiteral("library-menu.png"))));
    menu->hide();

    // The web page shares the list with the file, so the row is looked up by name; -1 remains if
    // the name is not there.
    int fileRow = -1;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        if (list.model()->index(row, 0).data().toString() == QLatin1String("doomed.txt"))
            fileRow = row;
    }
    QVERIFY(fileRow >= 0);
    list.selectRow(fileRow);
    QList<Prompt::Question> asked;
    Prompt::Answer answer = Prompt::Answer::No;
    // Answers at once in place of a dialog. The lambda holds answer by reference, so changing the
    // variable later changes the reply to the next question.
    Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply reply) {
        asked.append(question);
        reply(answer);
    });
    LibraryMenu &libraryMenu = *window().findChild<LibraryMenu *>();
    libraryMenu.mnuOpenLibrary(2)->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Confirm File Delete"));
    // After No the question has been asked, yet the file must still be there.
    QVERIFY(QFile::exists(doomed));
    answer = Prompt::Answer::Yes;
    libraryMenu.mnuOpenLibrary(2)->trigger();
    QCOMPARE(asked.size(), 2);
    // The file may go some time after the trigger returns, so its removal is waited for.
    QTRY_VERIFY(!QFile::exists(doomed));

    // Rescan goes through the options dialog's scan: the library server scans again.
    cLibrary &server = *m_engine->library();
    libraryMenu.mnuOpenLibrary(1)->trigger();
    // During a scan LibraryScanning is true and RescanEnabled false, and both turn round when it
    // ends. They are checked before the test waits again, since so small a library may be scanned
    // quickly.
    QVERIFY(globals().LibraryScanning);
    QVERIFY(!server.RescanEnabled);
    QTRY_VERIFY_WITH_TIMEOUT(server.RescanEnabled, WaitMs);
    QVERIFY(!globals().LibraryScanning);
}

QTEST_MAIN(tst_MonitorControls)
#include "tst_monitorcontrols.moc"
