/*
 * Runs one program in two roles. Without the mode option it is the parent: runWalk() brings up a
 * display, the two peers and a data folder, then starts the same program twice as a client. With
 * the option, main() runs one of the two test classes in a QApplication with the real main window.
 * The setup reaches the clients through their environment, and the first run leaves the second its
 * data folder and a file of notes. The slots of a class share one client, so each starts from the
 * state its predecessor left.
 */
#include "cconnectionmanager.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearch.h"
#include "csearchmanager.h"
#include "cskin.h"
#include "desktoptools.h"
#include "frm_main.h"
#include "frm_setup.h"
#include "frmoptions.h"
#include "frmsockets.h"
#include "frmstatus.h"
#include "globals.h"
#include "graphframe.h"
#include "inifile.h"
#include "lightswidget.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "monitorlist.h"
#include "skinsheet.h"
#include "startupsequence.h"
#include "statsframe.h"
#include "tabstrip.h"
#include "testdisplay.h"
#include "trayicon.h"
#include "walkchild.h"
#include "walkclient.h"
#include "walkinput.h"
#include "walkpeers.h"
#include "walksetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Stands before one of the two run names on a client's command line. runWalk() puts the pair in
// front of the test's own arguments, and main() takes both out again before QtTest parses the
// rest.
constexpr char ModeOption[] = "--walk-client";
constexpr char FirstRun[] = "first";
constexpr char SecondRun[] = "second";
// An upper bound for polled conditions: a wait ends as soon as its condition holds, so a generous
// value costs time only when something fails.
constexpr int WaitMs = 30000;
// The second song is about 400 KB and a peer sends at most 20 KB a second, so a transfer takes
// some 20 seconds; the rest is reserve for a loaded machine.
constexpr int TransferWaitMs = 90000;
// Five attempts of eight seconds each: a tray action is given up after about 40 seconds.
constexpr int TrayClickAttempts = 5;
constexpr int TrayWaitMs = 8000;
// Each client process within the test's time-out, also on a loaded machine.
constexpr int ClientRunMs = 360000;

// The digest as hex digits, empty when the file cannot be opened. That lets a test poll for a
// download that has not arrived yet.
QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// What the first run leaves for the second to find again, beside the data folder.
QString notesPath(const WalkSetup &setup)
{
    // Lies one level above the data folder, so the client does not have it among its own files.
    // The data folder must exist for the ".." in the path to resolve.
    return QDir(setup.dataFolder).filePath(QStringLiteral("../first-run.json"));
}

// Empty when the file cannot be opened, so a log that a peer has not written yet counts as one
// without the line, and the polling goes on.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A line of the peer's upload log for a request of the client, with the status code.
bool uploadLogHas(const QString &peerHome, const QString &code)
{
    const QList<QByteArray> lines =
        readFile(QDir(peerHome).filePath(QStringLiteral("logs/uploads.txt"))).split('\n');
    return std::any_of(lines.cbegin(), lines.cend(), [&code](const QByteArray &line) {
        // The callers pass the code with a space on each side. Without them " 200 " would be found
        // in other numbers as well, such as a size of 120043.
        return line.startsWith(WalkSetup::ClientAddress) && line.contains(code.toUtf8());
    });
}

// Tells how many hosts offer result 0. The counts come back through the arguments; the web server
// flag is needed for the call and then dropped.
int hostsOfFirstResult(const cSearch &search)
{
    int hosts = 0;
    bool web = false;
    search.GetSearchHitCountAndWebServerStatus(0, hosts, web);
    return hosts;
}

// The test's own skin sheet: the built-in layout with a title bar of one colour.
const QColor SheetTitleColour(32, 150, 96);

// Just the title bar's rectangle is painted over, so one pixel taken from the window's title bar
// tells whether this sheet is the one in use.
QImage walkSheet()
{
    QImage sheet = SkinSheet::builtIn();
    QPainter painter(&sheet);
    painter.fillRect(SkinSheet::normalRect(SkinSheet::TitleBar), SheetTitleColour);
    return sheet;
}

// Null both without a wizard and without a button of that name; clickWizard() turns either into a
// failure that names the button.
QPushButton *wizardButton(const StartupSequence &startup, const char *name)
{
    return startup.wizard() ? startup.wizard()->findChild<QPushButton *>(QLatin1String(name))
                            : nullptr;
}

} // namespace

// The first client process: the wizard on a fresh data folder, then the user's walk through
// every screen against the two peers, ended with Exit while a download runs.
class tst_WalkFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs the slots in the order they are declared, and that order is needed here: the
    // song fetched in searchAndDownload() is served to curl by the next slot and deleted from the
    // library by the one after it.
    void wizardThenHostsScreen();
    void searchAndDownload();
    void uploadToCurlAndOwnWebsite();
    void monitorBanAndSplitter();
    void statisticsOptionsAndSkins();
    void trayAndMiniWindow();
    void diskFullStopsDownloads();
    void droppedLinkThenExit();

private:
    // These three dereference pointers that stay null until the start-up has made the objects, so
    // nothing may call them before wizardThenHostsScreen() has seen the client finished.
    frm_Main &window() const { return *m_client->window(); }
    cNetworkEngine &engine() const { return *m_client->engine(); }
    frmOptions &options() const { return *m_client->options(); }
    template <typename T = QWidget> T *control(const QString &name) const
    {
        // Finds the widget by its object name, and null comes back when either the name or the
        // type T does not match. Names such as "txt_Search(0)" carry an index in brackets as part
        // of the name.
        return window().findChild<T *>(name);
    }
    // QVERIFY2 returns from the function it stands in: a failed picture marks the test as failed,
    // but the slot that called this helper runs on. The same holds for the other void helpers that
    // check something.
    void shot(QWidget &widget, const QString &name)
    {
        QVERIFY2(DesktopTools::grab(widget, m_setup.screenshotFolder, name), qPrintable(name));
    }
    void screenShot(const QString &name)
    {
        QVERIFY2(DesktopTools::screenshot(m_setup.screenshotFolder, name), qPrintable(name));
    }
    void clickWizard(const char *button);
    void pressKey(Qt::Key key, int expectedScreen);
    // The list's context menu for the row, opened with a right click; null when none came.
    QMenu *listMenu(QTableView &list, int row);
    QMenu *trayMenu();
    // A double-click on the tray icon, until the window is back.
    bool restoreFromTray();
    void closeMenu(QMenu *menu);
    void optionsTab(const QString &caption);
    void everyScreenShot(const QString &look);

    WalkSetup m_setup;
    std::unique_ptr<WalkClient> m_client;
    // Kept from statisticsOptionsAndSkins() until droppedLinkThenExit() writes it to the notes;
    // the second run expects the skin of this file name.
    QString m_sheetName;
    // The title rather than the number of the column hidden in the first slot; the second run
    // looks the column up by it.
    QString m_hiddenColumn;
};

