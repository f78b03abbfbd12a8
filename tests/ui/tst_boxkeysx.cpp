#include "cconnectionmanager.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearch.h"
#include "csearchmanager.h"
#include "desktopprompts.h"
#include "displaytestmain.h"
#include "frm_main.h"
#include "globals.h"
#include "hitkey.h"
#include "listmodel.h"
#include "listrows.h"
#include "mainlistview.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "searchscreen.h"
#include "urlopener.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

constexpr char DisplayVariable[] = "CORV_BOX_KEYS_DISPLAY";
const QString ClientAddress = QStringLiteral("127.0.0.2");
const QString PeerAddress = QStringLiteral("127.0.0.4");
constexpr int WaitMs = 30000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The display's key repeat: off, a key held down gives one press and one release however long
// the test takes between the two, as a user's quick stroke does; on (the display's default), a
// held key repeats as a user's does.
bool setKeyRepeat(bool on)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    bool done = false;
    if (!xcb_connection_has_error(c)) {
        const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_change_keyboard_control_checked(c, XCB_KB_AUTO_REPEAT_MODE, &mode));
        done = !error;
        free(error);
    }
    xcb_disconnect(c);
    return done;
}

// Where the application hands each key press and release first: "box" (a message box),
// "list" (the main list) or the class of the widget.
class KeyArrivals : public QObject
{
public:
    explicit KeyArrivals(const QWidget &list) : m_list(list) { qApp->installEventFilter(this); }
    ~KeyArrivals() override { qApp->removeEventFilter(this); }
    QStringList arrivals() const { return m_arrivals; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        // An event a widget leaves goes on to its parents: only its first stop counts.
        if (event == m_last && type == m_lastType && key->timestamp() == m_lastTime)
            return false;
        m_last = event;
        m_lastType = type;
        m_lastTime = key->timestamp();
        const auto *widget = static_cast<const QWidget *>(watched);
        const QString place = widget == &m_list ? QStringLiteral("list")
                              : qobject_cast<const QMessageBox *>(widget->window())
                                  ? QStringLiteral("box")
                                  : QString::fromLatin1(widget->metaObject()->className());
        m_arrivals.append(QStringLiteral("%1%2 %3 at %4")
                              .arg(type == QEvent::KeyPress ? "press" : "release",
                                   key->isAutoRepeat() ? " (repeat)" : "",
                                   QKeySequence(key->key()).toString(), place));
        return false;
    }

private:
    const QWidget &m_list;
    const QEvent *m_last = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTime = 0;
    QStringList m_arrivals;
};

} // namespace

// Keys typed into a real box in front of the main window, on a display with a window manager,
// over a real engine, library server and peer: the box takes the key, and the main window
// behind it, whose list gets the key's release once the box has gone, does nothing.
class tst_BoxKeysX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void keyAnsweringABoxLeavesTheListAlone_data();
    void keyAnsweringABoxLeavesTheListAlone();
    void heldEnterActsOnceWhereItWentDown_data();
    void heldEnterActsOnceWhereItWentDown();

private:
    MainListView &vlv() const { return m_window->vlv(); }
    ListModel &shown() const { return *vlv().shownList(); }
    bool keyboardOnList() const
    {
        return QApplication::activeWindow() == m_window.get() &&
               QApplication::focusWidget() == &vlv();
    }
    // What the keys of the list and the window could change: the screen, its rows, the
    // managers' records, the windows shown and the pages opened.
    QStringList state() const;
    // Shows the screen, selects the row by a click and gives the list the keyboard.
    void selectOnList(int screen, int row);
    // A box the program raises by itself, over the main window, that has the keyboard.
    void raiseBox(QList<Prompt::Answer> &answers);
    QString finishedFile() const;
    // Drops the link and switches auto-connect off: a search then asks "Not Connected".
    void unlink();
    void relink();

    QString m_peerKey;
    std::unique_ptr<QTemporaryDir> m_peerHome;
    std::unique_ptr<NodeProcess> m_peer;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
    std::unique_ptr<QSignalSpy> m_socketStats;
    QList<QUrl> m_opened;
};

