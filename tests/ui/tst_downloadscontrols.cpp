/*
 * Runs the real main window on a real engine in a fresh temporary home, and checks what the
 * download commands do to the manager's list. init() prepares the globals and a prompt that
 * answers by itself, then each test calls loadWindow(), so a test can still change a setting
 * before the window is built. A test adds downloads, puts them in the wanted state, clicks their
 * rows and opens the menu, which prepares its items for the focused row. Only then does it read or
 * trigger the actions. Results are read back from the manager, the globals and the widgets.
 */
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "cnetworkengine.h"
#include "cstat.h"
#include "downloadscreencontrols.h"
#include "frm_main.h"
#include "frmstatus.h"
#include "globals.h"
#include "hitkey.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "prompt.h"
#include "screenmenus.h"
#include "screenshotpath.h"
#include "scriptedpeer.h"
#include "timescale.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One source as the data tables write it. The rows fill it by position, so the order of the fields
// must stay speed, push, ip, port.
struct Source
{
    qint32 speed;
    // Makes the caption say "Firewalled" before the address.
    bool push;
    QString ip;
    qint32 port;
};

} // namespace

// Lets a list of sources be a test data column, which goes through Qt's meta-type system. The
// macro has to stand outside any namespace, though the type itself lies in one.
Q_DECLARE_METATYPE(QList<Source>)

// The downloads screen's buttons, boxes and menu on the real window and download manager.
class tst_DownloadsControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hostCaptions_data();
    void hostCaptions();
    void tempFileItem_data();
    void tempFileItem();
    void preparationFollowsTheFocusedRow();
    void changeHostsSwitchesToTheChosenSource();
    void changeHostsForADownloadThatLeft();
    void maxDownloadsBox_data();
    void maxDownloadsBox();
    void autoRetryBox();
    void autoClearRemovesCompletedAtOnce();
    void commandsOnTheSelection_data();
    void commandsOnTheSelection();
    void plainButtonsOnOtherScreens();
    void focusedDownloadItems();
    void menuScreenshot();

private:
    void loadWindow(bool skinned = false);
    DownloadScreenControls &controls() const
    {
        return *m_window->findChild<DownloadScreenControls *>();
    }
    cDownloadManager &downloads() const { return m_engine->downloads(); }
    // Gives back the manager's own record, so a test can set its fields directly.
    cDownload *add(const QByteArray &name, const QList<cDownloadServer> &sources);
    cDownloadServer source(int n, const Source &s = {56, false, "127.0.0.1", 6346}) const;
    int rowOf(const cDownload *download) const;
    void clickRow(const cDownload *download, Qt::KeyboardModifiers modifiers = {});
    // Stopped as the user's abort stops it: out of the queue.
    void abort(cDownload *download);
    QMenu &openMenu();
    ListModel &list() const { return *m_window->list(downloads()); }

    // Declared so that destruction runs backwards: the window goes before the engine it was built
    // on, and the engine before the home directory.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
};

void tst_DownloadsControls::initTestCase()
{
    // Set once for the whole run, before any test builds an engine.
    TimeScale::setFactor(0.05);
}

// The assignments to the globals come after loadSettings(), so nothing it loads can replace them.
// The engine and window are not made here but in loadWindow().
void tst_DownloadsControls::init()
{
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    g.AutoConnect = false;
    // loadWindow() checks that the window opens on this screen.
    g.LastScreen = frm_Main::DownloadScreen;
    g.TempDirectory = m_home->path() + QStringLiteral("/temp");
    g.DownloadsDirectory = m_home->path() + QStringLiteral("/done");
    // Nothing starts on its own: each test starts what it needs.
    g.MaximumTotalDownloads = 0;
    // Answers every question with No at once, so no test stops at a dialog.
    Prompt::setAsker(
        [](const Prompt::Question &, Prompt::Reply reply) { reply(Prompt::Answer::No); });
}

// The window goes first because it was built with a reference to the engine. The prompt and
// globals are shared by the whole process, so they are put back for the next test.
void tst_DownloadsControls::cleanup()
{
    m_window.reset();
    m_engine.reset();
    Prompt::setAsker({});
    resetGlobals();
    cStat::instance().reset();
}