void tst_WalkFirstRun::initTestCase()
{
    m_setup = WalkSetup::fromEnvironment();
    // Fails when the program was started as a client by hand, without the parent's variables.
    // QtTest then skips the slots that would need the peers.
    QVERIFY(!m_setup.dataFolder.isEmpty() && m_setup.portB != 0 && m_setup.portC != 0);
    m_client = std::make_unique<WalkClient>(m_setup);
}

void tst_WalkFirstRun::clickWizard(const char *button)
{
    // Looked up anew for each click, since the wizard may be gone by then; a null button must not
    // reach mouseClick().
    QPushButton *pressed = wizardButton(m_client->startup(), button);
    QVERIFY2(pressed, button);
    QTest::mouseClick(pressed, Qt::LeftButton);
}

// The key goes to the main window, whichever of its widgets has the focus. The screen number is
// polled for, so the caller can rely on the screen being the current one afterwards, unless the
// check failed.
void tst_WalkFirstRun::pressKey(Qt::Key key, int expectedScreen)
{
    QTest::keyClick(&window(), key);
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), expectedScreen, WaitMs);
}

QMenu *tst_WalkFirstRun::listMenu(QTableView &list, int row)
{
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center() + QPoint(4, 0);
    // The left click selects the row first, so that the menu's commands act on it. Both clicks use
    // the same point in the first column.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return WalkInput::contextMenu(*list.viewport(), at);
}

// Uses real pointer clicks at the icon's place on the screen, as the icon is no widget that QTest
// could click. Null at once when the icon is not shown or the click cannot be made, otherwise
// after the last attempt without a menu.
QMenu *tst_WalkFirstRun::trayMenu()
{
    const QSystemTrayIcon *icon = window().tray().findChild<QSystemTrayIcon *>();
    if (!icon || !icon->isVisible())
        return nullptr;
    // A click that comes while the window manager still ends the last popup's grab is lost:
    // click again while no menu opens.
    for (int attempt = 0; attempt < TrayClickAttempts; ++attempt) {
        if (!DesktopTools::click(icon->geometry().center(), 3))
            return nullptr;
        if (QMenu *menu = WalkInput::popupMenu(TrayWaitMs))
            return menu;
    }
    return nullptr;
}

bool tst_WalkFirstRun::restoreFromTray()
{
    const QSystemTrayIcon *icon = window().tray().findChild<QSystemTrayIcon *>();
    if (!icon)
        return false;
    // As with the menu: a double-click during the end of the last popup's grab is lost.
    for (int attempt = 0; attempt < TrayClickAttempts; ++attempt) {
        // Button 1, pressed twice, where trayMenu() clicks once with button 3.
        if (!DesktopTools::click(icon->geometry().center(), 1, 2))
            return false;
        // Both conditions are needed: for Qt a minimised window can still count as visible.
        if (QTest::qWaitFor([this] { return window().isVisible() && !window().isMinimized(); },
                            TrayWaitMs))
            return true;
    }
    return false;
}

void tst_WalkFirstRun::closeMenu(QMenu *menu)
{
    menu->close();
    // An open pop-up takes the mouse input, so the next click on the window has to wait until it
    // is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), WaitMs);
}

// Goes by the caption, so the order of the tabs does not matter. The options window must be
// showing, and a caption that no tab has ends in the failure below.
void tst_WalkFirstRun::optionsTab(const QString &caption)
{
    TabStrip *tabs = options().findChild<TabStrip *>();
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption) {
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tab ") + caption));
}

void tst_WalkFirstRun::everyScreenShot(const QString &look)
{
    // The keys are in the order of the screen numbers: F2 is the hosts screen with number 0, F4
    // the downloads screen with number 2, F7 the statistics with number 5. The loop index
    // therefore serves as the expected screen, and the window is left on the statistics.
    const Qt::Key keys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7};
    for (int screen = 0; screen < 6; ++screen) {
        pressKey(keys[screen], screen);
        // repaint() paints at once instead of at the next turn of the event loop, so the picture
        // shows the screen just chosen.
        window().repaint();
        shot(window(), QStringLiteral("screen-%1-%2.png").arg(look).arg(screen));
    }
    screenShot(QStringLiteral("desktop-%1.png").arg(look));
}

