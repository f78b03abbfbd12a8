/*
 * Works the hosts screen of a real main window whose engine listens on one loopback address, while
 * some tests start a separate node process on another. The tests type hosts, click buttons and
 * trigger menu items, then compare the window with the engine's connection manager and the
 * globals, which have to agree. Those needing a live connection call startPeer before loadWindow,
 * enter the peer's address and wait until the connection is established. cleanup takes things down
 * from the window to the engine to the peer.
 */
#include "cconnectionmanager.h"
#include "chosts.h"
#include "cnetworkengine.h"
#include "cstat.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "frmstatus.h"
#include "globals.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "mainwindowstartup.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "screenmenus.h"
#include "screenshotpath.h"
#include "skinbutton.h"
#include "timescale.h"
#include "urlopener.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two different loopback addresses keep client and peer apart, so a blocked or remembered address
// can belong to one side only.
const QString ClientAddress = QStringLiteral("127.0.0.6");
const QString PeerAddress = QStringLiteral("127.0.0.7");
// An upper limit, not a delay: the waiting checks return as soon as the value fits.
constexpr int WaitMs = 30000;

// The captions a menu shows now, separators as "-".
QStringList shownCaptions(const QMenu &menu)
{
    QStringList captions;
    for (const QAction *item : menu.actions()) {
        if (item->isVisible())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return captions;
}

} // namespace

// The hosts screen's controls on the real window over an engine of its own, with a corvnode
// peer to connect to: the connect box, the number of connections kept up, the two check
// boxes and the connections menu.
class tst_HostsControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keepUpBox_data();
    void keepUpBox();
    void emptyConnectBoxDoesNothing();
    void connectRemembersTheHostOnce_data();
    void connectRemembersTheHostOnce();
    void typedHostIsChecked_data();
    void typedHostIsChecked();
    void typedHostShowsInTheOpenOptionsDialog();
    void connectButtonsOfBothLooks_data();
    void connectButtonsOfBothLooks();
    void menuWithNoConnection();
    void connectToNetworkTicksTheBoxes_data();
    void connectToNetworkTicksTheBoxes();
    void menuWithAConnectionOpen();
    void menuActsOnTheSelectedConnection_data();
    void menuActsOnTheSelectedConnection();
    void disconnectFreeloadersFlips();

private:
    bool startPeer();
    void loadWindow(bool skinned = true);
    // Gives back the same menu object on every call, so a reference from an earlier opening shows
    // the state of the latest one.
    QMenu &openMenu();
    void enter(const QString &text);
    QLineEdit &keepUp() const
    {
        return *m_window->findChild<QLineEdit *>(QStringLiteral("txt_KeepConUp"));
    }
    cConnectionManager &connections() const { return m_engine->connections(); }
    // The port is known only after startPeer has succeeded; before that the text ends in a bare
    // colon.
    QString peerHost() const { return PeerAddress + QLatin1Char(':') + m_peerPort; }

    std::unique_ptr<QTemporaryDir> m_peerHome;
    std::unique_ptr<NodeProcess> m_peer;
    QString m_peerPort;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
    QList<QUrl> m_opened;
};

void tst_HostsControls::initTestCase()
{
    TimeScale::setFactor(0.05);
}

// Returns false when the settings cannot be written or the node reports no port. The home folder
// is kept as a member because the process needs it for as long as it runs.
bool tst_HostsControls::startPeer()
{
    m_peerHome = std::make_unique<QTemporaryDir>();
    if (!writeNodeSettings(*m_peerHome, PeerAddress, false, 5))
        return false;
    m_peer = std::make_unique<NodeProcess>(QStringLiteral(CORVNODE_BIN));
    m_peerPort = startNode(*m_peer, *m_peerHome, PeerAddress);
    return !m_peerPort.isEmpty();
}