// Settings the window shows on loading, such as the download limit, must be in the globals before
// this call. The engine is bound to the local host, and start() is not called on it.
void tst_DownloadsControls::loadWindow(bool skinned)
{
    globals().Skinning = skinned;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress::LocalHost);
    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->resize(800, 640);
    m_window->Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::DownloadScreen));
}

// The number n marks the source twice: as its file ID and, padded with zeros to 32 digits, as its
// client ID. So source(2) has file ID 2 and a client ID of 31 zeros and a 2, and a test can tell
// sources with the same address apart.
cDownloadServer tst_DownloadsControls::source(int n, const Source &s) const
{
    cDownloadServer server;
    server.dlsIP = s.ip;
    server.dlsPort = s.port;
    server.dlsSpeed = s.speed;
    server.dlsPushFlag = s.push;
    server.dlsFileID = n;
    server.dlsClientID = QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0'));
    return server;
}

// Every download here is 1000 bytes long. Name and size together form the key it is looked up by,
// so downloads in one test need different names.
cDownload *tst_DownloadsControls::add(const QByteArray &name, const QList<cDownloadServer> &sources)
{
    downloads().AddNewDownload(name, 1000, sources);
    return downloads().download(HitKey(name, 1000));
}

// Finds the row on which the list shows a download, which depends on the sorting; -1 when it is
// not listed.
int tst_DownloadsControls::rowOf(const cDownload *download) const
{
    for (int row = 0; row < list().GetItemCount(); ++row) {
        // SortVal() counts from 1 and the list from 0: if SortVal(0) is 3, row 0 shows the
        // download at index 2. value() gives null for an index out of range, which matches no real
        // download.
        if (downloads().downloads().value(downloads().SortVal(row) - 1) == download)
            return row;
    }
    return -1;
}

// A real click in the view, so that focus and selection change as they do for a user. With the
// control modifier the row joins the selection already made.
void tst_DownloadsControls::clickRow(const cDownload *download, Qt::KeyboardModifiers modifiers)
{
    MainListView &view = m_window->vlv();
    const QRect rect = view.visualRect(view.model()->index(rowOf(download), 0));
    // A download that is not listed has row -1 and so no valid rectangle; the check fails before
    // anything is clicked.
    QVERIFY(rect.isValid());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, rect.center());
}

void tst_DownloadsControls::abort(cDownload *download)
{
    // Goes through the manager instead of setting the status on the record, as other tests do for
    // states they only need to look at.
    downloads().KillADownload(download->downKey, 6, QStringLiteral("You aborted the download"));
    QCOMPARE(download->downStatus(), int(cDownload::StatusAborted));
}

// The menu as the list's right-click opens it: prepared, then shown.
QMenu &tst_DownloadsControls::openMenu()
{
    QMenu &menu = controls().mnuDownloadsPop();
    // The call returns with the menu still open, so the caller has to hide it. Tests that only
    // need the items prepared write openMenu().hide(): the actions keep their text and visibility
    // and can still be triggered.
    m_window->screenMenus().popup(frm_Main::DownloadScreen,
                                  m_window->vlv().mapToGlobal(QPoint(40, 40)));
    return menu;
}

// The first source of a row becomes the current one, and the rest are the alternatives the submenu
// lists. No captions means that the submenu itself must be hidden.
void tst_DownloadsControls::hostCaptions_data()
{
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<QStringList>("captions");
    const Source current{100, false, "127.0.0.1", 6346};
    QTest::newRow("one source: no submenu") << QList<Source>{current} << QStringList();
    QTest::newRow("three sources, in the alternatives' order")
        << QList<Source>{current, {56, true, "10.0.0.7", 6346}, {0, false, "10.0.0.8", 80}}
        << QStringList{"56 Kbps\tFirewalled 10.0.0.7:6346", "0 Kbps\t 10.0.0.8:80"};
    // Without the push flag the word is left out but the space before the address stays.
    QTest::newRow("reachable alternative") << QList<Source>{current, {56, false, "10.0.0.7", 6346}}
                                           << QStringList{"56 Kbps\t 10.0.0.7:6346"};
    // In a menu text a single & marks the access key, so "a&b" must become "a&&b" for the address
    // to be shown as it is.
    QTest::newRow("a link's address makes no access key")
        << QList<Source>{current, {0, false, "http://h/a&b", 80}}
        << QStringList{"0 Kbps\t http://h/a&&b:80"};
}