void tst_WalkFirstRun::wizardThenHostsScreen()
{
    m_client->start();
    StartupSequence &startup = m_client->startup();
    // The parent has already written a few settings to corvalen.ini. They must not count as a
    // finished set-up: the wizard has to come here, while the second run checks that it stays
    // away.
    QTRY_VERIFY_WITH_TIMEOUT(startup.wizard(), WaitMs);
    frm_Setup &wizard = *startup.wizard();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    shot(wizard, QStringLiteral("wizard-license.png"));
    clickWizard("cmd_Next");
    QCOMPARE(wizard.step(), QStringLiteral("conn"));

    // The connection: T3/LAN, picked with the keys.
    auto *speed = wizard.findChild<QComboBox *>(QStringLiteral("cmb_Speed"));
    QVERIFY(speed);
    // Ends after as many key presses as the list has entries, so a missing T3/LAN shows up in the
    // comparison below and not as an endless loop.
    for (int i = 0; i < speed->count() && speed->currentText() != QLatin1String("T3/LAN"); ++i)
        QTest::keyClick(speed, Qt::Key_Down);
    QCOMPARE(speed->currentText(), QStringLiteral("T3/LAN"));
    clickWizard("cmd_Next");

    // The folders, in the test's folder, made when the wizard asks.
    const QDir data(m_setup.dataFolder);
    const QString downloads = data.filePath(QStringLiteral("Downloads"));
    const QString temporary = data.filePath(QStringLiteral("Temp"));
    // Queued before the clicks and used up in their order: the first button gets the downloads
    // folder, the second the temporary one. Swapping the clicks would swap the folders.
    m_client->choosePaths({downloads, temporary});
    clickWizard("cmd_download");
    clickWizard("cmdSetTempPath");
    shot(wizard, QStringLiteral("wizard-folders.png"));
    clickWizard("cmd_Next");
    QCOMPARE(wizard.step(), QStringLiteral("up"));
    QVERIFY(QFileInfo(downloads).isDir() && QFileInfo(temporary).isDir());
    clickWizard("cmd_Next");
    QCOMPARE(wizard.step(), QStringLiteral("done"));
    // Has to be in place before the click that leads to the question, as questions are answered
    // the moment they come, by their default if nothing was given. No keeps auto-connect off,
    // which the check box confirms below.
    m_client->answer(QStringLiteral("Auto-Connect Disabled"), Prompt::Answer::No);
    clickWizard("cmd_Next");
    QTRY_VERIFY_WITH_TIMEOUT(m_client->finished(), WaitMs);
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("Auto-Connect Disabled")));
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QVERIFY(!window().chkAutoConnect().isChecked());
    const Globals &g = globals();
    QCOMPARE(g.DownloadsDirectory, downloads);
    QCOMPARE(g.TempDirectory, temporary);
    QVERIFY(g.LANEnvironment);
    QVERIFY2(engine().pool().listenPort() != 0, "the client listens on its address");

    // The peer typed into the connect box, Enter: connected, and remembered once.
    QComboBox &box = window().cmb_New_Connection();
    WalkInput::retype(*box.lineEdit(), m_setup.hostB());
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(engine().connections().ConnectionsEstablished(), 1, 5000);
    QCOMPARE(g.SavedHostsList.count(m_setup.hostB()), 1);
    QCOMPARE(WalkInput::comboEntries(box).count(m_setup.hostB()), 1);

    // More connections to keep up than the box allows.
    auto *keepUp = control<QLineEdit>(QStringLiteral("txt_KeepConUp"));
    WalkInput::retype(*keepUp, QStringLiteral("45"));
    // The cap has to show twice: 45 typed leaves 30 in the box, and the connection manager works
    // with 30 as well.
    QCOMPARE(keepUp->text(), QStringLiteral("30"));
    QCOMPARE(engine().connections().MaximumConnections(), 30);

    // The graph switched on in the options, then its lines and unit from its own menu.
    QTest::keyClick(&window(), Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(options().isVisible(), WaitMs);
    optionsTab(QStringLiteral("Appearance"));
    QCheckBox *graphBox = options().controls().chkDisplayGraph;
    // A click toggles, so it is made only when the box is off. It goes 6 pixels from the left
    // edge, onto the box itself, because the widget can be wider than its text and a click beyond
    // that does nothing.
    if (!graphBox->isChecked())
        QTest::mouseClick(graphBox, Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, graphBox->height() / 2));
    QVERIFY(graphBox->isChecked());
    QTest::mouseClick(options().controls().cmdOK, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!options().isVisible(), WaitMs);
    QCOMPARE(window().CurrentScreen(), int(frm_Main::HostScreen));
    QTRY_VERIFY_WITH_TIMEOUT(window().picLegend().isVisible(), WaitMs);
    GraphFrame &graph = window().picLegend();
    const QPoint graphCentre = graph.picture().rect().center();
    QMenu *view = WalkInput::contextSubmenu(graph.picture(), graphCentre, QStringLiteral("&View"));
    QVERIFY(view);
    // The submenu's parent widget is the menu it opened from, and that one is wanted in the
    // picture.
    shot(*qobject_cast<QMenu *>(view->parentWidget()), QStringLiteral("menu-graph.png"));
    // Read beforehand, so the check proves a change without relying on the setting the graph
    // starts with.
    const bool gridBefore = window().TheGraph().LineEnables(cGrapher::GridLine);
    QVERIFY(WalkInput::choose(*view, QStringLiteral("&Grid Lines")));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), WaitMs);
    QCOMPARE(window().TheGraph().LineEnables(cGrapher::GridLine), !gridBefore);
    QMenu *unit =
        WalkInput::contextSubmenu(graph.picture(), graphCentre, QStringLiteral("&Speed Display"));
    QVERIFY(unit);
    QVERIFY(WalkInput::choose(*unit, QStringLiteral("B&its")));
    // 1 stands for bits. The number is saved with the settings, and the second run expects it
    // again together with the checked menu entry.
    QTRY_COMPARE_WITH_TIMEOUT(globals().SpeedFormat, 1, WaitMs);
    QVERIFY(graph.maxLabel().text().endsWith(QLatin1String(" Kbps")));

    // A column hidden from the header's menu.
    QHeaderView &header = *window().vlv().horizontalHeader();
    // Asks which column is drawn a few pixels past the place of column 1, and uses the answer from
    // here on. Its title doubles as the caption of its entry in the header's menu.
    const int column = header.logicalIndexAt(header.sectionViewportPosition(1) + 3);
    const QString title = window().vlv().model()->headerData(column, Qt::Horizontal).toString();
    QMenu *columns = WalkInput::contextMenu(
        *header.viewport(),
        QPoint(header.sectionViewportPosition(column) + 5, header.height() / 2));
    QVERIFY(columns);
    shot(*columns, QStringLiteral("menu-columns.png"));
    QVERIFY(WalkInput::choose(*columns, title));
    m_hiddenColumn = title;
    // A hidden column stays in the model and gets the width 0; the second run checks for the same.
    QTRY_COMPARE_WITH_TIMEOUT(header.sectionSize(column), 0, WaitMs);
    window().repaint();
    shot(window(), QStringLiteral("hosts-connected.png"));
}

void tst_WalkFirstRun::searchAndDownload()
{
    // The song's word on the search screen: one result that both peers offer.
    pressKey(Qt::Key_F5, frm_Main::SearchScreenIndex);
    auto *query = control<QLineEdit>(QStringLiteral("txt_Search(0)"));
    QVERIFY(query && query->isVisible());
    WalkInput::retype(*query, QStringLiteral("marimba"));
    QTest::keyClick(query, Qt::Key_Return);
    cSearch &search = engine().searches().slot(0);
    // One result with two hosts means that the same song from B and C was merged. The client is
    // connected to B alone, so C's answer has come by way of B. The word "marimba" is in the
    // common song's name and not in that of B's second one.
    QTRY_VERIFY_WITH_TIMEOUT(search.UniqueHitCount() == 1 && hostsOfFirstResult(search) == 2,
                             WaitMs);
    // The same list view shows the results here, the downloads after the double-click and the
    // library on the monitor screen. What its model holds therefore depends on the current screen,
    // and rows must be looked up again after a change.
    MainListView &list = window().vlv();
    shot(window(), QStringLiteral("search-result.png"));
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->rowCount(), 1, WaitMs);

    // Its menu offers the other host.
    QMenu *menu = listMenu(list, 0);
    QVERIFY(menu);
    shot(*menu, QStringLiteral("menu-search.png"));
    QVERIFY(WalkInput::captions(*menu).contains(QStringLiteral("&Change Primary Host")));
    closeMenu(menu);

    // Shift+Enter filters the results it has again: the result stays where a new search
    // would have emptied the list.
    const qint32 hits = search.totalHits();
    // Both counts are compared right after the key press, without waiting, so a list emptied for a
    // new search would be caught before fresh results could fill it again.
    QTest::keyClick(query, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(list.model()->rowCount(), 1);
    QCOMPARE(search.totalHits(), hits);

    // A double-click downloads it and shows the downloads screen.
    const QPoint row = list.visualRect(list.model()->index(0, 0)).center() + QPoint(4, 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), int(frm_Main::DownloadScreen), WaitMs);
    const QString name = QFileInfo(m_setup.song).fileName();
    // Downloads are keyed by name and size with nothing in between: for a file of 304000 bytes the
    // key is "tarnwood marimba.mp3304000".
    const QString key = name + QString::number(QFileInfo(m_setup.song).size());
    cDownloadManager &downloads = engine().downloads();
    // The download may not exist at first, hence the null test before its status is read. The
    // peers' upload limit stretches the transfer to about 15 seconds, so the running state lasts
    // long enough to be seen and pictured.
    QTRY_VERIFY_WITH_TIMEOUT(downloads.download(key) && downloads.download(key)->downStatus() ==
                                                            cDownload::StatusDownloading,
                             WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->rowCount(), 1, WaitMs);
    window().repaint();
    shot(window(), QStringLiteral("download-running.png"));
    QTRY_VERIFY_WITH_TIMEOUT(
        WalkInput::rowText(*list.model(), 0).contains(QLatin1String("Completed")), TransferWaitMs);
    const QString done = QDir(globals().DownloadsDirectory).filePath(name);
    // Compared with the parent's original, which is in no peer's share: equal digests mean the
    // bytes came through complete and in order.
    QCOMPARE(sha256(done), sha256(m_setup.song));

    // The peer that served it logged the request with 200.
    QTRY_VERIFY_WITH_TIMEOUT(uploadLogHas(m_setup.homeB, QStringLiteral(" 200 ")) ||
                                 uploadLogHas(m_setup.homeC, QStringLiteral(" 200 ")),
                             WaitMs);

    // The library lists it.
    pressKey(Qt::Key_F6, frm_Main::MonitorScreen);
    // The monitor screen has the library in the common list and the monitored searches in a list
    // of their own.
    QTRY_VERIFY_WITH_TIMEOUT(WalkInput::findRow(*list.model(), name) >= 0, WaitMs);
    shot(window(), QStringLiteral("library.png"));
}

