/*
 * Drives the main window's chrome with synthetic mouse, key and signal events and compares the
 * screens, button images, geometry and opened pages that result. Before each test row init()
 * resets the process-wide settings and statistics and loads settings from a fresh temporary
 * folder. A test that needs a window then adjusts globals() if it has to and calls loadWindow(),
 * which builds the engine and, on top of it, the window. The window, the options dialog and the
 * chrome objects are all reached through m_startup, so those accessors work only between
 * loadWindow() and cleanup(). Pages the program opens are noted in m_opened, and cleanup() takes
 * the hooks, the window and the engine down in that order.
 */
#include "chromecontrols.h"
#include "cinifile.h"
#include "cnetworkengine.h"
#include "cskin.h"
#include "cstat.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "helppages.h"
#include "iconpattern.h"
#include "iconstrip.h"
#include "keysequence.h"
#include "lightswidget.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "mainwindowstartup.h"
#include "miniwindow.h"
#include "prompt.h"
#include "screenshotpath.h"
#include "skinbutton.h"
#include "systemmenu.h"
#include "timescale.h"
#include "trayicon.h"
#include "traymenu.h"
#include "twips.h"
#include "urlopener.h"
#include "windowkeys.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QSize WindowSize{800, 640};
// Upper limit for changes of window state, which come back from the windowing system some time
// after the call. The waiting macros return as soon as their condition holds, so a passing test
// does not spend this time.
constexpr int WaitMs = 20000;
// The top-level domain "invalid" is reserved and never resolves. Expected addresses are put
// together as Site + "/helpfile/" + page, which is also why the constant ends without a slash.
const QString Site = QStringLiteral("http://help.corvalen.invalid");

// A sheet of the skin layout in one colour, so that a chosen skin shows in the buttons.
bool writeSheet(const QString &path, const QColor &colour)
{
    // Every pixel has the same colour and BMP keeps it unchanged, so one pixel of any button cut
    // from the sheet is enough to tell which skin is in use.
    QImage sheet(SkinSheet::BuiltInSize, QImage::Format_RGB32);
    sheet.fill(colour);
    return sheet.save(path, "BMP");
}

// Reads a menu as the user sees it. Hidden actions stay in QMenu::actions(), so they are left out
// here, and a separator becomes "-": a menu of Restore, a separator and &Exit gives {"Restore",
// "-", "&Exit"}.
QStringList entries(const QMenu &menu)
{
    QStringList visible;
    for (const QAction *action : menu.actions()) {
        if (action->isVisible())
            visible.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return visible;
}

} // namespace

// The window's chrome driven through its real widgets: screen switching in both looks, the
// skinned title bar and title buttons, the plain "Setup" and "Help", the mini window, the tray
// menu and the keys.
class tst_ChromeControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each row of each test. A
    // slot whose name ends in _data supplies the rows for the test of the same name and has to
    // keep that pairing when either is renamed.
    void initTestCase();
    void init();
    void cleanup();

    void helpPages_data();
    void helpPages();
    void helpFromEveryPlace_data();
    void helpFromEveryPlace();
    void keySequence_data();
    void keySequence();
    void hiddenSequenceDrawsThePatternOnce();
    void functionKeys_data();
    void functionKeys();
    void functionKeysIgnoredInTheMiniWindow();

    void showScreenSwitchesOnce_data();
    void showScreenSwitchesOnce();
    void showScreenOptionsKeepsTheScreen_data();
    void showScreenOptionsKeepsTheScreen();
    void screenButtonReleasedOutside();
    void pictureButtons_data();
    void pictureButtons();
    void refreshLastScreen_data();
    void refreshLastScreen();

    void titleBarIconAreaOpensTheSystemMenu();
    void titleBarDragAndDoubleClick();
    void titleBarRightReleaseOpensTheSystemMenuAtTheCursor();
    void systemMenuFollowsTheWindowState();
    void titleButtons_data();
    void titleButtons();
    void titleButtonDraggedOffDoesNothing();
    void backgroundDragOnlyFromTheBareBackground();
    void setupOpensTheOptionsDialog();

    void miniWindow_data();
    void miniWindow();
    void lightsDoubleClickTogglesTheMiniWindow();

    void trayMenu_data();
    void trayMenu();
    void trayMenuRebuildsTheSkinList();
    void trayMenuActions();
    void trayDoubleClickRestoresOnlyAMinimisedWindow();

private:
    // Builds the engine and the window in the given look. Settings the window should start with
    // have to be in globals() before this call.
    void loadWindow(bool skinned);
    // Dereferences m_startup, so loadWindow() must have run in this row.
    frm_Main &window() const { return m_startup->window(); }
    ChromeControls &chrome() const { return *window().findChild<ChromeControls *>(); }
    // Looks a control up by object name, null when there is none. Members of a control array carry
    // their index in the name, as in "txt_Search(0)".
    QWidget *control(const QString &name) const { return window().findChild<QWidget *>(name); }
    // The elements of the screen buttons follow one another from ScreenButton0, so i is the screen
    // number: 2 gives the downloads button. Button 6 opens the options dialog and has no screen of
    // its own.
    SkinButton &screenButton(int i) const
    {
        return window().skinButton(SkinSheet::Element(SkinSheet::ScreenButton0 + i));
    }
    QWidget &optionsDialog() const { return m_startup->options(); }

    // The settings folder outlives the window and the engine of its row: cleanup() leaves it
    // alone, and the next init() removes it by putting a new one in its place. The engine is
    // declared before the startup object, which holds on to it, so that destruction in reverse
    // order would also be right.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStartup> m_startup;
    // Addresses passed to the handler set in init(), in the order they were opened.
    QList<QUrl> m_opened;
};

void tst_ChromeControls::initTestCase()
{
    // Set once, before the first window is built, and meant to hold for the whole run.
    TimeScale::setFactor(0.05);
}