// Checks the items' text, and also the name and data each one carries, position by position
// against the download's alternatives.
void tst_DownloadsControls::hostCaptions()
{
    QFETCH(QList<Source>, sources);
    QFETCH(QStringList, captions);
    loadWindow();
    QList<cDownloadServer> servers;
    // IDs count from 1, so the current source is 1 and the first alternative 2.
    for (int i = 0; i < sources.size(); ++i)
        servers.append(source(i + 1, sources.at(i)));
    cDownload *download = add("song.mp3", servers);
    QVERIFY(download);
    clickRow(download);
    QMenu &menu = openMenu();
    QAction *changeHosts = controls().mnuDownloads(DownloadScreenControls::ChangeHosts);
    QCOMPARE(changeHosts->isVisible(), !captions.isEmpty());
    if (!captions.isEmpty()) {
        QStringList shown;
        const QList<QAction *> items = controls().mnuDownloadHosts().actions();
        for (int k = 0; k < items.size(); ++k) {
            QCOMPARE(items.at(k)->objectName(), QStringLiteral("mnuDownloadHosts(%1)").arg(k));
            // The item carries the key of its source, so the choice does not depend on reading the
            // caption.
            QCOMPARE(items.at(k)->data().toString(),
                     download->AlternateServers.at(k).alternateKey());
            shown << items.at(k)->text();
        }
        QCOMPARE(shown, captions);
        // The submenu also keeps the key of the download its items were made for.
        QCOMPARE(controls().hostsTag(), download->downKey);
    }
    menu.hide();
}

// An empty caption stands for a hidden item. The rows show that it needs a temp file name and a
// download that is not under way; a completed one gets it only when its file could not be moved,
// and then with the longer text.
void tst_DownloadsControls::tempFileItem_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hasTempFile");
    QTest::addColumn<bool>("cantMove");
    QTest::addColumn<QString>("caption");
    QTest::newRow("connecting") << 0 << true << false << "";
    QTest::newRow("handshaking") << 2 << true << false << "";
    QTest::newRow("transferring") << 3 << true << false << "";
    QTest::newRow("completed and moved") << 6 << true << false << "";
    QTest::newRow("completed, not moved") << 6 << true << true << "Move/Delete Temp File";
    QTest::newRow("completed, not moved, no file") << 6 << false << true << "";
    QTest::newRow("aborted") << 7 << true << false << "Delete Temp File";
    QTest::newRow("aborted without a file") << 7 << false << false << "";
    QTest::newRow("queued") << 4 << true << false << "Delete Temp File";
    QTest::newRow("timed out") << 8 << true << false << "Delete Temp File";
}

void tst_DownloadsControls::tempFileItem()
{
    QFETCH(int, status);
    QFETCH(bool, hasTempFile);
    QFETCH(bool, cantMove);
    QFETCH(QString, caption);
    loadWindow();
    cDownload *download = add("song.mp3", {source(1)});
    QVERIFY(download);
    download->setDownStatus(status);
    // Nothing is written at this path: a name that is not empty is enough for the item to show.
    download->downTempFileName = hasTempFile ? m_home->filePath("temp/song") : QString();
    download->bCantMoveFile = cantMove;
    clickRow(download);
    QMenu &menu = openMenu();
    QAction *item = controls().mnuDownloads(DownloadScreenControls::TempFile);
    QCOMPARE(item->isVisible(), !caption.isEmpty());
    if (!caption.isEmpty())
        QCOMPARE(item->text(), caption);
    menu.hide();
}

