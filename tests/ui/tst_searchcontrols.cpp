/*
 * Drives the widgets of the search screen with simulated keys, clicks and menu actions, then
 * checks what they did to the search slots, the lists, the downloads and the messages a peer
 * received. A test usually builds the engine and window with loadWindow(), picks a slot with
 * showSlot(), puts query hits in with feed() or feedTwo(), and only then acts. The engine, the
 * window and the peer are members built on each other, so they must be created in that order and
 * released in reverse. Prompts and opened URLs are caught by handlers set in init(), which record
 * them for the tests to compare.
 */
#include "../search/hitbuilder.h"
#include "cconnectionmanager.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "mainwindowstartup.h"
#include "prompt.h"
#include "routerfixture.h"
#include "screenmenus.h"
#include "screenshotpath.h"
#include "searchscreencontrols.h"
#include "skinbutton.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Differs from ResultAddress, so the peer that holds the connection is not the host of any fed
// result.
const QString PeerAddress = QStringLiteral("127.0.0.7");
// Results come from a loopback address where nothing listens: a download of one is refused
// at once and reaches no other host.
const QString ResultAddress = QStringLiteral("127.0.0.9");
// An upper bound only: the waits end as soon as their condition holds, so the full 20 seconds pass
// only in a failing run.
constexpr int WaitMs = 20000;

// What a command in the search box or on the Search button leads to. The data table carries it as
// an int and searchOrRefilter() compares it with these values.
enum Outcome
{
    // No query goes out and both fed rows stay.
    Nothing,
    // A query reaches the peer, the slot gets a new GUID and its old rows are gone.
    Searched,
    // No query goes out, the GUID stays, and the rows that do not match the typed text are
    // removed.
    Refiltered
};

// Derives the host's identity from n, so different numbers give different hosts. For n = 2 the
// port is 6402 and the servent is fifteen 'S' followed by '2'. Tests recognise a host later by
// that port.
HitHost resultHost(int n, bool web = false)
{
    HitHost host;
    host.address = ResultAddress;
    host.port = quint16(6400 + n);
    // The padding brings the id to 16 bytes, the length of a servent id in a query hit.
    host.servent = QByteArray::number(n).rightJustified(16, 'S');
    host.web = web;
    return host;
}

// Counts over everything the peer has received since it connected, not since the last call. A
// query still on its way is missed, so callers synchronise with the peer first.
int queriesSent(const ScriptedPeer &peer)
{
    int count = 0;
    for (const QByteArray &message : WireMessages::cut(peer.received())) {
        if (WireMessages::functionOf(message) == WireMessages::Query)
            ++count;
    }
    return count;
}

} // namespace

// The search screen's controls in the real window over a running engine with one peer: the
// slot choice, Enter and the Search, Stop and Download buttons of both looks, the filter
// boxes, and the search menu with its hosts submenu.
class tst_SearchControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs a slot once for each row of the slot with the same name plus _data, and calls
    // init() and cleanup() around each row. No row can therefore build on the state another one
    // left.
    void searchOrRefilter_data();
    void searchOrRefilter();
    void subSearchFlag();
    void plainRightPressOnAnotherScreen();
    void stopAndDownload_data();
    void stopAndDownload();
    void limitBoxes_data();
    void limitBoxes();
    void slotChoice();
    void searchFromAnotherScreen();
    void notConnectedYesTicksTheBoxes_data();
    void notConnectedYesTicksTheBoxes();
    void menuItemsShown_data();
    void menuItemsShown();
    void menuActions_data();
    void menuActions();
    void menuFlagsToggle_data();
    void menuFlagsToggle();
    void changePrimaryHost();
    void pauseStopsNewSpyRows();

private:
    void loadWindow(bool skinned = true);
    void connectPeer();
    void feed(int slot, const HitHost &host, const QList<HitFile> &files);
    // Two results on the slot: "song tune.mp3" and "other tune.mp3".
    void feedTwo(int slot);
    void showSlot(int slot);
    // Counts the rows of whichever list is on display, so the result changes meaning once a test
    // shows another slot or screen.
    int shownRows() const { return window().vlv().shownList()->GetItemCount(); }
    void focusRow(int row);
    QMenu *openSearchMenu();
    // Valid only after loadWindow(), as m_startup is empty until then. The same goes for
    // controls() and control(), which search below this window.
    frm_Main &window() const { return m_startup->window(); }
    SearchScreenControls &controls() const { return *window().findChild<SearchScreenControls *>(); }
    cSearchManager &searches() const { return m_engine->searches(); }
    // Finds a widget by its object name. The result is null when no child has both that name and
    // the type T.
    template <typename T> T *control(const QString &name) const
    {
        return window().findChild<T *>(name);
    }

    // Declared so that destruction in reverse order is right as well: the peer goes first, then
    // the window, then the engine it refers to, and the settings directory last.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStartup> m_startup;
    std::unique_ptr<ScriptedPeer> m_peer;
    // Titles of the prompts raised since init(), in order.
    QStringList m_asked;
    QList<QUrl> m_opened;
};