// The order matters: the reset clears what the previous row left, loadSettings() reads the new
// folder, and the test's own values are assigned last so that loading cannot replace them.
void tst_ChromeControls::init()
{
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    g.AutoConnect = false;
    // The connect box starts with the default host cache, a name: Connect would send it to the
    // machine's name server, in a lookup that can outlive the test. Nothing listens here.
    g.DefaultHostCache = QStringLiteral("127.0.0.9:6346");
    g.WebSite = Site;
    g.SkinDirectory = m_home->filePath(QStringLiteral("skins"));
    // The skin folder exists but is empty. Tests that need skins write them into it, and the tray
    // menu row with an empty skin folder relies on finding none.
    QDir().mkpath(g.SkinDirectory);
    m_opened.clear();
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

// The hooks go first: the handler holds this object, and the asker set in trayMenuActions() holds
// a reference to a local variable that is gone once the test returns. Then the window goes before
// the engine it was built on, and the globals are reset only when neither is left to use them.
void tst_ChromeControls::cleanup()
{
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    m_startup.reset();
    m_engine.reset();
    resetGlobals();
    cStat::instance().reset();
}

void tst_ChromeControls::loadWindow(bool skinned)
{
    // The look is set before anything is built, and the last check of this function confirms that
    // the skin object took it over.
    globals().Skinning = skinned;
    // The engine comes first because the startup object takes a reference to it. Calling this a
    // second time in one test needs both to be reset beforehand, as
    // backgroundDragOnlyFromTheBareBackground() does.
    m_engine = std::make_unique<cNetworkEngine>();
    m_startup = std::make_unique<MainWindowStartup>(*m_engine);
    m_startup->load({});
    window().resize(WindowSize);
    window().move(40, 30);
    window().show();
    // The tests that follow grab pictures and send mouse events by position, which needs a window
    // that is really on the display with its layout done.
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QCOMPARE(window().skin().Status(), skinned);
}

// --- help and keys ---------------------------------------------------------------------------

void tst_ChromeControls::helpPages_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("url");
    const QString site = QStringLiteral("http://site.example");
    QTest::newRow("hosts") << 0 << site << "http://site.example/helpfile/connectwindow.phtml";
    QTest::newRow("uploads") << 1 << site << "http://site.example/helpfile/uploadwindow.phtml";
    QTest::newRow("downloads") << 2 << site << "http://site.example/helpfile/downloadwindow.phtml";
    QTest::newRow("search") << 3 << site << "http://site.example/helpfile/searchwindow.phtml";
    QTest::newRow("monitor") << 4 << site << "http://site.example/helpfile/monitorwindow.phtml";
    QTest::newRow("statistics") << 5 << site << "http://site.example/helpfile/statswindow.phtml";
    QTest::newRow("mini window") << 6 << site << "http://site.example/helpfile/miniwindow.phtml";
    // 7 and -1 lie just outside the valid numbers 0 to 6 on either side, and both have to give an
    // empty address.
    QTest::newRow("no such screen") << 7 << site << "";
    QTest::newRow("negative") << -1 << site << "";
    // Without a site even a valid screen number has no page.
    QTest::newRow("no site") << 0 << ""
                             << "";
}

void tst_ChromeControls::helpPages()
{
    QFETCH(int, screen);
    QFETCH(QString, site);
    QFETCH(QString, url);
    // An empty QUrl turns into an empty string, so "" in the rows stands for "no page".
    QCOMPARE(HelpPages::forScreen(screen, site).toString(), url);
}

// The column "how" chooses the route: "Help" is the plain button, "title" the first title button,
// and anything else the F1 key. An empty page also tells the test to clear the site.
void tst_ChromeControls::helpFromEveryPlace_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("page");
    QTest::newRow("plain Help, uploads") << false << 1 << "Help"
                                         << "uploadwindow.phtml";
    QTest::newRow("title button, search") << true << 3 << "title"
                                          << "searchwindow.phtml";
    QTest::newRow("F1 skinned, statistics") << true << 5 << "F1"
                                            << "statswindow.phtml";
    QTest::newRow("F1 plain, hosts") << false << 0 << "F1"
                                     << "connectwindow.phtml";
    QTest::newRow("F1 in the mini window") << true << 6 << "F1"
                                           << "miniwindow.phtml";
    QTest::newRow("no site") << false << 2 << "Help"
                             << "";
}

void tst_ChromeControls::helpFromEveryPlace()
{
    QFETCH(bool, skinned);
    QFETCH(int, screen);
    QFETCH(QString, how);
    QFETCH(QString, page);
    // The row without a page is the one without a site. The site has to be cleared before the
    // window is loaded, and nothing may then be opened, not even an empty address.
    if (page.isEmpty())
        globals().WebSite.clear();
    loadWindow(skinned);
    // The mini window is entered by its toggle, since ShowScreen(6) opens the options dialog
    // instead, as showScreenOptionsKeepsTheScreen() checks.
    if (screen == frm_Main::MiniScreen)
        chrome().miniWindow().ToggleWindow();
    else
        window().ShowScreen(screen);
    QCOMPARE(window().CurrentScreen(), screen);
    if (how == QLatin1String("Help"))
        QTest::mouseClick(&window().cmdArray(1), Qt::LeftButton);
    else if (how == QLatin1String("title"))
        QTest::mouseClick(&window().skinButton(SkinSheet::Title0), Qt::LeftButton);
    else
        QTest::keyClick(&window(), Qt::Key_F1);
    const QList<QUrl> expected =
        page.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(Site + "/helpfile/" + page)};
    // The whole list is compared, so a page opened twice fails the test as well as a wrong one.
    QCOMPARE(m_opened, expected);
}

void tst_ChromeControls::keySequence_data()
{
    // "completed" counts the times the sequence was finished, and "step" is the number of keys
    // matched so far when the input ends: "COR" finishes nothing and leaves 3.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("step");
    // Finishing the sequence takes the step back to 0, which is what lets the next row count 2 for
    // the sequence typed twice.
    QTest::newRow("the sequence") << "CORVA" << 1 << 0;
    QTest::newRow("twice") << "CORVACORVA" << 2 << 0;
    QTest::newRow("begun") << "COR" << 0 << 3;
    // C and O reach step 2, X drops back to 0, and the five keys after it complete the sequence
    // once.
    QTest::newRow("broken, then whole") << "COXCORVA" << 1 << 0;
    // A wrong key goes back to the start, even the sequence's first one.
    QTest::newRow("first key repeated") << "CCORVA" << 0 << 0;
    // Step 4 waits for A, so X resets to 0. The A that follows is not the first key and changes
    // nothing. In the row before, the second C resets step 1 to 0, and O, R, V and A then find no
    // beginning.
    QTest::newRow("wrong fifth key") << "CORVXA" << 0 << 0;
    QTest::newRow("other letters") << "ABCDE" << 0 << 0;
}

void tst_ChromeControls::keySequence()
{
    QFETCH(QString, keys);
    QFETCH(int, completed);
    QFETCH(int, step);
    KeySequence sequence;
    int done = 0;
    // advance() answers true only for the key that completes the sequence, so the sum is the
    // number of completions.
    for (const QChar key : keys)
        done += sequence.advance(key.unicode()) ? 1 : 0;
    QCOMPARE(done, completed);
    QCOMPARE(sequence.step(), step);
}