void tst_WalkFirstRun::uploadToCurlAndOwnWebsite()
{
    // curl takes the song from the client, slowly enough to be seen on the uploads screen.
    const QString name = QFileInfo(m_setup.song).fileName();
    // The number is part of the address that the library server expects, "/get/NUMBER/NAME", and
    // it is negative when the library does not hold the file. The name is percent-encoded below
    // because it contains a space.
    const qint32 index = engine().library()->GetFileIDByName(name);
    QVERIFY(index >= 0);
    const QString address = QStringLiteral("http://%1:%2")
                                .arg(QLatin1String(WalkSetup::ClientAddress))
                                .arg(engine().pool().listenPort());
    // Put beside the data folder, so that the fetched copy cannot end up among the client's own
    // files.
    const QString fetched = QDir(m_setup.dataFolder).filePath(QStringLiteral("../fetched.mp3"));
    QProcess curl;
    // At 60 KB a second the song of about 300 KB takes some five seconds. With --fail an HTTP
    // error gives an exit code other than 0 and no error page is saved as the song.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--limit-rate"),
                QStringLiteral("60k"), QStringLiteral("-o"), fetched,
                address + QStringLiteral("/get/%1/").arg(index) +
                    QString::fromLatin1(QUrl::toPercentEncoding(name))});
    QVERIFY(curl.waitForStarted());
    pressKey(Qt::Key_F3, frm_Main::UploadScreen);
    MainListView &list = window().vlv();
    QTRY_VERIFY_WITH_TIMEOUT(WalkInput::findRow(*list.model(), name) >= 0, WaitMs);
    window().repaint();
    shot(window(), QStringLiteral("upload-running.png"));
    // Polled rather than waited for with waitForFinished(): the client that serves curl runs in
    // this very process, and its events must go on being handled while curl reads.
    QTRY_COMPARE_WITH_TIMEOUT(curl.state(), QProcess::NotRunning, TransferWaitMs);
    QCOMPARE(curl.exitCode(), 0);
    QCOMPARE(sha256(fetched), sha256(m_setup.song));

    // "View My Website" opens the client's own page, which curl fetches.
    QMenu *menu = listMenu(list, 0);
    QVERIFY(menu);
    shot(*menu, QStringLiteral("menu-uploads.png"));
    // Counted beforehand, because the URLs are kept for the whole run and an earlier one must not
    // pass for this one.
    const qsizetype opened = m_client->opened().size();
    QVERIFY(WalkInput::choose(*menu, QStringLiteral("View &My Website")));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->opened().size(), opened + 1, WaitMs);
    const QUrl site = m_client->opened().last();
    QCOMPARE(site.host(), QLatin1String(WalkSetup::ClientAddress));
    bool ok = false;
    const QString page =
        DesktopTools::run(QStringLiteral("curl"),
                          {QStringLiteral("-sS"), QStringLiteral("--fail"), site.toString()}, &ok);
    QVERIFY(ok);
    // A link to a shared file contains "get/", so the page is more than an empty frame.
    QVERIFY(page.contains(QLatin1String("get/")));
}