// Each opening shows the focused download of that moment; with no focused row the two
// download items are hidden.
void tst_DownloadsControls::preparationFollowsTheFocusedRow()
{
    loadWindow();
    // Two sources give this download an alternative to change to. The other has one source and is
    // transferring, so both items must be hidden for it.
    cDownload *aborted = add("a.mp3", {source(1), source(2)});
    cDownload *transferring = add("b.mp3", {source(3)});
    abort(aborted);
    aborted->downTempFileName = m_home->filePath("temp/a");
    transferring->setDownStatus(cDownload::StatusDownloading);
    transferring->downTempFileName = m_home->filePath("temp/b");
    QAction *changeHosts = controls().mnuDownloads(DownloadScreenControls::ChangeHosts);
    QAction *tempFile = controls().mnuDownloads(DownloadScreenControls::TempFile);

    clickRow(aborted);
    openMenu().hide();
    QVERIFY(changeHosts->isVisible());
    QVERIFY(tempFile->isVisible());

    clickRow(transferring);
    openMenu().hide();
    QVERIFY(!changeHosts->isVisible());
    QVERIFY(!tempFile->isVisible());

    // Brings the items back first, so that their hiding below comes from the lost focus and is not
    // left over from the transferring row.
    clickRow(aborted);
    openMenu().hide();
    QVERIFY(tempFile->isVisible());
    // Takes the focus off every row, as the next line confirms.
    list().SetRowState(-1, 0);
    QCOMPARE(list().GetFocusedRow(), -1);
    openMenu().hide();
    QVERIFY(!changeHosts->isVisible());
    QVERIFY(!tempFile->isVisible());
    // The items that are always there stay.
    for (int i : {1, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16})
        QVERIFY2(controls().mnuDownloads(i)->isVisible(), qPrintable(QString::number(i)));
}

void tst_DownloadsControls::changeHostsSwitchesToTheChosenSource()
{
    // The chosen source is tried at once: a refused port of our own.
    ClosedPort closed;
    loadWindow();
    cDownload *download = add("song.mp3", {source(1, {10, false, "127.0.0.1", 6346}),
                                           source(2, {20, false, "127.0.0.1", 6346}),
                                           source(3, {30, false, "127.0.0.1", closed.port()})});
    clickRow(download);
    openMenu().hide();
    QCOMPARE(controls().mnuDownloadHosts().actions().size(), 2);
    // The submenu lists sources 2 and 3, so index 1 is source 3. It becomes the current one, and
    // source 1, current until now, goes to the end of the alternatives: 2, 1.
    controls().mnuDownloadHosts().actions().at(1)->trigger();
    QCOMPARE(download->CurrentServer.dlsFileID, 3);
    QList<qint32> alternates;
    for (const cDownloadServer &alternate : std::as_const(download->AlternateServers))
        alternates << alternate.dlsFileID;
    QCOMPARE(alternates, QList<qint32>({2, 1}));

    // The next opening lists the sources anew.
    openMenu().hide();
    // Source 1, with its speed of 10, now stands second, where source 3 was.
    QCOMPARE(controls().mnuDownloadHosts().actions().at(1)->text(),
             QStringLiteral("10 Kbps\t 127.0.0.1:6346"));
}

void tst_DownloadsControls::changeHostsForADownloadThatLeft()
{
    loadWindow();
    cDownload *download = add("song.mp3", {source(1), source(2)});
    abort(download);
    clickRow(download);
    openMenu().hide();
    // Taken before the download is removed, and the menu is not opened again: the item still
    // stands for a download that is no longer listed. Choosing it must change nothing.
    QAction *alternate = controls().mnuDownloadHosts().actions().at(0);
    downloads().RemoveSelectedDownloads();
    QVERIFY(downloads().downloads().isEmpty());
    alternate->trigger();
    QVERIFY(downloads().downloads().isEmpty());
}

// "shown" is what the box holds after the input, "limit" what the manager and the settings hold.
void tst_DownloadsControls::maxDownloadsBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("limit");
    QTest::newRow("within the cap") << "7" << false << "7" << 7;
    QTest::newRow("the cap itself") << "100" << false << "100" << 100;
    QTest::newRow("above the cap") << "150" << false << "100" << 100;
    // Twenty digits do not fit a 64-bit integer, yet the result must be the cap like that of 150.
    QTest::newRow("too many digits") << "99999999999999999999" << false << "100" << 100;
    QTest::newRow("letters are not taken") << "1a2" << false << "12" << 12;
    QTest::newRow("pasted text is filtered") << "3x5" << true << "35" << 35;
    // The 3 is the limit the test sets before the window loads.
    QTest::newRow("empty leaves the limit") << "" << false << "" << 3;
}