// The pattern waits as pending once the sequence is complete. The next paint draws it and clears
// the flag, and the paint after that shows the ordinary background again. Since grab() renders the
// window, each grab here counts as one paint.
void tst_ChromeControls::hiddenSequenceDrawsThePatternOnce()
{
    loadWindow(true);
    window().ShowScreen(frm_Main::StatsScreenIndex);
    // A point of the bare background, left of the screen bar.
    const QPoint background(2, 40);
    // No child widget lies at this point, so what the window itself paints can be read there. If
    // the layout ever covers it, choose another point here and in
    // backgroundDragOnlyFromTheBareBackground().
    QVERIFY(!window().childAt(background));
    // One tile of the pattern, 24 by 16 pixels. Tiles are laid from the window's top left corner,
    // so the point (2, 40) shows the tile's pixel (2 % 24, 40 % 16) = (2, 8).
    const QImage picture = IconStrip::image().copy(264, 32, 24, 16);
    const QImage before = window().grab().toImage();
    // If the background already had the tile's colour at this point, the comparison after the
    // sequence would prove nothing.
    QVERIFY(before.pixel(background) != picture.pixel(background.x() % 24, background.y() % 16));

    IconPattern &pattern = chrome().keys().pattern();
    // F5 in the middle breaks the sequence.
    QTest::keyClicks(&window().vlv(), QStringLiteral("cor"));
    QTest::keyClick(&window().vlv(), Qt::Key_F5);
    // The key code of a letter is the same with and without Shift, so small letters typed here
    // match the capitals that keySequence() feeds in. With the step reset by F5, "va" completes
    // nothing.
    QTest::keyClicks(&window().vlv(), QStringLiteral("va"));
    QVERIFY(!pattern.pending());
    // F5 does its ordinary work as well and leaves the search screen up, so the statistics screen
    // is shown again before the second attempt.
    QCOMPARE(window().CurrentScreen(), int(frm_Main::SearchScreenIndex));

    // The letters reach the window from the control that has them, each counted once.
    window().ShowScreen(frm_Main::StatsScreenIndex);
    QTest::keyClicks(&window().vlv(), QStringLiteral("corva"));
    QVERIFY(pattern.pending());
    const QImage drawn = window().grab().toImage();
    drawn.save(screenshotPath(QStringLiteral("chrome-icon-pattern.png")));
    QCOMPARE(drawn.pixel(background), picture.pixel(background.x() % 24, background.y() % 16));
    // The grab above was the one paint the pattern was waiting for.
    QVERIFY(!pattern.pending());
    // Until the next repaint.
    QCOMPARE(window().grab().toImage().pixel(background), before.pixel(background));
}

void tst_ChromeControls::functionKeys_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("screen"); // -1 the options dialog, -2 nothing
    const std::pair<const char *, int> keys[] = {
        {"F2 hosts", 0},   {"F3 uploads", 1},    {"F4 downloads", 2}, {"F5 search", 3},
        {"F6 monitor", 4}, {"F7 statistics", 5}, {"F8 options", -1},  {"F9 nothing", -2}};
    // Eight keys in two looks make 16 rows.
    for (const bool skinned : {true, false}) {
        // Qt numbers the function keys consecutively, so Key_F2 + i runs from F2 at i = 0 to F9 at
        // i = 7, in step with the table.
        for (int i = 0; i < 8; ++i)
            QTest::addRow("%s, %s", keys[i].first, skinned ? "skinned" : "plain")
                << skinned << int(Qt::Key_F2) + i << keys[i].second;
    }
}

void tst_ChromeControls::functionKeys()
{
    QFETCH(bool, skinned);
    QFETCH(int, key);
    QFETCH(int, screen);
    loadWindow(skinned);
    // Starts on a screen other than the one the key leads to, so that the switch can be seen: for
    // F4, which leads to screen 2, the test starts on 1, and for every other key on 2.
    window().ShowScreen(screen == frm_Main::DownloadScreen ? 1 : 2);
    const int before = window().CurrentScreen();
    // The keys reach the window before the list that has them.
    QTest::keyClick(&window().vlv(), Qt::Key(key));
    if (screen >= 0) {
        QCOMPARE(window().CurrentScreen(), screen);
        QVERIFY(!optionsDialog().isVisible());
    } else {
        // F8 and F9 both leave the screen as it was. Only F8, marked -1, brings up the dialog.
        QCOMPARE(window().CurrentScreen(), before);
        QCOMPARE(optionsDialog().isVisible(), screen == -1);
    }
    // Exactly one screen button is down, that of the current screen. Button 6 has to be up here
    // even after F8 opened the options dialog, because the current screen is still 0 to 5.
    if (skinned) {
        for (int i = 0; i <= 6; ++i)
            QCOMPARE(screenButton(i).isPressed(), i == window().CurrentScreen());
    } else {
        QCOMPARE(window().findChild<QTabBar *>(QStringLiteral("tsMain"))->currentIndex(),
                 window().CurrentScreen());
    }
}

// Neither the screen keys nor the letter sequence may work in the mini window. Going back at the
// end shows that the ignored keys did not change the remembered screen either.
void tst_ChromeControls::functionKeysIgnoredInTheMiniWindow()
{
    loadWindow(true);
    window().ShowScreen(frm_Main::UploadScreen);
    chrome().miniWindow().ToggleWindow();
    for (int key = Qt::Key_F2; key <= Qt::Key_F8; ++key)
        QTest::keyClick(&window(), Qt::Key(key));
    QCOMPARE(window().CurrentScreen(), int(frm_Main::MiniScreen));
    QVERIFY(!optionsDialog().isVisible());
    QTest::keyClicks(&window(), QStringLiteral("corva"));
    QVERIFY(!chrome().keys().pattern().pending());
    chrome().miniWindow().ToggleWindow();
    QCOMPARE(window().CurrentScreen(), int(frm_Main::UploadScreen));
}

// --- screen switching -----------------------------------------------------------------------

namespace {

// Counts the times a control was shown and hidden.
class ShowCounter : public QObject
{
public:
    // Counts from its construction on, so it has to be created before the switch it should see. Qt
    // drops an event filter when the filter object is destroyed, and no removal is needed at the
    // end of the test.
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;
    int hidden = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        else if (event->type() == QEvent::Hide)
            ++hidden;
        // False lets the event go on to the widget, which behaves as if nobody were counting.
        return false;
    }
};

} // namespace

void tst_ChromeControls::showScreenSwitchesOnce_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned") << true;
    QTest::newRow("plain") << false;
}

void tst_ChromeControls::showScreenSwitchesOnce()
{
    QFETCH(bool, skinned);
    loadWindow(skinned);
    window().ShowScreen(frm_Main::UploadScreen);
    // One control of each screen stands for the whole screen. Both counters start with the uploads
    // screen up, so the switch to downloads should give one hide on the first and one show on the
    // second.
    ShowCounter uploads(control(QStringLiteral("txt_MaxUL")));
    ShowCounter downloads(control(QStringLiteral("txt_MaxDL")));
    window().ShowScreen(frm_Main::DownloadScreen);
    QCOMPARE(window().CurrentScreen(), int(frm_Main::DownloadScreen));
    QCOMPARE(uploads.hidden, 1);
    QCOMPARE(downloads.shown, 1);
    // The current screen again: nothing is hidden or shown.
    window().ShowScreen(frm_Main::DownloadScreen);
    QCOMPARE(downloads.hidden, 0);
    QCOMPARE(downloads.shown, 1);
    // The tab strip is looked up in both looks but is used only in the plain one.
    auto *tabs = window().findChild<QTabBar *>(QStringLiteral("tsMain"));
    if (skinned) {
        for (int i = 0; i <= 6; ++i)
            QCOMPARE(screenButton(i).isPressed(), i == frm_Main::DownloadScreen);
        // A click on the current screen's button changes nothing.
        QTest::mouseClick(&screenButton(2), Qt::LeftButton);
        QVERIFY(screenButton(2).isPressed());
    } else {
        QCOMPARE(tabs->currentIndex(), int(frm_Main::DownloadScreen));
        // The tab strip's own click switches once too.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
        QCOMPARE(window().CurrentScreen(), int(frm_Main::MonitorScreen));
        // Tab numbers equal screen numbers, so tab 4 is the monitor screen. Leaving downloads
        // hides its control once, and a second click on the same tab does nothing more.
        QCOMPARE(downloads.hidden, 1);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
        QCOMPARE(window().CurrentScreen(), int(frm_Main::MonitorScreen));
    }
    // After the first switch nothing may show the downloads control again, whichever branch ran.
    QCOMPARE(downloads.shown, 1);
}