void tst_WalkFirstRun::monitorBanAndSplitter()
{
    pressKey(Qt::Key_F6, frm_Main::MonitorScreen);
    auto *monitorOn = control<QCheckBox>(QStringLiteral("chk_Monitor"));
    if (!monitorOn->isChecked())
        QTest::mouseClick(monitorOn, Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, monitorOn->height() / 2));
    QVERIFY(globals().MonitorOn);

    // C asks; the query passes through B to the client's monitor.
    const QString asked = QStringLiteral("walkers beetroot");
    // The peers belong to the parent process, so the request goes there. "C query walkers
    // beetroot" loses its "C " in onRequest, and C's console gets "query walkers beetroot".
    WalkChild::request(QStringLiteral("C query ") + asked);
    MonitorList &monitor = window().lv_Monitor();
    // Set inside the polled condition, so that after the wait it holds the row found by the last
    // look.
    int row = -1;
    QTRY_VERIFY_WITH_TIMEOUT((row = WalkInput::findRow(*monitor.model(), asked)) >= 0, WaitMs);
    QMenu *menu = listMenu(monitor, row);
    QVERIFY(menu);
    shot(*menu, QStringLiteral("menu-monitor.png"));
    // The menu entry quotes the search itself, here: Ban "walkers beetroot".
    const QString ban = QStringLiteral("Ban \"%1\"").arg(asked);
    QVERIFY(WalkInput::choose(*menu, ban));
    // The ban has to arrive in two places: in the list of bans under its key, and in the options
    // window's list, where the user can see it.
    QTRY_VERIFY_WITH_TIMEOUT(globals().PermBanList.contains(permBanKey(asked)), WaitMs);
    QVERIFY(!options().controls().lstSpamSearches->findItems(asked, Qt::MatchContains).isEmpty());

    // The library's menu rescans the shared folder: the totals show what it holds.
    MainListView &list = window().vlv();
    const QString song = QFileInfo(m_setup.song).fileName();
    int songRow = WalkInput::findRow(*list.model(), song);
    QVERIFY(songRow >= 0);
    menu = listMenu(list, songRow);
    QVERIFY(menu);
    shot(*menu, QStringLiteral("menu-library.png"));
    QVERIFY(WalkInput::choose(*menu, QStringLiteral("&Rescan Your Library")));
    QTRY_VERIFY_WITH_TIMEOUT(!globals().LibraryScanning, WaitMs);
    auto *files = control<QLabel>(QStringLiteral("label(2)"));
    auto *size = control<QLabel>(QStringLiteral("label(6)"));
    QVERIFY(files->isVisible() && size->isVisible());
    const QString filesCaption = QStringLiteral("Number of files shared: ");
    QTRY_VERIFY_WITH_TIMEOUT(files->text().startsWith(filesCaption), WaitMs);
    // The number behind the caption: "Number of files shared: 2" gives 2. Text that is no number
    // gives 0 and fails the next check. The value is the base for the count after the deletion.
    const int shared = files->text().mid(filesCaption.size()).toInt();
    QVERIFY2(shared >= 1, qPrintable(files->text()));
    const QString sizeBefore = size->text();
    QVERIFY(sizeBefore.startsWith(QLatin1String("Size of files shared: ")));
    window().repaint();
    shot(window(), QStringLiteral("library-totals.png"));

    // Deleted from the library: the totals count one file less, the row stays.
    QTRY_VERIFY_WITH_TIMEOUT((songRow = WalkInput::findRow(*list.model(), song)) >= 0, WaitMs);
    // Given before the menu entry is chosen, since the question comes up while that command runs.
    m_client->answer(QStringLiteral("Confirm File Delete"), Prompt::Answer::Yes);
    menu = listMenu(list, songRow);
    QVERIFY(menu);
    QVERIFY(WalkInput::choose(*menu, QStringLiteral("&Delete Selected Files")));
    QTRY_COMPARE_WITH_TIMEOUT(files->text(), cLibrary::filesSharedText(shared - 1), WaitMs);
    QVERIFY(size->text() != sizeBefore);
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("Confirm File Delete")));
    // Deleting removes the file from the disk and not just from the library.
    QVERIFY(!QFileInfo::exists(QDir(globals().DownloadsDirectory).filePath(song)));
    QVERIFY(WalkInput::findRow(*list.model(), song) >= 0);

    // The splitter dropped near the left edge: the monitor keeps 50 pixels.
    QWidget *split = control(QStringLiteral("picSplit"));
    const QPoint grip(split->width() / 2, split->height() / 2);
    QTest::mousePress(split, Qt::LeftButton, Qt::NoModifier, grip);
    // A first short move, so that the drag is under way before the release.
    QTest::mouseMove(split, grip - QPoint(20, 0));
    // Positions are relative to the splitter itself, so 40 - x() is the point 40 in its parent.
    // That is less than the least width, and the frame ends at 50 instead.
    QTest::mouseRelease(split, Qt::LeftButton, Qt::NoModifier, QPoint(40 - split->x(), grip.y()));
    QCOMPARE(control(QStringLiteral("Frame1"))->width(), 50);
    window().repaint();
    shot(window(), QStringLiteral("monitor-split.png"));
}