void tst_SearchControls::initTestCase()
{
    TimeScale::setFactor(0.05);
}

// Runs before each test and each data row. The global settings and statistics outlive a test, so
// they are put back here before anything is built on them.
void tst_SearchControls::init()
{
    resetGlobals();
    cStat::reset();
    cSpamTester::reset();
    // A new, empty directory for each run keeps settings saved by one test from being loaded by
    // the next.
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    // These values are set after loadSettings(), so that loading cannot replace them.
    g.AutoConnect = false;
    g.GetHostnames = false;
    g.LANEnvironment = true;
    // The connect box starts with the default host cache, a name: Connect would send it to the
    // machine's name server, in a lookup that can outlive the test.
    g.DefaultHostCache = ResultAddress + QStringLiteral(":6346");
    m_asked.clear();
    m_opened.clear();
    // Answers No at once, so that no prompt waits for a user, and keeps the title so that a test
    // can tell which prompts came up. The reply can be empty, hence the check before it is called.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_asked.append(question.title);
        if (reply)
            reply(Prompt::Answer::No);
    });
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void tst_SearchControls::cleanup()
{
    // The peer leaves first. The window goes before the engine, because it was built on a
    // reference to it.
    m_peer.reset();
    m_startup.reset();
    m_engine.reset();
    // Both handlers are replaced only after the window and engine are gone, so a prompt or URL
    // raised while they shut down still meets the recording handlers.
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    resetGlobals();
    cStat::reset();
}

// Builds the engine and the window, but opens no port; tests that need a connection call
// connectPeer() afterwards. The look is chosen before the window exists, since the skinned and the
// plain look use different buttons.
void tst_SearchControls::loadWindow(bool skinned)
{
    globals().Skinning = skinned;
    m_engine = std::make_unique<cNetworkEngine>();
    m_startup = std::make_unique<MainWindowStartup>(*m_engine);
    m_startup->load({});
    window().resize(820, 640);
    window().show();
    // Input and popup menus need a window that is really on screen, and show() alone returns
    // before that.
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
}

// Needs the engine from loadWindow(). A free port lets the test run beside other programs that
// listen on this machine.
void tst_SearchControls::connectPeer()
{
    m_engine->startOnFreePort();
    m_peer = RouterFixture::establishedPeerOn(m_engine->pool().listenPort(), PeerAddress);
    QVERIFY(m_peer);
    // The peer can finish its handshake before the engine has counted the connection. A search
    // started in that gap could meet the "Not Connected" prompt instead of sending a query.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 1, WaitMs);
}

// Hands a query hit straight to the search manager, so no peer or connection is needed. The spy
// has an entry point of its own; the other slots are named in the call, so the hit's new GUID need
// not match the slot's.
void tst_SearchControls::feed(int slot, const HitHost &host, const QList<HitFile> &files)
{
    cMSG message;
    message.setMessage(queryHit(WireMessages::newGuid(), host, files));
    if (slot == cSearchManager::SpyTab)
        searches().SpyHit(message);
    else
        searches().SearchHit(slot, message);
}

void tst_SearchControls::feedTwo(int slot)
{
    // Puts the slot in the state of a running search without sending a query. The GUID is set by
    // hand, and tests later look at whether it was kept, replaced or emptied. The spy is not one
    // of the manager's slots and takes hits without a search.
    if (slot != cSearchManager::SpyTab) {
        cSearch &search = searches().slot(slot);
        search.SetNewSearch(QStringLiteral("tune"), QString(), 0, 0);
        search.SearchGUID = WireMessages::newGuid();
    }
    // Both names contain "tune", but only the first contains "song". Filtering by "song" thus
    // leaves exactly one of the two rows.
    feed(slot, resultHost(1), {{1, 5000, "song tune.mp3", {}}, {2, 6000, "other tune.mp3", {}}});
}

void tst_SearchControls::showSlot(int slot)
{
    // Set before the screen is shown, because ShowScreen() displays the slot remembered here.
    window().Last_Search_Window = slot;
    window().ShowScreen(frm_Main::SearchScreenIndex);
    QCOMPARE(window().CurrentScreen(), int(frm_Main::SearchScreenIndex));
    QVERIFY(!control<QLineEdit>(QStringLiteral("txt_Search(%1)").arg(slot))->isHidden());
}

// Gives the row focus and selection together, as a click on it would. The menu's website and hosts
// items depend on a focused row.
void tst_SearchControls::focusRow(int row)
{
    window().vlv().shownList()->SetRowState(row,
                                            ListControl::StateFocused | ListControl::StateSelected);
}

// Opens the menu through the handler for the current screen, so the search screen must be showing.
// The point (200, 300) lies inside the 820 by 640 window. Returns null if the menu does not appear
// in time; otherwise the caller has to close it.
QMenu *tst_SearchControls::openSearchMenu()
{
    window().screenMenus().popup(window().CurrentScreen(), window().mapToGlobal(QPoint(200, 300)));
    QMenu *menu = &controls().mnuSearchPop();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, WaitMs))
        return nullptr;
    return menu;
}