void tst_ChromeControls::showScreenOptionsKeepsTheScreen_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("skinned, ShowScreen") << true << false;
    QTest::newRow("skinned, screen button") << true << true;
    QTest::newRow("plain, ShowScreen") << false << false;
    QTest::newRow("plain, Setup") << false << true;
}

// Screen number 6 is a request for the options dialog, not a screen to change to. It is made
// through ShowScreen(), the skinned button 6 or the plain "Setup" button, and each time the search
// screen has to stay up behind the dialog with its button or tab still marked.
void tst_ChromeControls::showScreenOptionsKeepsTheScreen()
{
    QFETCH(bool, skinned);
    QFETCH(bool, byButton);
    loadWindow(skinned);
    window().ShowScreen(frm_Main::SearchScreenIndex);
    QVERIFY(!optionsDialog().isVisible());
    if (!byButton)
        window().ShowScreen(6);
    else if (skinned)
        QTest::mouseClick(&screenButton(6), Qt::LeftButton);
    else
        QTest::mouseClick(&window().cmdArray(0), Qt::LeftButton);
    QVERIFY(optionsDialog().isVisible());
    QCOMPARE(window().CurrentScreen(), int(frm_Main::SearchScreenIndex));
    QVERIFY(!control(QStringLiteral("txt_Search(0)"))->isHidden());
    if (skinned) {
        for (int i = 0; i <= 6; ++i)
            QCOMPARE(screenButton(i).isPressed(), i == frm_Main::SearchScreenIndex);
    } else {
        QCOMPARE(window().findChild<QTabBar *>(QStringLiteral("tsMain"))->currentIndex(),
                 int(frm_Main::SearchScreenIndex));
    }
}

// A screen button switches on the release, and only when the release falls inside it. Until then
// the press shows merely in the button's picture.
void tst_ChromeControls::screenButtonReleasedOutside()
{
    loadWindow(true);
    window().ShowScreen(frm_Main::HostScreen);
    SkinButton &uploads = screenButton(1);
    // Five pixels beyond the right edge, at half height.
    const QPoint outside(uploads.width() + 5, uploads.height() / 2);
    QTest::mousePress(&uploads, Qt::LeftButton);
    QVERIFY(uploads.isPressed());
    QCOMPARE(uploads.shownImage(), SkinSheet::cut(window().skin().skinhDC,
                                                  SkinSheet::pressedRect(SkinSheet::Element(1))));
    QTest::mouseRelease(&uploads, Qt::LeftButton, {}, outside);
    QVERIFY(!uploads.isPressed());
    QCOMPARE(window().CurrentScreen(), int(frm_Main::HostScreen));

    // The current screen's button stays pressed, wherever the release.
    SkinButton &hosts = screenButton(0);
    QTest::mousePress(&hosts, Qt::LeftButton);
    QTest::mouseRelease(&hosts, Qt::LeftButton, {}, QPoint(-3, -3));
    QVERIFY(hosts.isPressed());

    // Released inside: the switch, the old button drawn normal.
    QTest::mousePress(&uploads, Qt::LeftButton);
    QTest::mouseRelease(&uploads, Qt::LeftButton);
    QCOMPARE(window().CurrentScreen(), int(frm_Main::UploadScreen));
    QVERIFY(uploads.isPressed());
    QVERIFY(!hosts.isPressed());
}

void tst_ChromeControls::pictureButtons_data()
{
    // "normal" is the button's whole rectangle on the skin sheet. "pressed" is only the top left
    // corner of the second picture, which has the same size.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QRect>("normal");
    QTest::addColumn<QPoint>("pressed");
    QTest::addColumn<bool>("clickInside");
    // The row's name is also the object name of the button to look up. clickInside is switched off
    // for the screen and title buttons, whose click acts on the window itself: a screen button can
    // stay pressed, and a title button can close or minimise the window.
    const auto row = [](const char *name, int screen, QRect normal, QPoint pressed,
                        bool clickInside = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << screen << normal << pressed
                            << clickInside;
    };
    // The screen buttons lie side by side, 64 pixels apart, with the pressed pictures one row of
    // 24 pixels below. Butt_pic(3) has its normal picture at (192, 0) and its pressed one at (192,
    // 24).
    for (int i = 0; i <= 6; ++i)
        QTest::addRow("Butt_pic(%d)", i) << QStringLiteral("Butt_pic(%1)").arg(i) << 0
                                         << QRect(64 * i, 0, 64, 24) << QPoint(64 * i, 24) << false;
    row("Butt_Host", 0, QRect(64, 48, 64, 24), QPoint(64, 72));
    row("Butt_Uploads(0)", 1, QRect(0, 96, 96, 24), QPoint(0, 120));
    row("Butt_Uploads(1)", 1, QRect(192, 96, 96, 24), QPoint(192, 120));
    // Upload and download buttons share pictures: the first button of either screen is cut at (0,
    // 96), and the last at (192, 96).
    row("Butt_Downloads(0)", 2, QRect(0, 96, 96, 24), QPoint(0, 120));
    row("Butt_Downloads(1)", 2, QRect(96, 96, 96, 24), QPoint(96, 120));
    row("Butt_Downloads(2)", 2, QRect(192, 96, 96, 24), QPoint(192, 120));
    row("Butt_Search", 3, QRect(320, 48, 64, 24), QPoint(320, 72));
    row("Butt_Search_Stop", 3, QRect(384, 48, 64, 24), QPoint(384, 72));
    row("Butt_Download", 3, QRect(288, 96, 96, 24), QPoint(288, 120));
    row("Butt_Title(0)", 0, QRect(396, 170, 13, 11), QPoint(396, 181), false);
    row("Butt_Title(1)", 0, QRect(409, 170, 13, 11), QPoint(409, 181), false);
    // The sheet's order differs from the index order here: button 2 is cut at x = 435, to the
    // right of button 3 at 422.
    row("Butt_Title(2)", 0, QRect(435, 170, 13, 11), QPoint(435, 181), false);
    row("Butt_Title(3)", 0, QRect(422, 170, 13, 11), QPoint(422, 181), false);
}