void tst_WalkFirstRun::statisticsOptionsAndSkins()
{
    // Statistics by bytes, and the message breakdown.
    pressKey(Qt::Key_F7, frm_Main::StatsScreenIndex);
    // Option 1 is the view by bytes. The click goes to the left edge for the same reason as with
    // the check boxes.
    QRadioButton &bytes = window().fraStats().viewOption(1);
    QTest::mouseClick(&bytes, Qt::LeftButton, Qt::NoModifier, QPoint(6, bytes.height() / 2));
    QVERIFY(bytes.isChecked());
    QLabel &breakdown = window().fraStats().breakdownLink();
    QTest::mouseClick(&breakdown, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window().frm_Status().isVisible(), WaitMs);
    shot(window().frm_Status(), QStringLiteral("message-breakdown.png"));
    window().frm_Status().close();

    // The options: a retry delay below the least one is stored as the least.
    QTest::keyClick(&window(), Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(options().isVisible(), WaitMs);
    optionsTab(QStringLiteral("Downloads"));
    // Typed now and checked after OK, when the stored value has to be 60 instead of 5.
    WalkInput::retype(*options().controls().txtRetryDelay, QStringLiteral("5"));
    // The skin folder with a sheet the test painted, chosen in the dialog.
    optionsTab(QStringLiteral("Appearance"));
    const QString skins = QDir(m_setup.dataFolder).filePath(QStringLiteral("skins"));
    QVERIFY(QDir().mkpath(skins));
    m_sheetName = QStringLiteral("walk sheet.bmp");
    // A BMP file keeps the colours exactly, which the pixel comparisons need; a lossy format could
    // shift them.
    QVERIFY(walkSheet().save(QDir(skins).filePath(m_sheetName)));
    m_client->choosePaths({skins});
    QTest::mouseClick(options().controls().cmd_Change_Skin, Qt::LeftButton);
    // The folder was made for this test and holds the painted sheet alone, so exactly one entry
    // has to appear.
    QTRY_COMPARE_WITH_TIMEOUT(options().controls().file_Skin->count(), 1, WaitMs);
    shot(options(), QStringLiteral("options-appearance.png"));
    QTest::mouseClick(options().controls().cmdOK, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!options().isVisible(), WaitMs);
    const QString ini = QDir(m_setup.dataFolder).filePath(QStringLiteral("corvalen.ini"));
    // Read from the file rather than from the running settings: OK has to have written the value
    // by now. The second run then loads the same 60.
    QCOMPARE(readIniValue(ini, QStringLiteral("Downloads"), QStringLiteral("RetryDelay"), {}),
             QStringLiteral("60"));

    // The sheet chosen from the tray menu: the title bar shows it.
    everyScreenShot(QStringLiteral("skinned"));
    // The pictures have left the window on the statistics screen.
    pressKey(Qt::Key_F2, frm_Main::HostScreen);
    QMenu *tray = trayMenu();
    QVERIFY(tray);
    shot(*tray, QStringLiteral("menu-tray.png"));
    QAction *change = WalkInput::item(*tray, QStringLiteral("Change Skin"));
    // The submenu is used through the entry afterwards, so both have to exist before it is opened.
    QVERIFY(change && change->menu());
    QVERIFY(WalkInput::openSubmenu(*tray, QStringLiteral("Change Skin")));
    QVERIFY(WalkInput::choose(*change->menu(), m_sheetName));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), WaitMs);
    QWidget *titleBar = control(QStringLiteral("Butt_TitleBar"));
    // Takes a pixel halfway along the bar, 4 pixels from the top, from the rectangle painted in
    // walkSheet(). It is polled, as the new skin may be drawn after the menu has closed.
    QTRY_COMPARE_WITH_TIMEOUT(titleBar->grab().toImage().pixelColor(titleBar->width() / 2, 4),
                              SheetTitleColour, WaitMs);
    shot(window(), QStringLiteral("skin-walk-sheet.png"));

    // Skins off: the tab strip switches the screens; then on again.
    QTest::keyClick(&window(), Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(options().isVisible(), WaitMs);
    optionsTab(QStringLiteral("Appearance"));
    QCheckBox *skinBox = options().controls().chkSkin;
    QTest::mouseClick(skinBox, Qt::LeftButton, Qt::NoModifier, QPoint(6, skinBox->height() / 2));
    // The skin goes as soon as the box is clicked, while the options are still open; OK merely
    // closes them here.
    QTRY_VERIFY_WITH_TIMEOUT(!window().skin().Status(), WaitMs);
    QTest::mouseClick(options().controls().cmdOK, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!options().isVisible(), WaitMs);
    QTabBar *tabs = control<QTabBar>(QStringLiteral("tsMain"));
    QTRY_VERIFY_WITH_TIMEOUT(tabs->isVisible(), WaitMs);
    // Tab 2 belongs to screen 2, the downloads. The strip is used without skins and is hidden
    // again at the end of this slot, once they are back.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), int(frm_Main::DownloadScreen), WaitMs);
    everyScreenShot(QStringLiteral("normal"));
    QTest::keyClick(&window(), Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(options().isVisible(), WaitMs);
    optionsTab(QStringLiteral("Appearance"));
    // The options window is kept between its openings, so the pointer to its check box is still
    // valid.
    QTest::mouseClick(skinBox, Qt::LeftButton, Qt::NoModifier, QPoint(6, skinBox->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(window().skin().Status(), WaitMs);
    QTest::mouseClick(options().controls().cmdOK, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!options().isVisible(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!tabs->isVisible(), WaitMs);
}

void tst_WalkFirstRun::trayAndMiniWindow()
{
    pressKey(Qt::Key_F2, frm_Main::HostScreen);
    // Taken on the hosts screen before anything is minimised; the restored window and the one that
    // comes back from the mini window are both measured against it.
    const QRect before = window().geometry();
    // Minimised: only the tray icon stays; its menu has Restore and Exit.
    QTest::mouseClick(control(QStringLiteral("Butt_Title(1)")), Qt::LeftButton);
    // The window has to be hidden altogether, not merely minimised; the tray icon is then the way
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(!window().isVisible(), WaitMs);
    QVERIFY(window().tray().inTray());
    QMenu *tray = trayMenu();
    QVERIFY(tray);
    // Compared as a whole list: entries the menu has for the open window, such as "Change Skin",
    // must not show while it is minimised.
    QCOMPARE(WalkInput::captions(*tray), QStringList({"Restore", "&Exit"}));
    shot(*tray, QStringLiteral("menu-tray-minimised.png"));
    screenShot(QStringLiteral("desktop-tray-menu.png"));
    closeMenu(tray);
    QVERIFY(restoreFromTray());
    QTRY_COMPARE_WITH_TIMEOUT(window().geometry().size(), before.size(), WaitMs);

    // A double-click on the lights: the mini window, always on top; again: back as it was.
    auto *lights = window().findChild<LightsWidget *>();
    // Found by its type, as no name is needed. The same widget takes the second double-click, so
    // it has to stay in the window when that shrinks to 90 pixels.
    QVERIFY(lights);
    QTest::mouseDClick(lights, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), int(frm_Main::MiniScreen), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window().width(), 90, WaitMs);
    // Read from the window's property on the display, which shows what the window manager made of
    // the request and not just what Qt asked for. The manager works in its own time, hence the
    // polling.
    QTRY_VERIFY_WITH_TIMEOUT(DesktopTools::windowProperty(window(), "_NET_WM_STATE")
                                 .contains(QLatin1String("_NET_WM_STATE_ABOVE")),
                             WaitMs);
    shot(window(), QStringLiteral("mini-window.png"));
    screenShot(QStringLiteral("desktop-mini-window.png"));
    QTest::mouseDClick(lights, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), int(frm_Main::HostScreen), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window().size(), before.size(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!DesktopTools::windowProperty(window(), "_NET_WM_STATE")
                                  .contains(QLatin1String("_NET_WM_STATE_ABOVE")),
                             WaitMs);
}

void tst_WalkFirstRun::diskFullStopsDownloads()
{
    // A full disk sets the most downloads at once to 0: the box shows it; the user sets it
    // back.
    pressKey(Qt::Key_F4, frm_Main::DownloadScreen);
    auto *atOnce = control<QLineEdit>(QStringLiteral("txt_MaxDL"));
    QVERIFY(atOnce->isVisible());
    const QString before = atOnce->text();
    // With 0 to begin with, neither the drop to 0 nor the way back would prove a thing.
    QVERIFY(before.toInt() > 0);
    m_client->answer(QStringLiteral("Hard Drive Full"), Prompt::Answer::Ok);
    // Called directly in place of really filling the disk. The question is asked and answered
    // within the call, so the checks after it need no waiting.
    engine().downloads().HandleDiskFull();
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("Hard Drive Full")));
    QCOMPARE(engine().downloads().MaximumDownloadsTotal(), 0);
    QCOMPARE(atOnce->text(), QStringLiteral("0"));
    window().repaint();
    shot(window(), QStringLiteral("downloads-disk-full.png"));
    // More than tidying up: the next slot starts a download, for which the limit must be above 0
    // again.
    WalkInput::retype(*atOnce, before);
    QCOMPARE(engine().downloads().MaximumDownloadsTotal(), before.toInt());
}

void tst_WalkFirstRun::droppedLinkThenExit()
{
    // B's page names its second song; the link to it dropped on the list starts it.
    bool ok = false;
    const QString page = DesktopTools::run(QStringLiteral("curl"),
                                           {QStringLiteral("-sS"), QStringLiteral("--fail"),
                                            QStringLiteral("http://%1/").arg(m_setup.hostB())},
                                           &ok);
    QVERIFY(ok);
    // The first group is the file's number, the second its name as the page encodes it, up to the
    // closing quote. "get/1/tarnwood%20glockenspiel.mp3" gives "1" and
    // "tarnwood%20glockenspiel.mp3".
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("get/(\\d+)/([^\"]*glockenspiel[^\"]*)")).match(page);
    QVERIFY2(link.hasMatch(), qPrintable(page));
    // The three texts are filled in by a single arg() call. With chained calls the "%20" of the
    // encoded name could itself be taken for a place marker and be replaced.
    const QString url = QStringLiteral("http://%1/get/%2/%3")
                            .arg(m_setup.hostB(), link.captured(1), link.captured(2));
    MainListView &list = window().vlv();
    // The drag events just point to the data and do not own it. sendEvent() returns after the
    // event was handled, so the data can be deleted once the drop was sent.
    auto *dropped = new QMimeData;
    dropped->setText(url);
    const QPoint at = list.viewport()->rect().center();
    // Enter, move and drop in the order of a real drag, sent to the viewport because that is where
    // an item view receives them.
    QDragEnterEvent enter(at, Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    delete dropped;
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), int(frm_Main::DownloadScreen), WaitMs);
    const QString name = QFileInfo(m_setup.secondSong).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(WalkInput::findRow(*list.model(), name) >= 0, WaitMs);
    const cDownloadManager &downloads = engine().downloads();
    // The key begins with the name and ends with the size, so the beginning is enough to find the
    // download. It has to be running here, because the exit below is about leaving it unfinished.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(downloads.downloads().cbegin(), downloads.downloads().cend(),
                    [&name](const cDownload *download) {
                        return download->downKey.startsWith(name) &&
                               download->downStatus() == cDownload::StatusDownloading;
                    }),
        WaitMs);
    window().repaint();
    shot(window(), QStringLiteral("dropped-download.png"));

    // What the second run must find again.
    QJsonObject notes;
    // Noted before Exit, while the window still exists. Position and size become one text, such as
    // "100 80 800 600", which the second run splits at the spaces.
    notes[QStringLiteral("geometry")] = QStringLiteral("%1 %2 %3 %4")
                                            .arg(window().x())
                                            .arg(window().y())
                                            .arg(window().width())
                                            .arg(window().height());
    notes[QStringLiteral("screen")] = window().CurrentScreen();
    notes[QStringLiteral("skin")] = m_sheetName;
    notes[QStringLiteral("hiddenColumn")] = m_hiddenColumn;
    // The entries in their order, so the second run compares the sequence as well.
    notes[QStringLiteral("connectBox")] =
        QJsonValue::fromVariant(WalkInput::comboEntries(window().cmb_New_Connection()));
    QFile file(notesPath(m_setup));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(notes).toJson());
    file.close();

    // Exit from the tray menu while it runs: No closes at once.
    m_client->answer(QStringLiteral("File Transfers In Progress"), Prompt::Answer::No);
    // About 20 seconds of transfer were started a moment ago, so the download is still running and
    // Exit has to ask about it. After No the client ends without waiting for the rest.
    QMenu *tray = trayMenu();
    QVERIFY(tray);
    QVERIFY(WalkInput::choose(*tray, QStringLiteral("&Exit")));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->unloaded(), WaitMs);
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("File Transfers In Progress")));
    const QDir data(m_setup.dataFolder);
    // The exit has to leave these behind for the next start: the settings, the known hosts,
    // through which the client finds B again, and the downloads with the one to be resumed.
    for (const char *written : {"corvalen.ini", "hosts.txt", "downloads.txt"})
        QVERIFY2(QFileInfo::exists(data.filePath(QLatin1String(written))), written);
    QVERIFY(
        readFile(data.filePath(QStringLiteral("hosts.txt"))).contains(m_setup.hostB().toUtf8()));
    QVERIFY(readFile(data.filePath(QStringLiteral("downloads.txt"))).contains(name.toUtf8()));
}