void tst_SearchControls::searchOrRefilter_data()
{
    // Slots 0 to 2 are searches and 3 is the spy. With text in the box, Enter and a left click
    // search; a modifier key or the right button refilters, and the spy refilters in each case.
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("outcome");
    const QString enter = QStringLiteral("Enter");
    const QString shiftEnter = QStringLiteral("Shift+Enter");
    const QString ctrlEnter = QStringLiteral("Ctrl+Enter");
    const QString left = QStringLiteral("left click");
    const QString right = QStringLiteral("right click");
    const QString rightPress = QStringLiteral("right press");
    const QString song = QStringLiteral("song");
    QTest::newRow("Enter searches") << true << 0 << enter << song << int(Searched);
    QTest::newRow("Shift+Enter refilters") << true << 1 << shiftEnter << song << int(Refiltered);
    QTest::newRow("Ctrl+Enter refilters") << true << 2 << ctrlEnter << song << int(Refiltered);
    QTest::newRow("Enter on the spy refilters") << true << 3 << enter << song << int(Refiltered);
    QTest::newRow("Enter, empty box") << true << 0 << enter << QString() << int(Nothing);
    QTest::newRow("Search, left") << true << 0 << left << song << int(Searched);
    QTest::newRow("Search, right") << true << 1 << right << song << int(Refiltered);
    QTest::newRow("Search on the spy") << true << 3 << left << song << int(Refiltered);
    QTest::newRow("Search, empty box") << true << 0 << right << QString() << int(Nothing);
    QTest::newRow("plain Search") << false << 0 << left << song << int(Searched);
    QTest::newRow("plain Search on the spy") << false << 3 << left << song << int(Refiltered);
    QTest::newRow("plain Search, empty box") << false << 0 << left << QString() << int(Nothing);
    // The plain button acts on the press itself. This row is checked while the button is still
    // down and released only afterwards.
    QTest::newRow("plain right press") << false << 2 << rightPress << song << int(Refiltered);
}

void tst_SearchControls::searchOrRefilter()
{
    QFETCH(bool, skinned);
    QFETCH(int, slot);
    QFETCH(QString, command);
    QFETCH(QString, query);
    QFETCH(int, outcome);
    loadWindow(skinned);
    connectPeer();
    showSlot(slot);
    feedTwo(slot);
    QCOMPARE(shownRows(), 2);
    // A new search replaces the GUID and a refilter must keep it, so the old value is taken before
    // the command. The spy has no slot object to read, and its value is not compared below.
    const QByteArray guid = slot < cSearchManager::Slots ? searches().slot(slot).SearchGUID : "";

    auto *box = control<QLineEdit>(QStringLiteral("txt_Search(%1)").arg(slot));
    QTest::keyClicks(box, query);
    // Each look has its own Search button, of a different class, so the skinned one is cast to the
    // common base.
    QWidget *search = skinned ? static_cast<QWidget *>(&window().skinButton(SkinSheet::Search))
                              : &window().cmdArray(2);
    // The events below go straight to the widget, so it is checked separately that the look in use
    // shows this button.
    QVERIFY(!search->isHidden());
    const QPoint inside = search->rect().center();
    if (command == QLatin1String("Enter"))
        QTest::keyClick(box, Qt::Key_Return);
    else if (command == QLatin1String("Shift+Enter"))
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    else if (command == QLatin1String("Ctrl+Enter"))
        QTest::keyClick(box, Qt::Key_Enter, Qt::ControlModifier);
    else if (command == QLatin1String("left click"))
        QTest::mouseClick(search, Qt::LeftButton, {}, inside);
    else if (command == QLatin1String("right click"))
        QTest::mouseClick(search, Qt::RightButton, {}, inside);
    else
        QTest::mousePress(search, Qt::RightButton, {}, inside);
    // Enter inserts nothing.
    QCOMPARE(box->text(), query);

    if (outcome == Searched) {
        // The search text ends with a zero byte in the message. Waiting for "song" together with
        // that byte keeps a longer text that merely begins with "song" from matching.
        QVERIFY(m_peer->waitFor(query.toUtf8() + '\0'));
        QVERIFY(searches().slot(slot).SearchGUID != guid);
        QCOMPARE(searches().slot(slot).SearchString, query);
        QCOMPARE(shownRows(), 0);
    } else {
        // The count covers only what has already arrived. Without this step a query still under
        // way would be missed and the zero below would prove nothing.
        QVERIFY(RouterFixture::sync(*m_peer));
        QCOMPARE(queriesSent(*m_peer), 0);
        // A refilter by "song" keeps one of the two rows; an empty box leaves both.
        QCOMPARE(shownRows(), outcome == Refiltered ? 1 : 2);
        if (slot < cSearchManager::Slots)
            QCOMPARE(searches().slot(slot).SearchGUID, guid);
    }
    // A prompt would mean that the command took another path, for instance that of a missing
    // connection. The titles are joined into the failure message.
    QVERIFY2(m_asked.isEmpty(), qPrintable(m_asked.join(QLatin1Char(','))));
    if (command == QLatin1String("right press"))
        QTest::mouseRelease(search, Qt::RightButton, {}, inside);
    // A right press raises this flag, and once the command is finished it must be down again in
    // every row.
    QVERIFY(!controls().subSearch());
}