void tst_ChromeControls::pictureButtons()
{
    QFETCH(QString, name);
    QFETCH(int, screen);
    QFETCH(QRect, normal);
    QFETCH(QPoint, pressed);
    QFETCH(bool, clickInside);
    // A sheet whose every pixel differs: each image shows where it was cut.
    QImage sheet(SkinSheet::BuiltInSize, QImage::Format_RGB32);
    // Red holds the low 8 bits of x, green holds y, and blue tells x below 256 from x above it.
    // (44, 50) becomes (44, 50, 40) and (300, 50) becomes (44, 50, 200). This stays unique for a
    // sheet up to 512 pixels wide and 256 high.
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, qRgb(x & 0xFF, y, x >> 8 ? 200 : 40));
    }
    const QString path = QDir(globals().SkinDirectory).filePath(QStringLiteral("unique.bmp"));
    QVERIFY(sheet.save(path, "BMP"));
    // Chosen before the window is loaded, so that the buttons are cut from this sheet from the
    // start.
    globals().SkinName = path;
    loadWindow(true);
    window().ShowScreen(screen);
    auto *button = window().findChild<SkinButton *>(name);
    QVERIFY(button && !button->isHidden());
    // True for the button of the screen on show, such as Butt_pic(0) on screen 0. That button
    // rests on its pressed picture, so the checks below expect it there instead of the normal one.
    const bool current = name == QStringLiteral("Butt_pic(%1)").arg(screen);
    const QImage normalImage = sheet.copy(normal);
    const QImage pressedImage = sheet.copy(QRect(pressed, normal.size()));
    QCOMPARE(button->size(), normal.size());
    QCOMPARE(button->shownImage(), current ? pressedImage : normalImage);

    // Pressed, then dragged off before the release: the normal image, no click.
    QSignalSpy clicks(button, &SkinButton::clicked);
    const QPoint off(normal.width() + 3, normal.height() / 2);
    // The right button changes the picture in the same way as the left one, and neither may count
    // as a click when released outside.
    for (const Qt::MouseButton mouse : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(button, mouse);
        QCOMPARE(button->shownImage(), pressedImage);
        QTest::mouseRelease(button, mouse, {}, off);
        QCOMPARE(button->shownImage(), current ? pressedImage : normalImage);
    }
    QCOMPARE(clicks.count(), 0);
    if (!clickInside)
        return;
    // Released inside: the normal image again and one click.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(button->shownImage(), normalImage);
    QCOMPARE(clicks.count(), 1);
}

void tst_ChromeControls::refreshLastScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("spy");
    // Per look: name, then twips (left, top, width, height; -1 keeps the designed value),
    // caption of a plain button.
    QTest::addColumn<QStringList>("skinned");
    // A row is split at spaces: name, left, top, width, height, and for a plain button its
    // caption. pictureButtons() expects Butt_Host at 64 by 24 pixels and here it is 960 by 360
    // twips, so a pixel is 15 twips.
    QTest::addColumn<QStringList>("plain");
    QTest::newRow("hosts") << 0 << false << QStringList{"Butt_Host 90 900 960 360"}
                           << QStringList{"cmdArray(2) 90 900 960 360 Connect"};
    QTest::newRow("uploads") << 1 << false
                             << QStringList{"Butt_Uploads(0) 90 900 1440 360",
                                            "Butt_Uploads(1) 90 1320 1440 360"}
                             << QStringList{"cmdArray(2) 90 900 1560 360 Abort Selected",
                                            "cmdArray(3) 90 1320 1560 360 Clear Completed"};
    QTest::newRow("downloads") << 2 << false
                               << QStringList{"Butt_Downloads(0) 90 900 1440 360",
                                              "Butt_Downloads(1) 1590 900 1440 360",
                                              "Butt_Downloads(2) 90 1320 1440 360"}
                               << QStringList{"cmdArray(2) 90 900 1560 360 Abort Selected",
                                              "cmdArray(3) 90 1320 1560 360 Clear Completed",
                                              "cmdArray(4) 1710 900 1560 360 Resume Selected"};
    QTest::newRow("search") << 3 << false
                            << QStringList{"Butt_Search 3690 1260 960 360",
                                           "Butt_Search_Stop 4710 1260 960 360",
                                           "Butt_Download 5715 1260 1440 360"}
                            << QStringList{"cmdArray(2) 3690 1260 900 360 Search",
                                           "cmdArray(3) 4710 1260 900 360 Stop",
                                           "cmdArray(4) 5715 1260 1440 360 Download"};
    // The search screen again, but with Last_Search_Window at 3: the stop button must be missing
    // in both looks, Butt_Search_Stop in one and cmdArray(3) in the other, while the remaining
    // buttons keep their places.
    QTest::newRow("spy") << 3 << true
                         << QStringList{"Butt_Search 3690 1260 960 360",
                                        "Butt_Download 5715 1260 1440 360"}
                         << QStringList{"cmdArray(2) 3690 1260 900 360 Search",
                                        "cmdArray(4) 5715 1260 1440 360 Download"};
    // Empty lists mean that none of the action buttons may be shown on this screen.
    QTest::newRow("monitor") << 4 << false << QStringList() << QStringList();
    QTest::newRow("statistics") << 5 << false << QStringList() << QStringList();
}

void tst_ChromeControls::refreshLastScreen()
{
    QFETCH(int, screen);
    QFETCH(bool, spy);
    QFETCH(QStringList, skinned);
    QFETCH(QStringList, plain);
    // The action buttons of both looks together. Those a row does not list have to be hidden,
    // which also catches buttons of the look that was just left. A new action button belongs in
    // this list too.
    const QStringList actionButtons{"Butt_Host",         "Butt_Uploads(0)",   "Butt_Uploads(1)",
                                    "Butt_Downloads(0)", "Butt_Downloads(1)", "Butt_Downloads(2)",
                                    "Butt_Search",       "Butt_Search_Stop",  "Butt_Download",
                                    "cmdArray(2)",       "cmdArray(3)",       "cmdArray(4)"};
    loadWindow(true);
    if (spy)
        window().Last_Search_Window = 3;
    window().ShowScreen(screen);
    // The look changes under the screen: the skin object lays the buttons out again.
    for (const bool look : {true, false, true}) {
        window().skin().setStatus(look);
        const QStringList &expected = look ? skinned : plain;
        QStringList shown;
        for (const QString &row : expected) {
            // "cmdArray(2) 90 900 1560 360 Abort Selected" gives seven parts. The caption begins
            // at part 5 and is joined again with the space it was split at. Skinned rows end after
            // the height and have no caption to check.
            const QStringList parts = row.split(QLatin1Char(' '));
            const QString &name = parts.at(0);
            shown.append(name);
            QWidget *button = control(name);
            QVERIFY2(button && !button->isHidden(), qPrintable(name));
            const QRect twips(parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt(),
                              parts.at(4).toInt());
            QCOMPARE(button->geometry(),
                     QRect(tw(twips.x()), tw(twips.y()), tw(twips.width()), tw(twips.height())));
            if (parts.size() > 5)
                QCOMPARE(qobject_cast<QPushButton *>(button)->text(),
                         parts.mid(5).join(QLatin1Char(' ')));
        }
        // The other half of the check: everything not named in the row is hidden.
        for (const QString &name : actionButtons) {
            if (!shown.contains(name))
                QVERIFY2(control(name)->isHidden(), qPrintable(name));
        }
        if (look)
            QVERIFY(screenButton(screen).isPressed());
        else
            QCOMPARE(window().findChild<QTabBar *>(QStringLiteral("tsMain"))->currentIndex(),
                     screen);
        window().grab().save(
            screenshotPath(QStringLiteral("chrome-%1-%2.png")
                               .arg(look ? "skinned" : "plain")
                               .arg(spy ? QStringLiteral("spy") : QString::number(screen))));
    }
}