void tst_HostsControls::init()
{
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    // The 3 is the number of connections to keep up; the keep-up box starts with it.
    QVERIFY(writeNodeSettings(*m_home, ClientAddress, false, 3));
    cNetworkEngine::loadSettings(m_home->path());
    // Emptied after loading, so that the saved hosts in a test are exactly those it entered.
    globals().SavedHostsList.clear();
    m_opened.clear();
    // Web addresses are collected in m_opened instead of starting a browser.
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void tst_HostsControls::cleanup()
{
    // The asker may capture a test's local list and the address handler captures this object's
    // state, so both are taken out before anything else is torn down.
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    // The window refers to the engine and goes first.
    m_window.reset();
    // There is no engine when a test stopped before loadWindow, for example because the peer did
    // not start.
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    // The peer outlives the client's engine, so the client closes its side first.
    m_peer.reset();
    m_peerHome.reset();
    resetGlobals();
    cStat::instance().reset();
}

void tst_HostsControls::loadWindow(bool skinned)
{
    // The look is settled before the window is built.
    globals().Skinning = skinned;
    m_engine = std::make_unique<cNetworkEngine>();
    // The address has to be set before the start, since a listening socket is bound when it is
    // opened.
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    m_engine->startOnFreePort();
    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->resize(820, 640);
    m_window->Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QMenu &tst_HostsControls::openMenu()
{
    // A fixed point inside the window, turned into screen coordinates as a popup needs them.
    const QPoint at = m_window->mapToGlobal(QPoint(100, 200));
    m_window->screenMenus().popup(frm_Main::HostScreen, at);
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("mnuConnectionsPop"));
    Q_ASSERT(menu);
    return *menu;
}

void tst_HostsControls::enter(const QString &text)
{
    QComboBox &box = m_window->cmb_New_Connection();
    // setEditText only fills the line; the Return key is what makes the window act on it.
    box.setEditText(text);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
}

void tst_HostsControls::keepUpBox_data()
{
    // typed goes in key by key, pasted in one piece. shown is the box's text afterwards and kept
    // the limit in force, which differ when the box is left empty.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("kept");
    // The cap is 30: typing 4 and then 5 makes 45, and the box itself is put back to 30.
    QTest::newRow("above the cap") << "45"
                                   << ""
                                   << "30" << 30;
    QTest::newRow("the cap stays") << "30"
                                   << ""
                                   << "30" << 30;
    QTest::newRow("below") << "12"
                           << ""
                           << "12" << 12;
    // An empty box is allowed while editing and leaves the limit at the 3 it started with.
    QTest::newRow("empty keeps the last") << ""
                                          << ""
                                          << "" << 3;
    QTest::newRow("letters refused") << "ab"
                                     << ""
                                     << "" << 3;
    QTest::newRow("pasted text keeps its digits") << ""
                                                  << "2x5"
                                                  << "25" << 25;
    // Far beyond what an integer holds, yet it must end at the cap like 45 does, not at 0 or at
    // the old value.
    QTest::newRow("pasted number above the cap") << ""
                                                 << "99999999999999999999999"
                                                 << "30" << 30;
}

void tst_HostsControls::keepUpBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(int, kept);
    loadWindow();
    QLineEdit &box = keepUp();
    QCOMPARE(box.text(), QStringLiteral("3"));
    // Empties the box as a user would. The limit must still be 3 after this, which the rows that
    // add nothing show.
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, typed);
    if (!pasted.isEmpty())
        box.insert(pasted);
    QCOMPARE(box.text(), shown);
    // The limit is held in two places, the engine and the settings, and both must follow the box.
    QCOMPARE(connections().MaximumConnections(), kept);
    QCOMPARE(globals().MaximumHosts, kept);
}

void tst_HostsControls::emptyConnectBoxDoesNothing()
{
    loadWindow();
    const QStringList saved = globals().SavedHostsList;
    // Both ways to connect are tried with nothing typed, the Return key and the button.
    enter(QString());
    QTest::mouseClick(&m_window->skinButton(SkinSheet::Connect), Qt::LeftButton);
    QCOMPARE(connections().ConnectionsOpen(), 0);
    QCOMPARE(globals().SavedHostsList, saved);
    QCOMPARE(m_window->cmb_New_Connection().count(), saved.size());
}