void tst_SearchControls::subSearchFlag()
{
    loadWindow();
    showSlot(0);
    SkinButton *search = &window().skinButton(SkinSheet::Search);
    const QPoint inside = search->rect().center();
    // 20 pixels beyond the right edge at the same height: for a button 80 wide, x is 100.
    // Releasing there ends the press without a click, so the flag can be seen as the press alone
    // left it.
    const QPoint outside(search->width() + 20, inside.y());
    // A right press raises the flag, a left press lowers it; a release outside clicks nothing.
    QTest::mousePress(search, Qt::RightButton, {}, inside);
    QVERIFY(controls().subSearch());
    QTest::mouseRelease(search, Qt::RightButton, {}, outside);
    QVERIFY(controls().subSearch());
    QTest::mousePress(search, Qt::LeftButton, {}, inside);
    QVERIFY(!controls().subSearch());
    QTest::mouseRelease(search, Qt::LeftButton, {}, outside);
    QTest::mousePress(search, Qt::RightButton, {}, inside);
    QTest::mouseRelease(search, Qt::RightButton, {}, outside);
    QVERIFY(controls().subSearch());
    // The Connect button's click clears it too.
    window().ShowScreen(frm_Main::HostScreen);
    SkinButton *connectButton = &window().skinButton(SkinSheet::Connect);
    QVERIFY(!connectButton->isHidden());
    QTest::mouseClick(connectButton, Qt::LeftButton, {}, connectButton->rect().center());
    QVERIFY(!controls().subSearch());
}

// The same plain button belongs to whichever screen is showing. A right press on it refilters on
// the search screen, but must leave the search slots alone while the downloads are shown.
void tst_SearchControls::plainRightPressOnAnotherScreen()
{
    loadWindow(false);
    showSlot(0);
    feedTwo(0);
    QTest::keyClicks(control<QLineEdit>(QStringLiteral("txt_Search(0)")), QStringLiteral("song"));
    window().ShowScreen(frm_Main::DownloadScreen);
    QPushButton &button = window().cmdArray(2);
    QVERIFY(!button.isHidden());
    QTest::mousePress(&button, Qt::RightButton, {}, button.rect().center());
    QTest::mouseRelease(&button, Qt::RightButton, {}, button.rect().center());
    // With "song" in the box, a refilter of slot 0 would have brought this down to 1. The slot is
    // asked directly, because the list on display is now that of another screen.
    QCOMPARE(searches().slot(0).UniqueHitCount(), 2);
}

void tst_SearchControls::stopAndDownload_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("downloads");
    QTest::newRow("Stop") << true << 3 << "Butt_Search_Stop" << true << 0;
    QTest::newRow("Download") << true << 3 << "Butt_Download" << false << 1;
    QTest::newRow("plain Stop") << false << 3 << "cmdArray(3)" << true << 0;
    QTest::newRow("plain Download") << false << 3 << "cmdArray(4)" << false << 1;
    // On another screen the plain buttons are that screen's.
    QTest::newRow("plain Download on the downloads screen")
        << false << 2 << "cmdArray(4)" << false << 0;
}

void tst_SearchControls::stopAndDownload()
{
    QFETCH(bool, skinned);
    QFETCH(int, screen);
    QFETCH(QString, button);
    QFETCH(bool, stopped);
    QFETCH(int, downloads);
    loadWindow(skinned);
    showSlot(1);
    feedTwo(1);
    focusRow(1);
    const cSearch &search = searches().slot(1);
    // Row and result number can differ, as the list is sorted; SortVal() translates row 1 into the
    // result behind it. The name is noted before the click, to be compared with that of the new
    // download.
    const QString focusedName = search.result(search.SortVal(1)).srFilename;
    // Most rows show the search screen again here; the last one moves to the downloads screen,
    // with the focused search row left behind.
    window().ShowScreen(screen);
    auto *pressed = control<QWidget>(button);
    QVERIFY(pressed);
    QVERIFY(!pressed->isHidden());
    QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
    // Stop empties the GUID that feedTwo() gave the slot. The other buttons must leave it in
    // place.
    QCOMPARE(searches().slot(1).SearchGUID.isEmpty(), stopped);
    QCOMPARE(m_engine->downloads().downloads().size(), downloads);
    if (downloads > 0)
        QCOMPARE(m_engine->downloads().downloads().constFirst()->displayName(), focusedName);
    // The screen stays.
    QCOMPARE(window().CurrentScreen(), screen);
}