// --- title bar, title buttons, background ----------------------------------------------------

void tst_ChromeControls::titleBarIconAreaOpensTheSystemMenu()
{
    loadWindow(true);
    SkinButton &titleBar = window().skinButton(SkinSheet::TitleBar);
    QCOMPARE(titleBar.height(), 24);
    SystemMenu &menu = chrome().systemMenu();
    // x = IconArea is the last position that counts as the icon. The drag test presses one pixel
    // further right. Here the menu opens on the press, without waiting for the release.
    QTest::mousePress(&titleBar, Qt::LeftButton, {}, QPoint(ChromeControls::IconArea, 8));
    QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), WaitMs);
    // The menu hangs directly below the title bar, whose height of 24 was checked above.
    QCOMPARE(menu.pos(), window().frameGeometry().topLeft() + QPoint(0, 24));
    // A window being dragged holds the mouse, as the drag test shows. This press has not begun a
    // drag.
    QVERIFY(!QWidget::mouseGrabber());
    QStringList items;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            items.append(action->text());
    }
    // text() returns the caption with its "&", which marks the letter used as the keyboard
    // shortcut.
    QCOMPARE(items, QStringList({"&Restore", "Mi&nimize", "Ma&ximize", "&Close"}));
    menu.grab().save(screenshotPath(QStringLiteral("chrome-system-menu.png")));
    menu.close();
}

void tst_ChromeControls::titleBarDragAndDoubleClick()
{
    loadWindow(true);
    SkinButton &titleBar = window().skinButton(SkinSheet::TitleBar);
    // Right of the icon area a press that goes on to drag moves the window: without a window
    // manager it follows the mouse until the release.
    const QPoint grip(ChromeControls::IconArea + 1, 8);
    QTest::mousePress(&titleBar, Qt::LeftButton, {}, grip);
    QVERIFY(!chrome().systemMenu().isVisible());
    QVERIFY(!QWidget::mouseGrabber());
    // The press alone moves nothing. The drag begins once the mouse has gone Qt's drag distance
    // from it, and the window itself, not the title bar, then grabs the mouse.
    QTest::mouseMove(&titleBar, grip + QPoint(QApplication::startDragDistance(), 0));
    QCOMPARE(QWidget::mouseGrabber(), &window());
    // Sent to the window because it holds the mouse by now. The release ends the grab.
    QTest::mouseRelease(&window(), Qt::LeftButton, {}, QPoint(60, 8));
    QVERIFY(!QWidget::mouseGrabber());

    QTest::mouseDClick(&titleBar, Qt::LeftButton, {}, QPoint(100, 8));
    QTRY_VERIFY_WITH_TIMEOUT(window().isMaximized(), WaitMs);
    // A maximised window does not move.
    QTest::mousePress(&titleBar, Qt::LeftButton, {}, QPoint(100, 8));
    QVERIFY(!QWidget::mouseGrabber());
    QTest::mouseRelease(&titleBar, Qt::LeftButton, {}, QPoint(100, 8));
    // The same double-click that maximised the window restores it.
    QTest::mouseDClick(&titleBar, Qt::LeftButton, {}, QPoint(100, 8));
    QTRY_VERIFY_WITH_TIMEOUT(!window().isMaximized(), WaitMs);
}

// The right button opens the menu on the release and at the cursor, whereas the left button in the
// icon area opens it on the press and at a fixed place below the title bar.
void tst_ChromeControls::titleBarRightReleaseOpensTheSystemMenuAtTheCursor()
{
    loadWindow(true);
    SkinButton &titleBar = window().skinButton(SkinSheet::TitleBar);
    const QPoint at(120, 10);
    QTest::mousePress(&titleBar, Qt::RightButton, {}, at);
    QVERIFY(!chrome().systemMenu().isVisible());
    QTest::mouseRelease(&titleBar, Qt::RightButton, {}, at);
    QTRY_VERIFY_WITH_TIMEOUT(chrome().systemMenu().isVisible(), WaitMs);
    QCOMPARE(chrome().systemMenu().pos(), titleBar.mapToGlobal(at));
    chrome().systemMenu().close();
}

void tst_ChromeControls::systemMenuFollowsTheWindowState()
{
    loadWindow(true);
    SystemMenu &menu = chrome().systemMenu();
    const auto enabled = [&menu] {
        QList<bool> states;
        for (int i = 0; i < SystemMenu::Items; ++i)
            states.append(menu.item(SystemMenu::Item(i))->isEnabled());
        return states;
    };
    menu.popupFor(QPoint(50, 50));
    // A normal window has nothing to restore, so only the first item is off.
    QCOMPARE(enabled(), QList<bool>({false, true, true, true}));
    menu.item(SystemMenu::Maximize)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window().isMaximized(), WaitMs);
    // The items are read after a new popupFor(), with the window now maximised. This time only the
    // third item is off.
    menu.popupFor(QPoint(50, 50));
    QCOMPARE(enabled(), QList<bool>({true, true, false, true}));
    menu.item(SystemMenu::Restore)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window().isMaximized(), WaitMs);
    menu.close();
    // Close is the close request: without transfers the window unloads.
    QSignalSpy unloaded(&window(), &frm_Main::unloaded);
    menu.item(SystemMenu::Close)->trigger();
    QCOMPARE(unloaded.count(), 1);
}

void tst_ChromeControls::titleButtons_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("help") << 0;
    QTest::newRow("minimise") << 1;
    QTest::newRow("exit") << 2;
    QTest::newRow("maximise") << 3;
}

// Every row checks the effects of all four buttons: the one pressed has to do its own work, and
// the other three effects, an opened page, a minimised window, an unload or a maximised window,
// must not appear.
void tst_ChromeControls::titleButtons()
{
    QFETCH(int, index);
    loadWindow(true);
    // The help button opens the page of the current screen, so with downloads on show the expected
    // page is downloadwindow.phtml.
    window().ShowScreen(frm_Main::DownloadScreen);
    SkinButton &button = window().skinButton(SkinSheet::Element(SkinSheet::Title0 + index));
    QVERIFY(!button.isHidden());
    QSignalSpy unloaded(&window(), &frm_Main::unloaded);
    QTest::mousePress(&button, Qt::LeftButton);
    QVERIFY(button.isPressed());
    QTest::mouseRelease(&button, Qt::LeftButton);
    QVERIFY(!button.isPressed());
    QCOMPARE(m_opened, index == 0 ? QList<QUrl>{QUrl(Site + "/helpfile/downloadwindow.phtml")}
                                  : QList<QUrl>());
    QTRY_COMPARE_WITH_TIMEOUT(window().isMinimized(), index == 1, WaitMs);
    QCOMPARE(unloaded.count(), index == 2 ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(window().isMaximized(), index == 3, WaitMs);
    // The maximise button is a toggle, and its second click restores the window.
    if (index == 3) {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window().isMaximized(), WaitMs);
    }
}