void tst_BoxKeysX::initTestCase()
{
    QVERIFY(setKeyRepeat(false));
    resetGlobals();
    m_peerHome = std::make_unique<QTemporaryDir>();
    QVERIFY(writeNodeSettings(*m_peerHome, PeerAddress, false, 5));
    m_peer = std::make_unique<NodeProcess>(QStringLiteral(CORVNODE_BIN));
    const QString peerPort =
        startNode(*m_peer, *m_peerHome, PeerAddress,
                  {QStringLiteral("--fake-share"), QStringLiteral("alpha demo.txt")});
    QVERIFY(!peerPort.isEmpty());

    m_home = std::make_unique<QTemporaryDir>();
    const QString shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(writeFile(shared + QStringLiteral("/a.txt"), QByteArray(2000, 'a')));
    QVERIFY(writeNodeSettings(*m_home, ClientAddress, false, 5,
                              {QStringLiteral("SharedDirectories=") + shared,
                               QStringLiteral("SharedExtensions=txt"),
                               QStringLiteral("ShareAllFileTypes=False"),
                               QStringLiteral("MonitorFilesForChanges=False")}));
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    // Downloads wait in the queue: their rows stay put.
    g.MaximumTotalDownloads = 0;
    g.LastScreen = frm_Main::HostScreen;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    QSignalSpy libraryUpdated(m_engine->library(), &cLibrary::libraryUpdated);
    QVERIFY(libraryUpdated.wait(WaitMs));

    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->resize(820, 640);
    m_window->move(60, 40);
    m_window->Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), WaitMs));
    // The program's own boxes, owned by the main window; pages are only noted (F1 has a site
    // to open).
    DesktopPrompts::install();
    DesktopPrompts::setMainWindow(m_window.get());
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    g.WebSite = QStringLiteral("http://127.0.0.1");
    m_socketStats = std::make_unique<QSignalSpy>(&m_engine->connections(),
                                                 &cConnectionManager::showSocketStats);

    // A row on each screen: a connection, a search result, a download left from an earlier
    // run with part of its file, and the shared file.
    m_peerKey = PeerAddress + QLatin1Char(':') + peerPort;
    relink();
    cSearchManager &searches = m_engine->searches();
    searches.screen().setQueryText(0, QStringLiteral("alpha"));
    QVERIFY(searches.StartSearch(0, false));
    QTRY_COMPARE_WITH_TIMEOUT(searches.slot(0).totalHits(), 1, WaitMs);
    QVERIFY(QDir().mkpath(g.TempDirectory));
    const QString temp = g.TempDirectory + QStringLiteral("/12part.bin");
    QVERIFY(writeFile(temp, QByteArray(100, 'p')));
    cDownloadServer source;
    source.dlsIP = PeerAddress;
    source.dlsPort = peerPort.toInt();
    source.dlsFileID = 3;
    m_engine->downloads().AddDownloadFromLastSession("part.bin", temp, 1000, {source});
    // And a finished download whose file is in the download folder.
    QVERIFY(QDir().mkpath(g.DownloadsDirectory));
    QVERIFY(writeFile(finishedFile(), QByteArray("done")));
    m_engine->downloads().AddDownloadFromLastSession("done.txt", QString(), 4, {source});
    cDownload *done = m_engine->downloads().download(HitKey("done.txt", 4));
    QVERIFY(done);
    done->setDownStatus(cDownload::StatusCompleted);
}

void tst_BoxKeysX::cleanupTestCase()
{
    Prompt::setAsker({});
    Prompt::setPathAsker({});
    Prompt::setTextAsker({});
    Prompt::setColourAsker({});
    UrlOpener::setHandler({});
    m_socketStats.reset();
    m_window.reset();
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    m_peer.reset();
    resetGlobals();
}

void tst_BoxKeysX::cleanup()
{
    // A box or window that a failed row left open would take the keys of the next.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != m_window.get() && widget->isVisible())
            widget->close();
    }
    QVERIFY(setKeyRepeat(false));
}

QStringList tst_BoxKeysX::state() const
{
    QStringList windows;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows.append(QString::fromLatin1(widget->metaObject()->className()));
    }
    windows.sort();
    QStringList opened;
    for (const QUrl &url : m_opened)
        opened.append(url.toString());
    return {
        QStringLiteral("screen %1").arg(m_window->CurrentScreen()),
        QStringLiteral("rows %1").arg(shown().GetItemCount()),
        QStringLiteral("selected %1").arg(QString::number(shown().GetSelectedRows().value(0, -1))),
        QStringLiteral("downloads %1").arg(m_engine->downloads().downloads().size()),
        QStringLiteral("connections %1").arg(m_engine->connections().ConnectionsEstablished()),
        QStringLiteral("socket statistics shown %1").arg(m_socketStats->size()),
        QStringLiteral("windows: ") + windows.join(QStringLiteral(", ")),
        QStringLiteral("opened: ") + opened.join(QStringLiteral(", "))};
}