void tst_HostsControls::connectRemembersTheHostOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("again");
    QTest::addColumn<int>("connections");
    // A refused connection is remembered all the same.
    QTest::newRow("refused port, same text") << "127.0.0.9:1"
                                             << "127.0.0.9:1" << 0;
    // Host names do not depend on letter case, so the second spelling counts as the same host and
    // the first one stays in the list.
    QTest::newRow("other letter case") << "LocalHost:1"
                                       << "localhost:1" << 0;
}

void tst_HostsControls::connectRemembersTheHostOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, again);
    QFETCH(int, connections);
    loadWindow();
    enter(first);
    enter(again);
    // The local column value hides the member function of the same name, hence this->.
    QTRY_COMPARE_WITH_TIMEOUT(this->connections().ConnectionsOpen(), connections, WaitMs);
    QCOMPARE(globals().SavedHostsList, QStringList{first});
    QComboBox &box = m_window->cmb_New_Connection();
    QCOMPARE(box.count(), 1);
    // The list keeps the first spelling, "LocalHost:1", while the line below shows that the box
    // still holds "localhost:1".
    QCOMPARE(box.itemText(0), first);
    // What is typed stays in the box.
    QCOMPARE(box.currentText(), again);
}

// The connect box takes what the saved hosts take (the rule's own table is the helpers'
// test): a host name or address with an optional port; anything else is refused with a
// message, neither tried nor saved. Accepted hosts stay on the loopback range here.
void tst_HostsControls::typedHostIsChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("address and port") << "127.0.0.9:6346" << true;
    QTest::newRow("name") << "localhost" << true;
    QTest::newRow("garbage") << "!!!garbage###" << false;
    QTest::newRow("address and port out of range") << "999.999.1.1:99999" << false;
    QTest::newRow("port not a number") << "localhost:abc" << false;
    QTest::newRow("port 0") << "127.0.0.9:0" << false;
}

void tst_HostsControls::typedHostIsChecked()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    loadWindow();
    QStringList questions;
    // Answers at once, so a refusal's message does not stop the test, and keeps its text for the
    // checks.
    Prompt::setAsker([&questions](const Prompt::Question &question, Prompt::Reply reply) {
        questions.append(question.text);
        reply(Prompt::Answer::Ok);
    });
    // Watched only after the window is up, so that status changes during the start are not taken
    // for an attempt.
    QSignalSpy tried(&connections(), &cConnectionManager::statusChanged);
    // Enter as the user gives it: to the box, which hands it to its line once.
    QComboBox &box = m_window->cmb_New_Connection();
    box.setEditText(text);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(globals().SavedHostsList, accepted ? QStringList{text} : QStringList());
    QCOMPARE(box.count(), accepted ? 1 : 0);
    // Checked without waiting: an accepted host has to cause a status change within the key press
    // itself.
    QCOMPARE(tried.isEmpty(), !accepted);
    QCOMPARE(questions.size(), accepted ? 0 : 1);
    // The message has to quote the refused text, so the user sees which entry was meant.
    if (!accepted)
        QVERIFY2(questions.first().contains(QLatin1Char('"') + text + QLatin1Char('"')),
                 qPrintable(questions.first()));
}

void tst_HostsControls::typedHostShowsInTheOpenOptionsDialog()
{
    // Built here instead of through loadWindow, because the options dialog comes with
    // MainWindowStartup. That object is local, so window and dialog are gone before cleanup
    // removes the engine.
    m_engine = std::make_unique<cNetworkEngine>();
    MainWindowStartup startup(*m_engine);
    startup.load({});
    frmOptions &options = startup.options();
    // The dialog is open before the host is typed, so its list has to be updated in place and
    // cannot rely on being filled when shown.
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    auto *saved = options.findChild<QListWidget *>(QStringLiteral("lstIP(2)"));
    QVERIFY(saved);
    QCOMPARE(saved->count(), 0);
    QComboBox &box = startup.window().cmb_New_Connection();
    box.setEditText(QStringLiteral("127.0.0.9:1"));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QCOMPARE(saved->count(), 1);
    QCOMPARE(saved->item(0)->text(), QStringLiteral("127.0.0.9:1"));
    QCOMPARE(box.count(), 1);
}