void tst_ChromeControls::titleButtonDraggedOffDoesNothing()
{
    loadWindow(true);
    QSignalSpy unloaded(&window(), &frm_Main::unloaded);
    // All four buttons share one window, which works only because none of the releases, 4 pixels
    // beyond the right edge, has any effect.
    for (int index = 0; index < 4; ++index) {
        SkinButton &button = window().skinButton(SkinSheet::Element(SkinSheet::Title0 + index));
        QTest::mousePress(&button, Qt::LeftButton);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(button.width() + 4, 2));
        QVERIFY(!button.isPressed());
    }
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!window().isMinimized());
    QVERIFY(!window().isMaximized());
    QCOMPARE(unloaded.count(), 0);
}

void tst_ChromeControls::backgroundDragOnlyFromTheBareBackground()
{
    for (const bool skinned : {true, false}) {
        loadWindow(skinned);
        window().ShowScreen(frm_Main::StatsScreenIndex);
        const QPoint bare(2, 40);
        QVERIFY(!window().childAt(bare));
        QTest::mousePress(&window(), Qt::LeftButton, {}, bare);
        QVERIFY(!QWidget::mouseGrabber());
        // Moving straight down by the drag distance is enough: the distance counts in either
        // direction, as the title bar test does it sideways.
        QTest::mouseMove(&window(), bare + QPoint(0, QApplication::startDragDistance()));
        QCOMPARE(QWidget::mouseGrabber(), &window());
        QTest::mouseRelease(&window(), Qt::LeftButton, {}, bare + QPoint(10, 10));
        QVERIFY(!QWidget::mouseGrabber());
        // The lights keep their presses for the double-click.
        QWidget *lights = window().findChild<LightsWidget *>();
        QTest::mousePress(lights, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!QWidget::mouseGrabber());
        QTest::mouseRelease(lights, Qt::LeftButton, {}, QPoint(5, 5));
        // The right button on the same bare point grabs nothing.
        QTest::mousePress(&window(), Qt::RightButton, {}, bare);
        QVERIFY(!QWidget::mouseGrabber());
        QTest::mouseRelease(&window(), Qt::RightButton, {}, bare);
        // The next pass loads another window. loadWindow() replaces the engine first, so an old
        // window still in place would be left with a destroyed engine. The window therefore goes
        // here, and the engine after it.
        m_startup.reset();
        m_engine.reset();
    }
}

void tst_ChromeControls::setupOpensTheOptionsDialog()
{
    loadWindow(false);
    window().ShowScreen(frm_Main::UploadScreen);
    QCOMPARE(window().cmdArray(0).text(), QStringLiteral("Setup"));
    QCOMPARE(window().cmdArray(1).text(), QStringLiteral("Help"));
    // Changed after the window and its dialog were loaded: 77 can appear in the field only if the
    // dialog reads the settings again when it opens.
    globals().RetryDelay = 77;
    QTest::mouseClick(&window().cmdArray(0), Qt::LeftButton);
    QVERIFY(optionsDialog().isVisible());
    QCOMPARE(window().CurrentScreen(), int(frm_Main::UploadScreen));
    // Refreshed from the settings before it shows.
    QCOMPARE(m_startup->options().controls().txtRetryDelay->text(), QStringLiteral("77"));
}

// --- mini window ----------------------------------------------------------------------------

void tst_ChromeControls::miniWindow_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned") << true;
    QTest::newRow("plain") << false;
}

// Goes into the mini window and back. Size, window flags, screen and the marked button or tab are
// compared with those before, in both looks.
void tst_ChromeControls::miniWindow()
{
    QFETCH(bool, skinned);
    loadWindow(skinned);
    window().ShowScreen(frm_Main::DownloadScreen);
    // Opened beforehand so that the toggle has a dialog to hide.
    window().openOptionsDialog();
    QVERIFY(optionsDialog().isVisible());
    const QSize size = window().size();
    const Qt::WindowFlags flags = window().windowFlags();
    MiniWindow &mini = chrome().miniWindow();

    mini.ToggleWindow();
    QVERIFY(mini.isShown());
    QCOMPARE(window().CurrentScreen(), int(frm_Main::MiniScreen));
    QVERIFY(!optionsDialog().isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(window().size(), QSize(MiniWindow::Width, 24 + 2), WaitMs);
    QVERIFY(window().windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(window().windowFlags() & Qt::Tool);
    // Qt hides a window when its flags are changed, so it has to be shown again afterwards. The
    // check after the way back is there for the same reason.
    QVERIFY(window().isVisible());
    QVERIFY(window().skinButton(SkinSheet::TitleBar).isHidden());
    QCOMPARE(window().lights().GetLeftPosition(), MiniWindow::LightsLeft);
    window().grab().save(
        screenshotPath(QStringLiteral("chrome-mini-%1.png").arg(skinned ? "skinned" : "plain")));
    // The screen it came from is the one kept for the next start.
    cIniFile::instance().Write_Ini_File();
    QCOMPARE(globals().LastScreen, qint16(frm_Main::DownloadScreen));

    mini.ToggleWindow();
    QVERIFY(!mini.isShown());
    QCOMPARE(window().CurrentScreen(), int(frm_Main::DownloadScreen));
    QTRY_COMPARE_WITH_TIMEOUT(window().size(), size, WaitMs);
    QCOMPARE(window().windowFlags(), flags);
    QVERIFY(window().isVisible());
    QVERIFY(!control(QStringLiteral("txt_MaxDL"))->isHidden());
    // Only the skinned look gets the title bar back. In the plain look it is hidden before and
    // after.
    QCOMPARE(window().skinButton(SkinSheet::TitleBar).isHidden(), !skinned);
    if (skinned) {
        QCOMPARE(window().lights().GetLeftPosition(), cSkin::TitleBarWidth + 4);
        for (int i = 0; i <= 6; ++i)
            QCOMPARE(screenButton(i).isPressed(), i == frm_Main::DownloadScreen);
    } else {
        QCOMPARE(window().findChild<QTabBar *>(QStringLiteral("tsMain"))->currentIndex(),
                 int(frm_Main::DownloadScreen));
    }
}

// The double-click works in both directions, and the way back leads to the screen that was left.
void tst_ChromeControls::lightsDoubleClickTogglesTheMiniWindow()
{
    loadWindow(true);
    window().ShowScreen(frm_Main::MonitorScreen);
    QWidget *lights = window().findChild<LightsWidget *>();
    QTest::mouseDClick(lights, Qt::LeftButton, {}, QPoint(10, 8));
    QVERIFY(chrome().miniWindow().isShown());
    QTest::mouseDClick(window().findChild<LightsWidget *>(), Qt::LeftButton, {}, QPoint(10, 8));
    QVERIFY(!chrome().miniWindow().isShown());
    QCOMPARE(window().CurrentScreen(), int(frm_Main::MonitorScreen));
    // Not from a maximised window.
    window().showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window().isMaximized(), WaitMs);
    QTest::mouseDClick(lights, Qt::LeftButton, {}, QPoint(10, 8));
    QVERIFY(!chrome().miniWindow().isShown());
}

// --- tray -----------------------------------------------------------------------------------

void tst_ChromeControls::trayMenu_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<int>("skins");
    QTest::addColumn<QStringList>("items");
    // "Change Skin" needs both skinning switched on and at least one skin in the folder. A
    // minimised window gets the short menu whatever the skins are.
    const QStringList all{"Change Skin", "Options Window", "Minimize", "-", "&Exit"};
    const QStringList noSkins{"Options Window", "Minimize", "-", "&Exit"};
    const QStringList minimisedItems{"Restore", "-", "&Exit"};
    QTest::newRow("shown, skins") << false << true << 2 << all;
    QTest::newRow("shown, skins off") << false << false << 2 << noSkins;
    QTest::newRow("shown, empty skin folder") << false << true << 0 << noSkins;
    QTest::newRow("minimised") << true << true << 2 << minimisedItems;
    QTest::newRow("minimised, skins off") << true << false << 0 << minimisedItems;
}