void tst_SearchControls::limitBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    const QString speed = QStringLiteral("txtMinSpeed");
    const QString size = QStringLiteral("txtMinSize");
    // The speed is capped at 32000 and the size at 40000000. A larger number turns into the cap,
    // whether typed or pasted. When 50000 is typed, 5000 is still within the limit and the fifth
    // key goes over it.
    QTest::newRow("speed 50000 pasted") << speed << true << "50000"
                                        << "32000";
    QTest::newRow("speed 50000 typed") << speed << false << "50000"
                                       << "32000";
    QTest::newRow("speed 31999") << speed << false << "31999"
                                 << "31999";
    QTest::newRow("speed 32000") << speed << true << "32000"
                                 << "32000";
    QTest::newRow("speed letters") << speed << false << "abc"
                                   << "";
    // Pasting brings the whole text in at once, so the other characters are dropped and the digits
    // close up: "1x2 3" gives 123.
    QTest::newRow("speed letters among digits pasted") << speed << true << "1x2 3"
                                                       << "123";
    QTest::newRow("size 40000000") << size << true << "40000000"
                                   << "40000000";
    QTest::newRow("size 39999999") << size << true << "39999999"
                                   << "39999999";
    // 24 digits do not fit even a 64-bit integer. The text must still count as too large and give
    // the cap, not zero or an empty box.
    QTest::newRow("size too long for a number") << size << true << "123456789012345678901234"
                                                << "40000000";
    QTest::newRow("size letters") << size << false << "kb"
                                  << "";
}

void tst_SearchControls::limitBoxes()
{
    QFETCH(QString, box);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    loadWindow();
    showSlot(0);
    auto *edit = control<QLineEdit>(box);
    // The box may start with a value from the settings, and the input would be added to it. It is
    // therefore emptied first.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    if (pasted) {
        QGuiApplication::clipboard()->setText(input);
        edit->paste();
    } else {
        QTest::keyClicks(edit, input);
    }
    QCOMPARE(edit->text(), shown);
    // The search manager reads what the box shows.
    const SearchScreen &screen = searches().screen();
    QCOMPARE(box == QLatin1String("txtMinSpeed") ? screen.minSpeedText() : screen.minSizeText(),
             shown);
}

void tst_SearchControls::slotChoice()
{
    loadWindow();
    window().ShowScreen(frm_Main::DownloadScreen);
    auto *slot2 = control<QRadioButton>(QStringLiteral("opt_Search(2)"));
    // click() works whether or not the button is on screen.
    slot2->click();
    // On another screen the choice is only remembered.
    QCOMPARE(window().Last_Search_Window, 2);
    QCOMPARE(window().CurrentScreen(), int(frm_Main::DownloadScreen));
    QVERIFY(control<QLineEdit>(QStringLiteral("txt_Search(2)"))->isHidden());
    window().ShowScreen(frm_Main::SearchScreenIndex);
    QVERIFY(!control<QLineEdit>(QStringLiteral("txt_Search(2)"))->isHidden());
    // Compares pointers: the list on display must be the very one that belongs to slot 2.
    QCOMPARE(window().vlv().shownList(), window().list(searches().owner(2)));

    // On the search screen the chosen slot is shown in place of the other.
    QTest::mouseClick(control<QRadioButton>(QStringLiteral("opt_Search(3)")), Qt::LeftButton);
    QCOMPARE(window().Last_Search_Window, 3);
    QVERIFY(control<QLineEdit>(QStringLiteral("txt_Search(2)"))->isHidden());
    QVERIFY(!control<QLineEdit>(QStringLiteral("txt_Search(3)"))->isHidden());
    QVERIFY(!control<QCheckBox>(QStringLiteral("chk_Spy"))->isHidden());
    QCOMPARE(window().vlv().shownList(), window().list(searches().owner(3)));
    // Choosing the shown slot again shows it again.
    QTest::mouseClick(control<QRadioButton>(QStringLiteral("opt_Search(3)")), Qt::LeftButton);
    // A click on a radio button that is already checked changes no state, so toggled() is not
    // emitted, only clicked().
    QVERIFY(!control<QLineEdit>(QStringLiteral("txt_Search(3)"))->isHidden());
    QCOMPARE(window().vlv().shownList(), window().list(searches().owner(3)));
}

void tst_SearchControls::searchFromAnotherScreen()
{
    loadWindow();
    window().ShowScreen(frm_Main::DownloadScreen);
    // The downloads' "find more hosts": the first idle slot takes the name, its type and size.
    searches().StartNewSearchFromOtherScreen(QStringLiteral("big song.mp3"), 1264190);
    QCOMPARE(window().Last_Search_Window, 0);
    QCOMPARE(window().CurrentScreen(), int(frm_Main::DownloadScreen));
    QCOMPARE(control<QLineEdit>(QStringLiteral("txt_Search(0)"))->text(),
             QStringLiteral("big song.mp3"));
    // The size shows as the searches wrote it, though only digits can be typed.
    QCOMPARE(control<QLineEdit>(QStringLiteral("txtMinSize"))->text(), QStringLiteral("1,234.56"));

    // On the search screen the slot is shown in place of the one shown.
    showSlot(2);
    searches().StartNewSearchFromOtherScreen(QStringLiteral("tune"), 0);
    // Slot 0 is taken again, so the remembered slot goes from 2 back to 0 and the display has to
    // follow.
    QCOMPARE(window().Last_Search_Window, 0);
    QVERIFY(!control<QLineEdit>(QStringLiteral("txt_Search(0)"))->isHidden());
    QVERIFY(control<QLineEdit>(QStringLiteral("txt_Search(2)"))->isHidden());

    // The monitor's "Search for" shows the search screen on the slot.
    window().ShowScreen(frm_Main::MonitorScreen);
    // Moves the remembered slot away from 0, so that finding 0 afterwards proves that the monitor
    // set it.
    window().Last_Search_Window = 3;
    searches().monitor().DoSelectedSearch("monitored words");
    QCOMPARE(window().CurrentScreen(), int(frm_Main::SearchScreenIndex));
    QCOMPARE(window().Last_Search_Window, 0);
    QCOMPARE(control<QLineEdit>(QStringLiteral("txt_Search(0)"))->text(),
             QStringLiteral("monitored words"));
    QVERIFY(!control<QLineEdit>(QStringLiteral("txt_Search(0)"))->isHidden());
}