void tst_HostsControls::connectButtonsOfBothLooks_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned Connect") << true;
    QTest::newRow("plain Connect") << false;
}

void tst_HostsControls::connectButtonsOfBothLooks()
{
    QFETCH(bool, skinned);
    QVERIFY(startPeer());
    loadWindow(skinned);
    // The two buttons have different types; the cast gives both branches the common QWidget
    // pointer.
    QWidget *button = skinned ? static_cast<QWidget *>(&m_window->skinButton(SkinSheet::Connect))
                              : &m_window->cmdArray(2);
    // Tells whether the wanted look is really in use, since the click is meant for that look's own
    // button.
    QVERIFY(button->isVisible());
    m_window->cmb_New_Connection().setEditText(peerHost());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(connections().ConnectionsEstablished(), 1, WaitMs);
    QCOMPARE(globals().SavedHostsList, QStringList{peerHost()});
}

void tst_HostsControls::menuWithNoConnection()
{
    loadWindow();
    QMenu &menu = openMenu();
    QTRY_VERIFY(menu.isVisible());
    // Without a connection the entries that act on a selected one are hidden, along with the
    // separators they would leave behind.
    QCOMPARE(shownCaptions(menu), QStringList({"&Connect To Network", "-", "Refresh &Host List",
                                               "-", "&Disconnect Freeloaders"}));
    QVERIFY(menu.grab().save(screenshotPath(QStringLiteral("connections-menu-empty.png"))));
    menu.close();
}

void tst_HostsControls::connectToNetworkTicksTheBoxes_data()
{
    // Both rows start with incoming connections off. Reachable turns them on; firewalled must
    // leave them off while the automatic connecting is still switched on.
    QTest::addColumn<bool>("firewalled");
    QTest::newRow("reachable") << false;
    QTest::newRow("firewalled") << true;
}

void tst_HostsControls::connectToNetworkTicksTheBoxes()
{
    QFETCH(bool, firewalled);
    globals().AllowIncoming = false;
    globals().Firewalled = firewalled;
    loadWindow();
    QVERIFY(!m_window->chkAutoConnect().isChecked());
    QMenu &menu = openMenu();
    // Item 3 is the first entry shown here but has index 3, as hidden items count. The same item
    // reads "Disconnect From Network" in the other state.
    menu.actions().at(3)->trigger();
    menu.close();
    QVERIFY(m_window->chkAutoConnect().isChecked());
    QVERIFY(connections().AutoConnect());
    QCOMPARE(m_window->chkAllowIncoming().isChecked(), !firewalled);
    QCOMPARE(connections().AllowIncoming(), !firewalled);
}

void tst_HostsControls::menuWithAConnectionOpen()
{
    QVERIFY(startPeer());
    loadWindow();
    enter(peerHost());
    QTRY_COMPARE_WITH_TIMEOUT(connections().ConnectionsEstablished(), 1, WaitMs);
    // Both boxes are ticked first, so that the disconnect below has something to untick.
    m_window->chkAutoConnect().setChecked(true);
    m_window->chkAllowIncoming().setChecked(true);
    QMenu &menu = openMenu();
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(shownCaptions(menu),
             QStringList({"&Disconnect Selected", "-", "Disconnect &From Network", "-",
                          "&Refresh Network Connections", "Refresh &Host List", "-",
                          "&Block Selected IPs", "&View Connection Info", "View Selected &Website",
                          "-", "&Disconnect Freeloaders"}));
    QVERIFY(menu.grab().save(screenshotPath(QStringLiteral("connections-menu.png"))));
    menu.actions().at(3)->trigger();
    menu.close();
    QVERIFY(!m_window->chkAutoConnect().isChecked());
    QVERIFY(!m_window->chkAllowIncoming().isChecked());
    QVERIFY(!connections().AutoConnect());
    QVERIFY(!connections().AllowIncoming());
    // Closing the connection takes a turn of the event loop, unlike the boxes and flags checked at
    // once above.
    QTRY_COMPARE_WITH_TIMEOUT(connections().ConnectionsOpen(), 0, WaitMs);
    // The next opening shows the state of that moment.
    openMenu();
    QCOMPARE(menu.actions().at(3)->text(), QStringLiteral("&Connect To Network"));
    menu.close();
}