QString tst_BoxKeysX::finishedFile() const
{
    return globals().DownloadsDirectory + QStringLiteral("/done.txt");
}

void tst_BoxKeysX::unlink()
{
    m_engine->connections().DisconnectFromNetwork();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsOpen(), 0, WaitMs);
}

void tst_BoxKeysX::relink()
{
    m_window->chkAutoConnect().setChecked(false);
    m_engine->connections().AddNewConnection(m_peerKey);
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 1, WaitMs);
}

void tst_BoxKeysX::selectOnList(int screen, int row)
{
    if (m_window->CurrentScreen() != screen)
        m_window->ShowScreen(screen);
    QCOMPARE(m_window->CurrentScreen(), screen);
    QTRY_VERIFY_WITH_TIMEOUT(shown().GetItemCount() > row, WaitMs);
    const QPoint at =
        vlv().visualRect(shown().index(row, vlv().horizontalHeader()->logicalIndexAt(5))).center();
    QTest::mouseClick(vlv().viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(shown().GetSelectedRows(), QList<int>{row});
    vlv().setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(keyboardOnList(), WaitMs);
}

void tst_BoxKeysX::raiseBox(QList<Prompt::Answer> &answers)
{
    Prompt::ask({QStringLiteral("Hard Drive Full"), QStringLiteral("The disk is full."),
                 Prompt::Buttons::Ok, Prompt::Icon::Critical},
                [&answers](Prompt::Answer answer) { answers.append(answer); });
    const auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QVERIFY(box);
    QTRY_VERIFY_WITH_TIMEOUT(box->isActiveWindow(), WaitMs);
}

void tst_BoxKeysX::keyAnsweringABoxLeavesTheListAlone_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("key"); // as xdotool names it
    QTest::addColumn<int>("qtKey");
    const QList<std::pair<const char *, int>> screens = {{"downloads", frm_Main::DownloadScreen},
                                                         {"search", frm_Main::SearchScreenIndex},
                                                         {"hosts", frm_Main::HostScreen},
                                                         {"monitor", frm_Main::MonitorScreen}};
    const QList<std::pair<const char *, int>> keys = {
        {"Return", Qt::Key_Return}, {"Delete", Qt::Key_Delete}, {"F1", Qt::Key_F1}};
    for (const auto &[screenName, screen] : screens) {
        for (const auto &[key, qtKey] : keys)
            QTest::addRow("%s, %s", screenName, key) << screen << QString::fromLatin1(key) << qtKey;
    }
}

void tst_BoxKeysX::keyAnsweringABoxLeavesTheListAlone()
{
    QFETCH(int, screen);
    QFETCH(QString, key);
    QFETCH(int, qtKey);
    selectOnList(screen, 0);
    if (QTest::currentTestFailed())
        return;
    const QStringList before = state();

    QList<Prompt::Answer> answers;
    raiseBox(answers);
    if (QTest::currentTestFailed())
        return;
    QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());

    // The key goes down on the box. Enter answers it at once; a key the box does not take, a
    // click answers while the key is held.
    const KeyArrivals keys(vlv());
    QVERIFY(xdotool({QStringLiteral("keydown"), key}));
    QTRY_VERIFY_WITH_TIMEOUT(!keys.arrivals().isEmpty(), WaitMs);
    if (box && box->isVisible()) {
        const QWidget *ok = box->defaultButton();
        QVERIFY(ok);
        const QPoint at = ok->mapToGlobal(ok->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<Prompt::Answer>{Prompt::Answer::Ok}, WaitMs);
    // The window manager gives the keyboard back to the main window: the key comes up there.
    QTRY_VERIFY_WITH_TIMEOUT(keyboardOnList(), WaitMs);
    QVERIFY(xdotool({QStringLiteral("keyup"), key}));
    const QString name = QKeySequence(qtKey).toString();
    const QStringList expected = {QStringLiteral("press %1 at box").arg(name),
                                  QStringLiteral("release %1 at list").arg(name)};
    QTRY_COMPARE_WITH_TIMEOUT(keys.arrivals(), expected, WaitMs);
    // Whatever the release set off has run by now.
    QTest::qWait(200);
    QCOMPARE(state(), before);
}