void tst_SearchControls::notConnectedYesTicksTheBoxes_data()
{
    QTest::addColumn<bool>("firewalled");
    QTest::newRow("reachable") << false;
    QTest::newRow("firewalled") << true;
}

// Searching with no connection and auto-connect off asks to connect. Yes ticks the hosts
// screen's boxes, which switch the connection settings on, so that one click on "Connect me
// to" switches auto-connect off again.
void tst_SearchControls::notConnectedYesTicksTheBoxes()
{
    QFETCH(bool, firewalled);
    // Set before the window is built, so that its boxes start out from these values; the check
    // below confirms that both are clear.
    globals().Firewalled = firewalled;
    globals().AllowIncoming = false;
    loadWindow();
    QCheckBox &autoConnect = window().chkAutoConnect();
    QCheckBox &allowIncoming = window().chkAllowIncoming();
    QVERIFY(!autoConnect.isChecked() && !allowIncoming.isChecked());
    // Replaces the asker from init(), which says No, once the window is loaded. It keeps recording
    // the titles.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_asked.append(question.title);
        if (reply)
            reply(Prompt::Answer::Yes);
    });
    showSlot(0);
    QTest::keyClicks(control<QLineEdit>(QStringLiteral("txt_Search(0)")), QStringLiteral("song"));
    QTest::mouseClick(&window().skinButton(SkinSheet::Search), Qt::LeftButton);
    // The click raises the question first, and the Yes then raises the second message. Both are
    // there as soon as the click returns.
    QCOMPARE(m_asked, QStringList({"Not Connected", "Auto-Connect Turned On"}));
    cConnectionManager &connections = m_engine->connections();
    QVERIFY(autoConnect.isChecked());
    QVERIFY(connections.AutoConnect());
    // Incoming connections are switched on only for a machine that can be reached; when
    // firewalled, the box and the setting both stay off.
    QCOMPARE(allowIncoming.isChecked(), !firewalled);
    QCOMPARE(connections.AllowIncoming(), !firewalled);

    // Had only the setting been changed, the box would still be clear, and this click would tick
    // it and leave auto-connect on.
    autoConnect.click();
    QVERIFY(!autoConnect.isChecked());
    QVERIFY(!connections.AutoConnect());
}

void tst_SearchControls::menuItemsShown_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("hosts");
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("websiteShown");
    QTest::addColumn<bool>("hostsShown");
    // The website item needs a focused row whose host has a web server. The hosts items need a
    // focused row with more than one host, and never show on the spy.
    QTest::newRow("no focus") << 0 << 2 << true << false << false << false;
    QTest::newRow("one host") << 0 << 1 << false << true << false << false;
    QTest::newRow("one host with a web server") << 1 << 1 << true << true << true << false;
    QTest::newRow("several hosts") << 2 << 3 << false << true << false << true;
    QTest::newRow("several hosts, web server") << 0 << 2 << true << true << true << true;
    QTest::newRow("spy") << 3 << 2 << false << true << false << false;
    QTest::newRow("spy with a web server") << 3 << 2 << true << true << true << false;
    QTest::newRow("spy, no focus") << 3 << 1 << true << false << false << false;
}