void tst_DownloadsControls::maxDownloadsBox()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, shown);
    QFETCH(int, limit);
    // Must come before loadWindow(), as the box takes its first text from it.
    globals().MaximumTotalDownloads = 3;
    loadWindow();
    auto *box = m_window->findChild<QLineEdit *>(QStringLiteral("txt_MaxDL"));
    QCOMPARE(box->text(), QStringLiteral("3"));
    box->setFocus();
    box->selectAll();
    // Deletes the selected text by a key press, so that the row with nothing to type still leaves
    // an empty box.
    QTest::keyClick(box, Qt::Key_Backspace);
    if (pasted) {
        // Pasted text arrives in one piece and not key by key, so the filter has to hold on this
        // way too.
        QGuiApplication::clipboard()->setText(typed);
        box->paste();
    } else {
        QTest::keyClicks(box, typed);
    }
    QCOMPARE(box->text(), shown);
    // No Enter and no change of focus comes before this: the box has to apply its text as it is
    // entered.
    QCOMPARE(downloads().MaximumDownloadsTotal(), limit);
    QCOMPARE(globals().MaximumTotalDownloads, limit);
}

void tst_DownloadsControls::autoRetryBox()
{
    loadWindow();
    auto *box = m_window->findChild<QCheckBox *>(QStringLiteral("chkAutoRetryDownload"));
    QVERIFY(!box->isChecked());
    // A check box reacts only on its indicator and label, so the click goes near the left edge;
    // the middle of a wide box may be blank.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QVERIFY(downloads().AutoRetryFailed());
    QVERIFY(globals().RetryFailedDownloads);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QVERIFY(!downloads().AutoRetryFailed());
    QVERIFY(!globals().RetryFailedDownloads);
}

// Switching the option on clears the list at once. Aborted downloads go along with completed ones,
// so of three rows only the queued one stays.
void tst_DownloadsControls::autoClearRemovesCompletedAtOnce()
{
    loadWindow();
    cDownload *done = add("done.mp3", {source(1)});
    cDownload *aborted = add("aborted.mp3", {source(2)});
    cDownload *queued = add("queued.mp3", {source(3)});
    done->setDownStatus(cDownload::StatusCompleted);
    abort(aborted);
    QCOMPARE(list().GetItemCount(), 3);
    QAction *autoClear = controls().mnuDownloads(DownloadScreenControls::AutoClear);

    openMenu().hide();
    QVERIFY(!autoClear->isChecked());
    autoClear->trigger();
    QVERIFY(autoClear->isChecked());
    QVERIFY(downloads().AutoClearCompleted());
    QVERIFY(globals().ClearCompletedDownloads);
    QCOMPARE(downloads().downloads(), QList<cDownload *>{queued});
    QCOMPARE(list().GetItemCount(), 1);

    // A second choice switches the option off again, in the manager and in the settings.
    autoClear->trigger();
    QVERIFY(!autoClear->isChecked());
    QVERIFY(!downloads().AutoClearCompleted());
    QVERIFY(!globals().ClearCompletedDownloads);
}

void tst_DownloadsControls::commandsOnTheSelection_data()
{
    QTest::addColumn<bool>("skinned");
    // A button clicked, or an item of the downloads menu chosen.
    QTest::addColumn<QString>("control");
    // The status each of the three downloads has afterwards: one queued and one aborted, both
    // selected, and one completed; -1 gone from the list, -2 started.
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("abort selected") << true << "Butt_Downloads(0)" << QList<int>{7, 7, 6};
    // "At once" passes over the limit of 0 that init() sets, which holds back everything that
    // merely waits in the queue.
    QTest::newRow("start selected at once") << true << "Butt_Downloads(1)" << QList<int>{-2, -2, 6};
    QTest::newRow("clear completed") << true << "Butt_Downloads(2)" << QList<int>{4, -1, -1};
    QTest::newRow("plain abort selected") << false << "cmdArray(2)" << QList<int>{7, 7, 6};
    QTest::newRow("plain clear completed") << false << "cmdArray(3)" << QList<int>{4, -1, -1};
    // The plain third button queues: with no free slot nothing starts.
    QTest::newRow("plain resume selected") << false << "cmdArray(4)" << QList<int>{4, 4, 6};
    // Queue and Resume differ just in that limit: the first leaves both selected downloads at 4,
    // the second starts them.
    QTest::newRow("&Abort Selected") << false << "mnuDownloads(4)" << QList<int>{7, 7, 6};
    QTest::newRow("&Queue Selected") << false << "mnuDownloads(5)" << QList<int>{4, 4, 6};
    QTest::newRow("&Resume Selected") << false << "mnuDownloads(6)" << QList<int>{-2, -2, 6};
    QTest::newRow("Abort and Clea&r Selected")
        << false << "mnuDownloads(8)" << QList<int>{-1, -1, 6};
    QTest::newRow("&Clear Selected") << false << "mnuDownloads(9)" << QList<int>{-1, -1, 6};
    // Inactive includes the queued download, which Clear Completed leaves alone.
    QTest::newRow("Clear &Inactive") << false << "mnuDownloads(10)" << QList<int>{-1, -1, -1};
    QTest::newRow("&Clear Completed") << false << "mnuDownloads(11)" << QList<int>{4, -1, -1};
}