namespace {

enum HeldOn
{
    List,
    Box,
    BoxThatRaisesABox
};

} // namespace

void tst_BoxKeysX::heldEnterActsOnceWhereItWentDown_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("heldOn");
    QTest::newRow("box before downloads") << int(frm_Main::DownloadScreen) << int(Box);
    QTest::newRow("box before search") << int(frm_Main::SearchScreenIndex) << int(Box);
    QTest::newRow("on the downloads list") << int(frm_Main::DownloadScreen) << int(List);
    QTest::newRow("\"Not Connected\" before search")
        << int(frm_Main::SearchScreenIndex) << int(BoxThatRaisesABox);
}

// Enter held past the display's repeat delay, with the display's key repeat on: the repeated
// presses and releases reach the list wherever the stroke began, and Qt marks some of them as
// fresh keys when the keyboard moves between windows. The stroke acts once, where it went down:
// on the box it answers the box alone, on the list it opens the finished file once. A box that
// the answer raises takes nothing from the stroke: it is still there when the key comes up.
void tst_BoxKeysX::heldEnterActsOnceWhereItWentDown()
{
    QFETCH(int, screen);
    QFETCH(int, heldOn);
    const bool onBox = heldOn != List;
    if (heldOn == BoxThatRaisesABox)
        unlink();
    QVERIFY(setKeyRepeat(true));
    m_window->ShowScreen(screen);
    QTRY_VERIFY_WITH_TIMEOUT(shown().GetItemCount() >= 1, WaitMs);
    int row = 0;
    if (screen == frm_Main::DownloadScreen) {
        while (row < shown().GetItemCount() &&
               !shown().rows().GetRowDisplay(row).texts.contains(QStringLiteral("done.txt")))
            ++row;
    }
    selectOnList(screen, row);
    if (QTest::currentTestFailed())
        return;
    m_opened.clear();
    QStringList expected = state();
    QList<Prompt::Answer> answers;
    if (heldOn == BoxThatRaisesABox) {
        QVERIFY(!m_engine->searches().StartSearch(0, false));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() &&
                                     QApplication::activeModalWidget()->isActiveWindow(),
                                 WaitMs);
        QCOMPARE(QApplication::activeModalWidget()->windowTitle(), QStringLiteral("Not Connected"));
    } else if (onBox) {
        raiseBox(answers);
        if (QTest::currentTestFailed())
            return;
    } else {
        expected.last().append(QUrl::fromLocalFile(finishedFile()).toString());
    }

    const KeyArrivals keys(vlv());
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("Return")}));
    QTest::qWait(2000);
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("Return")}));
    // The raised box takes none of the stroke, the release neither: a key typed after it
    // shows when the display's events up to it have come through.
    if (heldOn == BoxThatRaisesABox)
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift")}));
    QTRY_VERIFY_WITH_TIMEOUT(
        keys.arrivals().value(keys.arrivals().size() - 1).startsWith(QStringLiteral("release")),
        WaitMs);
    // Whatever the release set off has run by now.
    QTest::qWait(200);
    const QString arrivals = keys.arrivals().join(QLatin1Char('\n'));
    if (heldOn == BoxThatRaisesABox) {
        // Yes, once: auto-connect is on and its box is up.
        QVERIFY2(keys.arrivals().filter(QStringLiteral("Return at box")) ==
                     QStringList{QStringLiteral("press Return at box")},
                 qPrintable(arrivals));
        const QWidget *box = QApplication::activeModalWidget();
        QVERIFY2(box && box->windowTitle() == QStringLiteral("Auto-Connect Turned On"),
                 qPrintable(arrivals));
        QVERIFY(m_window->chkAutoConnect().isChecked());
        QVERIFY(m_engine->connections().AutoConnect());
        QCOMPARE(state().mid(0, 3), expected.mid(0, 3));
        relink();
        return;
    }
    QVERIFY2(answers ==
                 (onBox ? QList<Prompt::Answer>{Prompt::Answer::Ok} : QList<Prompt::Answer>{}),
             qPrintable(arrivals));
    QVERIFY2(state() == expected, qPrintable(arrivals));
}

int main(int argc, char **argv)
{
    return runOnTestDisplay<tst_BoxKeysX>(argc, argv, DisplayVariable);
}

#include "tst_boxkeysx.moc"