void tst_SearchControls::menuItemsShown()
{
    QFETCH(int, slot);
    QFETCH(int, hosts);
    QFETCH(bool, web);
    QFETCH(bool, focused);
    QFETCH(bool, websiteShown);
    QFETCH(bool, hostsShown);
    loadWindow();
    showSlot(slot);
    if (slot != cSearchManager::SpyTab) {
        searches().slot(slot).SetNewSearch(QStringLiteral("tune"), QString(), 0, 0);
        searches().slot(slot).SearchGUID = WireMessages::newGuid();
    }
    // The first host is the result's primary one; on the spy every hit is a row of its own,
    // the newest on top.
    const bool spy = slot == cSearchManager::SpyTab;
    for (int n = 0; n < hosts; ++n) {
        // Row 0 gets the focus, so only the host behind that row may have the web server. With two
        // hosts this is n = 0 in a search slot but n = 1 on the spy.
        const bool onTop = spy ? n == hosts - 1 : n == 0;
        feed(slot, resultHost(n, web && onTop), {{1, 5000, "song tune.mp3", {}}});
    }
    // The same name and size from several hosts share one row in a search slot: three hosts give
    // one row there, while two hits on the spy give two.
    QCOMPARE(shownRows(), spy ? hosts : 1);
    if (focused)
        focusRow(0);

    QMenu *menu = openSearchMenu();
    QVERIFY(menu);
    const SearchScreenControls &c = controls();
    QCOMPARE(c.mnuSearch(6)->isVisible(), websiteShown);
    QCOMPARE(c.mnuSearch(7)->isVisible(), hostsShown);
    QCOMPARE(c.mnuSearch(10)->isVisible(), hostsShown);
    // The submenu offers the hosts other than the primary one, so three hosts give two entries.
    QCOMPARE(c.mnuMultiHosts().actions().size(), hostsShown ? hosts - 1 : 0);
    // Together with items 6, 7 and 10 above, these two loops cover items 0 to 14. The ones here
    // stay the same whatever the focus, the hosts or the slot.
    for (int item : {2, 8, 9})
        QVERIFY(!c.mnuSearch(item)->isVisible());
    for (int item : {0, 1, 3, 4, 5, 11, 12, 13, 14})
        QVERIFY(c.mnuSearch(item)->isVisible());
    QCOMPARE(c.mnuSearch(10)->text(), QStringLiteral("&Change Primary Host"));
    menu->close();
}

void tst_SearchControls::menuActions_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("item");
    QTest::newRow("download") << 0 << 0;
    QTest::newRow("clear") << 1 << 1;
    QTest::newRow("block") << 2 << 4;
    QTest::newRow("copy") << 0 << 5;
    QTest::newRow("website") << 1 << 6;
    QTest::newRow("spy download") << 3 << 0;
    QTest::newRow("spy clear") << 3 << 1;
    QTest::newRow("spy website") << 3 << 6;
}

void tst_SearchControls::menuActions()
{
    QFETCH(int, slot);
    QFETCH(int, item);
    loadWindow();
    showSlot(slot);
    if (slot != cSearchManager::SpyTab) {
        searches().slot(slot).SetNewSearch(QStringLiteral("tune"), QString(), 0, 0);
        searches().slot(slot).SearchGUID = WireMessages::newGuid();
    }
    // Host 1 gives the port 6401 expected below. Its web flag is needed for the website item to be
    // offered.
    feed(slot, resultHost(1, true), {{7, 5000, "song tune.mp3", {}}});
    QCOMPARE(shownRows(), 1);
    focusRow(0);
    QMenu *menu = openSearchMenu();
    QVERIFY(menu);
    // The items act on the slot the menu was prepared for.
    window().Last_Search_Window = (slot + 1) % 4;
    // The remembered slot now names a neighbour: 1 for slot 0, and 0 for the spy. An item that
    // looked at it again would act on the wrong list.
    controls().mnuSearch(item)->trigger();
    menu->close();
    const QString address = ResultAddress + QStringLiteral(":6401");
    switch (item) {
    case 0:
        QCOMPARE(m_engine->downloads().downloads().size(), 1);
        QCOMPARE(window().CurrentScreen(), int(frm_Main::SearchScreenIndex));
        break;
    case 1:
        // Only the remembered number was changed and no screen was shown again, so the list on
        // display is still that of the slot being cleared.
        QCOMPARE(shownRows(), 0);
        break;
    case 4:
        QVERIFY(globals().BlockedIPList.contains(ResultAddress));
        break;
    case 5:
        QVERIFY2(QGuiApplication::clipboard()->text().contains(address),
                 qPrintable(QGuiApplication::clipboard()->text()));
        break;
    case 6:
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.constFirst().host(), ResultAddress);
        QCOMPARE(m_opened.constFirst().port(), 6401);
        break;
    default:
        // A data row for an item without a check fails here instead of passing unnoticed.
        QFAIL("no such item");
    }
}

void tst_SearchControls::menuFlagsToggle_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("optionsBox");
    QTest::newRow("full servers") << 12 << "chkIgnoreFull";
    QTest::newRow("firewalled servers") << 13 << "chkIgnoreFirewall";
    QTest::newRow("exact matches") << 14 << "chkShowMatchOnly";
}

void tst_SearchControls::menuFlagsToggle()
{
    QFETCH(int, item);
    QFETCH(QString, optionsBox);
    loadWindow();
    showSlot(0);
    // Reads the global anew at each call, so the same function gives the value before and after
    // the action. Any item other than 12 or 13 is taken as 14.
    const auto flag = [item]() -> bool {
        const Globals &g = globals();
        return item == 12 ? g.IgnoreFull : item == 13 ? g.IgnoreFirewall : g.ShowMatchesOnly;
    };
    frmOptions &options = m_startup->options();
    auto *box = options.findChild<QCheckBox *>(optionsBox);
    QVERIFY(box);
    // The flag flips in each pass. The two passes with the dialog open therefore test both
    // directions, on to off and off to on; in the last one the dialog is already visible, so
    // showing it cannot refresh the box.
    for (const bool dialogShown : {false, true, true}) {
        options.setVisible(dialogShown);
        const bool before = flag();
        QMenu *menu = openSearchMenu();
        QVERIFY(menu);
        QCOMPARE(controls().mnuSearch(item)->isChecked(), before);
        controls().mnuSearch(item)->trigger();
        menu->close();
        QCOMPARE(flag(), !before);
        // An open options dialog shows the new value; a hidden one is refreshed when shown.
        if (dialogShown)
            QCOMPARE(box->isChecked(), !before);
        else
            QCOMPARE(box->isChecked(), before);
    }
    options.hide();
}