// The second client process on the first one's data folder: everything as the first left
// it, connected again to B, the unfinished download resumed.
class tst_WalkSecondRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAsItWasLeft();
    void resumesTheUnfinishedDownload();
    void cleanupTestCase();

private:
    // As in the first run, valid once startsAsItWasLeft() has seen the start-up finished.
    frm_Main &window() const { return *m_client->window(); }
    cNetworkEngine &engine() const { return *m_client->engine(); }

    WalkSetup m_setup;
    std::unique_ptr<WalkClient> m_client;
};

void tst_WalkSecondRun::initTestCase()
{
    m_setup = WalkSetup::fromEnvironment();
    QVERIFY(!m_setup.dataFolder.isEmpty());
    m_client = std::make_unique<WalkClient>(m_setup);
}

void tst_WalkSecondRun::startsAsItWasLeft()
{
    QFile file(notesPath(m_setup));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject notes = QJsonDocument::fromJson(file.readAll()).object();
    // Yes this time, where the first run said No: the client is to connect by itself, and the
    // connection expected further down comes without an address being typed.
    m_client->answer(QStringLiteral("Auto-Connect Disabled"), Prompt::Answer::Yes);
    m_client->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_client->finished(), WaitMs);
    QVERIFY(!m_client->startup().wizard());
    QVERIFY(m_client->takeAskedTitles().contains(QStringLiteral("Auto-Connect Disabled")));
    QVERIFY(QTest::qWaitForWindowExposed(&window()));

    const QStringList geometry = notes.value(QStringLiteral("geometry")).toString().split(u' ');
    // Checked before the four parts are indexed; an absent note would split into a single empty
    // part.
    QCOMPARE(geometry.size(), 4);
    const QRect was(geometry[0].toInt(), geometry[1].toInt(), geometry[2].toInt(),
                    geometry[3].toInt());
    // A difference of one pixel in place or size is accepted, and the window gets time to settle
    // where the window manager puts it.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(window().x() - was.x()) <= 1 &&
                                 qAbs(window().y() - was.y()) <= 1 &&
                                 qAbs(window().width() - was.width()) <= 1 &&
                                 qAbs(window().height() - was.height()) <= 1,
                             WaitMs);
    QCOMPARE(window().CurrentScreen(), notes.value(QStringLiteral("screen")).toInt());
    const Globals &g = globals();
    // The setting may hold a whole path while the notes have the bare file name, so the folder
    // part is cut off.
    QCOMPARE(QFileInfo(g.SkinName).fileName(), notes.value(QStringLiteral("skin")).toString());
    QWidget *titleBar = window().findChild<QWidget *>(QStringLiteral("Butt_TitleBar"));
    // The same pixel as in the first run: the sheet is not just remembered by name but drawn.
    QCOMPARE(titleBar->grab().toImage().pixelColor(titleBar->width() / 2, 4), SheetTitleColour);
    // The 5 typed in the first run, raised to 60 and now loaded from the settings file.
    QCOMPARE(g.RetryDelay, 60);
    QCOMPARE(WalkInput::comboEntries(window().cmb_New_Connection()),
             notes.value(QStringLiteral("connectBox")).toVariant().toStringList());
    QCOMPARE(g.SpeedFormat, 1);
    QVERIFY(window().mnuDisplaySpeedType(1)->isChecked());
    // The hosts screen: the graph on, the column still hidden.
    QTest::keyClick(&window(), Qt::Key_F2);
    QTRY_COMPARE_WITH_TIMEOUT(window().CurrentScreen(), int(frm_Main::HostScreen), WaitMs);
    QVERIFY(g.GraphOn);
    QTRY_VERIFY_WITH_TIMEOUT(window().picLegend().isVisible(), WaitMs);
    const QAbstractItemModel &hosts = *window().vlv().model();
    // Stays -1 when no column has the noted title, which also covers an empty note, unless a
    // column has no title.
    int hidden = -1;
    for (int column = 0; column < hosts.columnCount(); ++column) {
        if (hosts.headerData(column, Qt::Horizontal).toString() ==
            notes.value(QStringLiteral("hiddenColumn")).toString())
            hidden = column;
    }
    QVERIFY(hidden >= 0);
    QCOMPARE(window().vlv().horizontalHeader()->sectionSize(hidden), 0);

    // Connected again to B, which it knows from hosts.txt.
    QTRY_VERIFY_WITH_TIMEOUT(engine().connections().ConnectionsEstablished() >= 1, WaitMs);
    window().repaint();
    DesktopTools::grab(window(), m_setup.screenshotFolder, QStringLiteral("second-start.png"));
}