void tst_DownloadsControls::commandsOnTheSelection()
{
    QFETCH(bool, skinned);
    QFETCH(QString, control);
    QFETCH(QList<int>, after);
    // A listening port of our own, so that a started download has something to connect to while
    // its status is checked.
    ScriptedServer peer;
    const Source listening{56, false, "127.0.0.1", peer.port()};
    loadWindow(skinned);
    const QList<cDownload *> records{add("queued.mp3", {source(1, listening)}),
                                     add("aborted.mp3", {source(2, listening)}),
                                     add("done.mp3", {source(3, listening)})};
    abort(records[1]);
    records[2]->setDownStatus(cDownload::StatusCompleted);
    clickRow(records[0]);
    // Adds the second row to the selection; the completed download stays outside it, to show what
    // a command does beyond the selection.
    clickRow(records[1], Qt::ControlModifier);
    QCOMPARE(list().GetSelectedRows().size(), 2);

    // The name decides the way: a menu item is found as an action and triggered after the menu is
    // prepared, anything else is a widget that gets a real click.
    if (auto *item = m_window->findChild<QAction *>(control)) {
        openMenu().hide();
        item->trigger();
    } else {
        auto *button = m_window->findChild<QWidget *>(control);
        QVERIFY(button);
        // The skinned and the plain window have different buttons, so this also proves that the
        // row asked for the right one.
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    for (int i = 0; i < records.size(); ++i) {
        const int expected = after.at(i);
        // Compares addresses only. When -1 is expected the record is not read at all, as it may no
        // longer exist.
        const bool listed = downloads().downloads().contains(records[i]);
        QCOMPARE(listed, expected != -1);
        // A started download moves on while the test looks, so any status up to downloading
        // counts.
        if (expected == -2)
            QVERIFY2(records[i]->downStatus() <= cDownload::StatusDownloading,
                     qPrintable(QString::number(records[i]->downStatus())));
        else if (expected >= 0)
            QCOMPARE(records[i]->downStatus(), expected);
    }
}

// The plain buttons carry another screen's commands there: the downloads stay as they are.
void tst_DownloadsControls::plainButtonsOnOtherScreens()
{
    loadWindow();
    // A completed download is what this same button clears on the downloads screen, so it would be
    // gone if the command still reached the list.
    cDownload *done = add("done.mp3", {source(1)});
    done->setDownStatus(cDownload::StatusCompleted);
    m_window->ShowScreen(frm_Main::UploadScreen);
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::UploadScreen));
    QPushButton &clear = m_window->cmdArray(3);
    QVERIFY(clear.isVisible());
    QTest::mouseClick(&clear, Qt::LeftButton, {}, clear.rect().center());
    QCOMPARE(downloads().downloads(), QList<cDownload *>{done});
}