void tst_SearchControls::changePrimaryHost()
{
    loadWindow();
    showSlot(0);
    searches().slot(0).SetNewSearch(QStringLiteral("tune"), QString(), 0, 0);
    searches().slot(0).SearchGUID = WireMessages::newGuid();
    // One file offered by three hosts, each with its own number for it: 10, 11 and 12. The hits
    // share a row, and the first host, port 6400, becomes the primary one.
    for (int n = 0; n < 3; ++n)
        feed(0, resultHost(n), {{quint32(10 + n), 5000, "song & tune.mp3", {}}});
    QCOMPARE(shownRows(), 1);
    focusRow(0);
    // A reference to the slot itself, so the checks after the menu action see the changed result.
    const cSearch &search = searches().slot(0);
    QCOMPARE(search.server(search.result(0).srServerNumber).shsIPPort,
             ResultAddress + QStringLiteral(":6400"));

    QMenu *menu = openSearchMenu();
    QVERIFY(menu);
    QMenu &hosts = controls().mnuMultiHosts();
    // Three hosts less the primary one. The second entry is the host that was fed last, port 6402.
    QCOMPARE(hosts.actions().size(), 2);
    QVERIFY(hosts.actions().at(1)->text().endsWith(ResultAddress + QStringLiteral(":6402")));
    menu->setActiveAction(controls().mnuSearch(10));
    // Opens the submenu by hand at the right edge of the menu, level with its item, where it would
    // appear for a user.
    hosts.popup(menu->geometry().topRight() +
                QPoint(0, menu->actionGeometry(controls().mnuSearch(10)).top()));
    QVERIFY(QTest::qWaitFor([&hosts] { return hosts.isVisible(); }, WaitMs));
    const QImage main = menu->grab().toImage();
    const QImage sub = hosts.grab().toImage();
    // The two menus are separate windows and cannot be grabbed in one picture, so they are joined
    // side by side. The submenu is drawn lower down, level with its item, and the extra 120 pixels
    // leave room for that.
    QImage both(main.width() + sub.width(), std::max(main.height(), sub.height() + 120),
                QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the parts that neither menu covers must be filled.
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, main);
    painter.drawImage(main.width(), menu->actionGeometry(controls().mnuSearch(10)).top(), sub);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QVERIFY(both.save(screenshotPath(QStringLiteral("search-menu-hosts.png"))));

    hosts.actions().at(1)->trigger();
    hosts.close();
    menu->close();
    QCOMPARE(search.server(search.result(0).srServerNumber).shsIPPort,
             ResultAddress + QStringLiteral(":6402"));
    // 12 is the number that host 6402 gave the file. It has to change together with the host,
    // since a file number means something only to the host that issued it.
    QCOMPARE(search.result(0).srFileID, 12);
}

void tst_SearchControls::pauseStopsNewSpyRows()
{
    loadWindow();
    connectPeer();
    showSlot(cSearchManager::SpyTab);
    auto *pause = control<QCheckBox>(QStringLiteral("chk_Spy"));
    QVERIFY(!pause->isHidden());
    int n = 0;
    // A hit for a search of someone else, routed through this client.
    const auto passHit = [this, &n] {
        // Each hit differs in host, size and name, so none can be taken for a repeat. The first is
        // "file 1.mp3" with 1001 bytes from port 6401.
        ++n;
        m_peer->send(queryHit(
            WireMessages::newGuid(), resultHost(n),
            {{1, quint32(1000 + n), QByteArray("file ") + QByteArray::number(n) + ".mp3", {}}}));
        // Synchronising after the send means the hit has been dealt with when the lambda returns.
        // Without that, an unchanged count could just mean that the hit had not arrived yet.
        return RouterFixture::sync(*m_peer);
    };
    QVERIFY(passHit());
    QTRY_COMPARE(searches().spy().SearchHitCount, 1);
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(pause->isChecked());
    QVERIFY(passHit());
    QCOMPARE(searches().spy().SearchHitCount, 1);
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(passHit());
    // The hit sent during the pause is not made up for: after three hits the count is 2.
    QTRY_COMPARE(searches().spy().SearchHitCount, 2);
    // Leaving the search screen stops the spy whatever the box says.
    window().ShowScreen(frm_Main::HostScreen);
    QVERIFY(!pause->isChecked());
    QVERIFY(passHit());
    QCOMPARE(searches().spy().SearchHitCount, 2);
}

// Supplies main() with the QApplication that widgets need. The class is defined in a source file,
// so its moc output has to be included below it.
QTEST_MAIN(tst_SearchControls)
#include "tst_searchcontrols.moc"