void tst_WalkSecondRun::resumesTheUnfinishedDownload()
{
    const QString name = QFileInfo(m_setup.secondSong).fileName();
    const QString done = QDir(globals().DownloadsDirectory).filePath(name);
    // The digest is empty while the finished file is missing, so this polls until it is there and
    // complete. A download begun again from the start would pass too, which is why B's log is
    // looked at afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(sha256(done) == sha256(m_setup.secondSong), TransferWaitMs);
    // B served the rest as a range.
    QVERIFY(uploadLogHas(m_setup.homeB, QStringLiteral(" 206 ")));
}

void tst_WalkSecondRun::cleanupTestCase()
{
    // Runs after a failed slot as well, when the client or its window may not exist. The first run
    // ends its client with Exit; here the window is unloaded if that has not happened yet.
    if (m_client && m_client->window() && !m_client->unloaded())
        window().Unload();
}

namespace {

// The parent: the display, the peers and the data folder; then the two client processes.
int runWalk(const QStringList &arguments)
{
    // The order of the local objects matters: they are destroyed in reverse, so the peers are
    // stopped before their folder is removed, and the display goes last.
    TestDisplay display;
    if (!display.start({true, true, QSize(1280, 800)})) {
        qWarning("%s", qPrintable(display.errorString()));
        return 1;
    }
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/walk-XXXXXX"));
    if (!folder.isValid())
        return 1;
    WalkSetup setup;
    WalkPeers peers(folder.path(), QStringLiteral(CORVNODE_BIN));
    // Comes before the client's settings because it fills in the ports, homes and songs that
    // setup.addTo() passes on below.
    if (!peers.start(setup)) {
        qWarning("%s", qPrintable(peers.errorString()));
        return 1;
    }
    setup.dataFolder = folder.filePath(QStringLiteral("data"));
    setup.screenshotFolder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/walk");
    const QString home = setup.dataFolder + QStringLiteral("/home");
    const QString ini = setup.dataFolder + QStringLiteral("/corvalen.ini");
    // A fresh folder with the LAN setting, without auto-connect and without host name lookups,
    // which would ask the machine's name server for the peers' loopback addresses; the port
    // lies in a range the system does not hand out, on the client's own address.
    const QString port = QString::number(QRandomGenerator::global()->bounded(20000, 30000));
    // The first mkpath() also makes the data folder around the home folder, so it has to come
    // before the settings are written there. The chain stops at the first step that fails.
    if (!QDir().mkpath(home) || !QDir().mkpath(setup.screenshotFolder) ||
        !writeIniValue(ini, QStringLiteral("Network"), QStringLiteral("LANEnvironment"),
                       QStringLiteral("True")) ||
        !writeIniValue(ini, QStringLiteral("Network"), QStringLiteral("Port"), port) ||
        !writeIniValue(ini, QStringLiteral("Hosts"), QStringLiteral("AutoConnect"),
                       QStringLiteral("False")) ||
        !writeIniValue(ini, QStringLiteral("General GUI"), QStringLiteral("GetHostnames"),
                       QStringLiteral("False")))
        return 1;

    // Based on the display's environment, so the clients open their windows there. The xcb
    // platform gives them real X11 windows, which the tray and window manager checks rely on, and
    // HOME keeps them out of the user's own home folder.
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    setup.addTo(environment);
    // Serves what a client asks through WalkChild::request(). The two characters "C " name the
    // peer, and the text after them goes to its console unchanged.
    const auto onRequest = [&peers](const QString &request) {
        if (request.startsWith(QLatin1String("C ")))
            peers.tellC(request.mid(2));
        else
            qWarning("unknown request from the client: %s", qPrintable(request));
    };
    int failed = 0;
    // The second run needs what the first one left, so the loop stops at a failure. The result is
    // therefore 0 or 1, which main() returns as the exit code.
    for (const char *mode : {FirstRun, SecondRun}) {
        const int code =
            WalkChild::run(QCoreApplication::applicationFilePath(),
                           QStringList{QLatin1String(ModeOption), QLatin1String(mode)} + arguments,
                           environment, onRequest, ClientRunMs);
        if (code != 0) {
            qWarning("the %s client run failed (%d)", mode, code);
            ++failed;
            break;
        }
    }
    peers.stop();
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Counted without the program's name, so this index is one less than the one in argv.
    const qsizetype mode = arguments.indexOf(QLatin1String(ModeOption));
    // An option without a run name after it does not make a client: the program then acts as the
    // parent.
    if (mode < 0 || mode + 1 >= arguments.size()) {
        // The parent shows no windows, and its display is not up yet, so it does without the GUI
        // application.
        QCoreApplication app(argc, argv);
        return runWalk(arguments);
    }
    // A client process: the test's own arguments without the mode.
    const QString run = arguments.at(mode + 1);
    std::vector<char *> testArguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // The option is at mode + 1 in argv and its value at mode + 2. For "tst --walk-client
        // first -v2" mode is 0, the entries 1 and 2 are left out, and QtTest sees "tst -v2".
        if (i != mode + 1 && i != mode + 2)
            testArguments.push_back(argv[i]);
    }
    int testArgc = int(testArguments.size());
    // Made after the copy above, since QApplication removes the options it knows from argv and
    // lowers argc.
    QApplication app(argc, argv);
    // The walk closes windows and hides the main one in the tray, and the application must not
    // take that for its end.
    QApplication::setQuitOnLastWindowClosed(false);
    if (run == QLatin1String(FirstRun)) {
        tst_WalkFirstRun test;
        return QTest::qExec(&test, testArgc, testArguments.data());
    }
    // A run name other than "first" leads here.
    tst_WalkSecondRun test;
    return QTest::qExec(&test, testArgc, testArguments.data());
}

#include "tst_walk.moc"