// The items that act on the focused download's files, log and sources.
void tst_DownloadsControls::focusedDownloadItems()
{
    loadWindow();
    QList<QUrl> opened;
    // Collects the addresses instead of opening them. The handler refers to a local list, so it is
    // taken out again once the two opening items are checked.
    UrlOpener::setHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Opening a file for writing does not create its directory, so both must exist first.
    QDir().mkpath(globals().TempDirectory);
    QDir().mkpath(globals().DownloadsDirectory);
    // Writes a real file of four bytes and gives its path, or an empty name when that fails.
    const auto tempFile = [](const QString &name) {
        const QString path = globals().TempDirectory + u'/' + name;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("part") == 4 ? path : QString();
    };
    cDownload *aborted = add("aborted.mp3", {source(1)});
    cDownload *unmoved = add("unmoved.mp3", {source(2)});
    abort(aborted);
    aborted->downTempFileName = tempFile(QStringLiteral("aborted"));
    unmoved->setDownStatus(cDownload::StatusCompleted);
    unmoved->downTempFileName = tempFile(QStringLiteral("unmoved"));
    // The size of the file just written, in place of the 1000 that add() gave.
    unmoved->downTotalSize = 4;
    unmoved->bCantMoveFile = true;
    QAction *tempItem = controls().mnuDownloads(DownloadScreenControls::TempFile);

    // "Delete Temp File" deletes the aborted download's temporary file.
    clickRow(aborted);
    openMenu().hide();
    // Copied before the trigger, because the command may change the name in the record.
    const QString abortedTemp = aborted->downTempFileName;
    tempItem->trigger();
    QVERIFY(!QFile::exists(abortedTemp));

    // "Move/Delete Temp File" moves the completed file into the download folder.
    clickRow(unmoved);
    openMenu().hide();
    const QString unmovedTemp = unmoved->downTempFileName;
    tempItem->trigger();
    // The flag falls once the move succeeds. The items below need this order: the download stays
    // focused and its file now lies in the download folder.
    QVERIFY(!unmoved->bCantMoveFile);
    QVERIFY(!QFile::exists(unmovedTemp));
    const QString moved = globals().DownloadsDirectory + QStringLiteral("/unmoved.mp3");
    QVERIFY(QFile::exists(moved));

    // "&Open Selected Files" opens the finished file; "View Selected &Website" its host.
    controls().mnuDownloads(15)->trigger();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(moved)});
    controls().mnuDownloads(16)->trigger();
    QCOMPARE(opened.size(), 2);
    // Host and port are those of the download's source, as source() fills them by default.
    QCOMPARE(opened.last().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(opened.last().port(), 6346);
    UrlOpener::setHandler({});

    // "Connection In&fo" shows the focused download's log.
    controls().mnuDownloads(14)->trigger();
    QVERIFY(m_window->frm_Status().isVisible());
    const QString log = m_window->frm_Status().transferHistory().toPlainText();
    // The line about the move also proves that the log is that of the focused download and not of
    // the aborted one.
    QVERIFY2(log.contains(QStringLiteral("File moved from temp directory")), qPrintable(log));

    // "&Find More Hosts" searches for it and shows the search screen.
    controls().mnuDownloads(1)->trigger();
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::SearchScreenIndex));
}

void tst_DownloadsControls::menuScreenshot()
{
    loadWindow();
    cDownload *download = add("song.mp3", {source(1, {100, false, "127.0.0.1", 6346}),
                                           source(2, {56, true, "10.0.0.7", 6346}),
                                           source(3, {56, false, "10.0.0.8", 6346})});
    // Aborted and with a temp file name, the download shows both optional items in the picture.
    abort(download);
    download->downTempFileName = m_home->filePath("temp/song");
    clickRow(download);
    QMenu &menu = openMenu();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QAction *changeHosts = controls().mnuDownloads(DownloadScreenControls::ChangeHosts);
    // With the item active, the Right key opens its submenu as it does for a user.
    menu.setActiveAction(changeHosts);
    QTest::keyClick(&menu, Qt::Key_Right);
    QMenu &hosts = controls().mnuDownloadHosts();
    QTRY_VERIFY(hosts.isVisible());

    // Both menus as they stand on the screen.
    const QRect area = menu.geometry().united(hosts.geometry());
    QImage shot(area.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    // Screen positions become positions in the picture by taking off the corner of the common
    // area. With the menu at (40, 60) and the submenu at (240, 80) they are drawn at (0, 0) and
    // (200, 20).
    painter.drawPixmap(menu.geometry().topLeft() - area.topLeft(), menu.grab());
    painter.drawPixmap(hosts.geometry().topLeft() - area.topLeft(), hosts.grab());
    // The painter has to let go of the image before it is saved.
    painter.end();
    QVERIFY(shot.save(screenshotPath(QStringLiteral("downloads-menu.png"))));
    hosts.hide();
    menu.hide();
}

QTEST_MAIN(tst_DownloadsControls)
#include "tst_downloadscontrols.moc"