void tst_HostsControls::menuActsOnTheSelectedConnection_data()
{
    // An index into all the menu's actions, hidden ones included.
    QTest::addColumn<int>("item");
    QTest::newRow("Disconnect Selected") << 1;
    QTest::newRow("Refresh Network Connections") << 5;
    QTest::newRow("Block Selected IPs") << 8;
    QTest::newRow("View Connection Info") << 9;
    QTest::newRow("View Selected Website") << 10;
}

void tst_HostsControls::menuActsOnTheSelectedConnection()
{
    QFETCH(int, item);
    QVERIFY(startPeer());
    loadWindow();
    enter(peerHost());
    QTRY_COMPARE_WITH_TIMEOUT(connections().ConnectionsEstablished(), 1, WaitMs);
    // Fills the list now, so that row 0 is sure to exist when it is clicked.
    connections().UpdateListview();
    MainListView &list = m_window->vlv();
    // An item view takes its mouse events on the viewport, and visualRect is given in the
    // viewport's coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(0, 0)).center());
    QMenu &menu = openMenu();
    // The index has to match the number in the object name; otherwise the trigger below would test
    // another entry.
    QCOMPARE(menu.actions().at(item)->objectName(), QStringLiteral("mnuConns(%1)").arg(item));
    menu.actions().at(item)->trigger();
    menu.close();
    switch (item) {
    case 1:
    // Both end the connection. The refresh also empties the host cache, which the disconnect is
    // not asked to do.
    case 5:
        QTRY_COMPARE_WITH_TIMEOUT(connections().ConnectionsOpen(), 0, WaitMs);
        if (item == 5)
            QCOMPARE(m_engine->hosts().HostCacheCount(), 0);
        break;
    case 8:
        // Blocking puts the peer's address, without the port, on the list but leaves the open
        // connection as it is.
        QVERIFY(globals().BlockedIPList.contains(PeerAddress));
        QCOMPARE(connections().ConnectionsOpen(), 1);
        break;
    case 9:
        QVERIFY(m_window->frm_Status().isVisible());
        // It takes the keyboard, so Escape closes it and no key reaches the list behind.
        QTRY_VERIFY(m_window->frm_Status().isActiveWindow());
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
        QVERIFY(!m_window->frm_Status().isVisible());
        break;
    case 10:
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://") + peerHost())});
        break;
    }
}

void tst_HostsControls::disconnectFreeloadersFlips()
{
    // Set before the window is made, so the first opening must show the item ticked.
    globals().BlockFreeloaders = true;
    loadWindow();
    QMenu &menu = openMenu();
    QAction *item = m_window->mnuConns(13);
    QVERIFY(item->isChecked());
    item->trigger();
    menu.close();
    // The trigger has to reach both the connection manager and the setting. Checking just one
    // could miss the two drifting apart.
    QVERIFY(!connections().DisconnectFreeloaders());
    QVERIFY(!globals().BlockFreeloaders);
    // Opening again sets the tick from the present state; the second trigger then goes the other
    // way and restores both values.
    openMenu();
    QVERIFY(!item->isChecked());
    item->trigger();
    menu.close();
    QVERIFY(connections().DisconnectFreeloaders());
    QVERIFY(globals().BlockFreeloaders);
}

QTEST_MAIN(tst_HostsControls)
#include "tst_hostscontrols.moc"