void tst_ChromeControls::trayMenu()
{
    QFETCH(bool, minimised);
    QFETCH(bool, skinned);
    QFETCH(int, skins);
    QFETCH(QStringList, items);
    // The sheets s0.bmp, s1.bmp and so on are in the folder before the window is loaded. With 0
    // skins the loop writes nothing.
    for (int i = 0; i < skins; ++i)
        QVERIFY(writeSheet(QDir(globals().SkinDirectory).filePath(QStringLiteral("s%1.bmp").arg(i)),
                           Qt::darkCyan));
    loadWindow(skinned);
    if (minimised) {
        window().showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(window().isMinimized(), WaitMs);
    }
    TrayMenu &tray = chrome().trayMenu();
    QMenu &menu = tray.mnuPopup();
    QCOMPARE(menu.objectName(), QStringLiteral("mnuPopup"));
    // Emitting the tray object's own signal stands in for a click on the icon, so the test does
    // not depend on a system tray.
    emit window().tray().menuRequested();
    QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), WaitMs);
    QCOMPARE(entries(menu), items);
    if (items.contains(QStringLiteral("Change Skin")))
        QCOMPARE(entries(tray.skinsMenu()), QStringList({"s0.bmp", "s1.bmp"}));
    // The row's name becomes part of the file name, with each run of characters other than
    // letters, digits and underscores turned into one hyphen: "shown, skins" gives
    // chrome-tray-menu-shown-skins.png.
    menu.grab().save(screenshotPath(QStringLiteral("chrome-tray-menu-%1.png")
                                        .arg(QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QRegularExpression("\\W+"), "-"))));
    menu.close();
}

void tst_ChromeControls::trayMenuRebuildsTheSkinList()
{
    const QDir folder(globals().SkinDirectory);
    QVERIFY(writeSheet(folder.filePath(QStringLiteral("blue.bmp")), Qt::blue));
    loadWindow(true);
    TrayMenu &tray = chrome().trayMenu();
    tray.popupAt(QPoint(100, 100));
    QCOMPARE(entries(tray.skinsMenu()), QStringList({"blue.bmp"}));
    tray.mnuPopup().close();

    // A skin added and one removed between two openings.
    QVERIFY(writeSheet(folder.filePath(QStringLiteral("green.bmp")), Qt::green));
    QVERIFY(writeSheet(folder.filePath(QStringLiteral("red.bmp")), Qt::red));
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("blue.bmp"))));
    tray.popupAt(QPoint(100, 100));
    // The list follows the folder as it is at this opening: blue.bmp is gone, and the two new
    // files are in alphabetical order.
    QCOMPARE(entries(tray.skinsMenu()), QStringList({"green.bmp", "red.bmp"}));
    // The number in the object name is the entry's position in the menu, counted from 0 and
    // assigned anew with each rebuild.
    QCOMPARE(tray.skinsMenu().actions().at(1)->objectName(), QStringLiteral("mnuSkins(1)"));
    // The options dialog's list is read again with it.
    QListWidget *files = m_startup->options().controls().file_Skin;
    QCOMPARE(files->count(), 2);

    // Choosing one applies it.
    tray.skinsMenu().actions().at(1)->trigger();
    QCOMPARE(globals().SkinName, folder.filePath(QStringLiteral("red.bmp")));
    // The sheet is red all over, so any pixel of the title bar would do. The setting above holds
    // the full path, although the menu shows the file name alone.
    QCOMPARE(window().skinButton(SkinSheet::TitleBar).shownImage().pixelColor(50, 10),
             QColor(Qt::red));
    tray.mnuPopup().close();
}

void tst_ChromeControls::trayMenuActions()
{
    loadWindow(true);
    TrayMenu &tray = chrome().trayMenu();
    // Brings the entries up to date without opening the menu. It is called again before each look
    // at the second entry, whose caption depends on whether the window is minimised.
    tray.prepare();
    tray.mnu_Pop(TrayMenu::OptionsWindow)->trigger();
    QVERIFY(optionsDialog().isVisible());

    tray.prepare();
    QCOMPARE(tray.mnu_Pop(TrayMenu::RestoreOrMinimize)->text(), QStringLiteral("Minimize"));
    tray.mnu_Pop(TrayMenu::RestoreOrMinimize)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window().isMinimized(), WaitMs);
    tray.prepare();
    QCOMPARE(tray.mnu_Pop(TrayMenu::RestoreOrMinimize)->text(), QStringLiteral("Restore"));
    tray.mnu_Pop(TrayMenu::RestoreOrMinimize)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window().isMinimized(), WaitMs);
    QVERIFY(window().isVisible());

    // "&Exit" is the close request: a transfer running, the question comes first.
    cStat::instance().DownloadCount = 1;
    int asked = 0;
    // Answers at once, inside the call that asks, so the count can be checked straight after the
    // trigger. Cancel has to keep the window loaded.
    Prompt::setAsker([&asked](const Prompt::Question &, Prompt::Reply reply) {
        ++asked;
        reply(Prompt::Answer::Cancel);
    });
    QSignalSpy unloaded(&window(), &frm_Main::unloaded);
    tray.mnu_Pop(TrayMenu::Exit)->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(unloaded.count(), 0);
    // With no transfer left the same entry unloads the window, and the count goes from 0 to 1.
    cStat::instance().DownloadCount = 0;
    tray.mnu_Pop(TrayMenu::Exit)->trigger();
    QCOMPARE(unloaded.count(), 1);
}

void tst_ChromeControls::trayDoubleClickRestoresOnlyAMinimisedWindow()
{
    loadWindow(true);
    window().showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window().isMaximized(), WaitMs);
    // A maximised window is not minimised, so the request must leave it maximised instead of
    // bringing it back to normal size.
    emit window().tray().restoreRequested();
    QVERIFY(window().isMaximized());
    window().showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(window().isMinimized(), WaitMs);
    emit window().tray().restoreRequested();
    QTRY_VERIFY_WITH_TIMEOUT(!window().isMinimized(), WaitMs);
    QVERIFY(window().isVisible());
}

// Supplies main() with a QApplication and runs the test class. The moc file is included below it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_ChromeControls)
#include "tst_chromecontrols.moc"
