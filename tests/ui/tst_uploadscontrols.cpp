/*
 * Tests the uploads screen by working its widgets and menu the way a user would. A test sets the
 * globals it depends on, then loadWindow builds an engine and a window on top of it, so later
 * changes to those globals may come too late. curl requests put uploads into the engine's list,
 * and UpdateListview has to be called by hand to bring them to the screen, because the refresh
 * timer is off. Results are read from the globals, the upload manager and the lists of opened
 * addresses and prompts. As globals and handlers are shared by the whole process, init and cleanup
 * both put them back.
 */
#include "clibrary.h"
#include "cnetworkengine.h"
#include "cstat.h"
#include "cupload.h"
#include "cuploadmanager.h"
#include "frm_main.h"
#include "frmsockets.h"
#include "frmstatus.h"
#include "globals.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "screenmenus.h"
#include "screenshotpath.h"
#include "skinbutton.h"
#include "timescale.h"
#include "uploadscreencontrols.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The engine binds to the first address and curl to the second, so the peer can be told from the
// client in the block list and in opened addresses.
const QString ClientAddress = QStringLiteral("127.0.0.8");
const QString PeerAddress = QStringLiteral("127.0.0.9");
// Upper bound only: each wait ends as soon as its signal or condition arrives.
constexpr int WaitMs = 30000;

// The captions a menu shows now, separators as "-".
QStringList shownCaptions(const QMenu &menu)
{
    QStringList captions;
    // actions() also holds the hidden items, so positions in it stay fixed while positions in this
    // result shift. With an empty list "View &My Website" comes first here but is still
    // actions().at(10).
    for (const QAction *item : menu.actions()) {
        if (item->isVisible())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return captions;
}

} // namespace

// The uploads screen's controls on the real window over an engine of its own, with curl as
// the peer that asks for files: the three limit boxes, the buttons of both looks, the
// auto-clear box and the uploads menu.
class tst_UploadsControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bitsToBytes_data();
    void bitsToBytes();
    void limitBoxes_data();
    void limitBoxes();
    void menuOfAnEmptyList();
    void menuOfAListWithRows();
    void menuActsOnTheSelectedUpload_data();
    void menuActsOnTheSelectedUpload();
    void ownWebsiteAndLogAnalysis();
    void untickingAutoClearStopsTheClearingAtOnce();
    void abortButtonsOfBothLooks_data();
    void abortButtonsOfBothLooks();
    void clearButtonsOfBothLooks_data();
    void clearButtonsOfBothLooks();

private:
    // With a library, the files of the program folder's "shared" folder are served.
    void loadWindow(bool skinned = true, bool library = false);
    // The process belongs to m_requests; the returned pointer is good until cleanup clears that
    // list.
    QProcess *request(const QString &target);
    // A request for a file nobody shares: an ended upload in the list.
    void refusedRequest();
    QMenu &openMenu();
    // Needs a loaded window and an existing object name, since the found pointer is dereferenced
    // directly.
    QLineEdit &box(const QString &name) const { return *m_window->findChild<QLineEdit *>(name); }
    cUploadManager &uploads() const { return m_engine->uploads(); }

    // The order matters on destruction, which runs backwards: the window goes before the engine it
    // refers to, and the folder goes last.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
    std::vector<std::unique_ptr<QProcess>> m_requests;
    // Filled by the handlers that init installs, in the order of the calls.
    QList<QUrl> m_opened;
    QStringList m_told;
};

void tst_UploadsControls::initTestCase()
{
    TimeScale::setFactor(0.05);
}

void tst_UploadsControls::init()
{
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(writeNodeSettings(*m_home, ClientAddress, false, 3));
    cNetworkEngine::loadSettings(m_home->path());
    // Set after loadSettings so that nothing read there can replace it; loadWindow checks that the
    // window really comes up on this screen.
    globals().LastScreen = frm_Main::UploadScreen;
    m_opened.clear();
    m_told.clear();
    // Returning true reports the address as opened, so no browser starts. The handler captures
    // this test object, which is why cleanup takes it out again.
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    // Answers Ok at once instead of waiting for a user. The reply may be empty, for a prompt that
    // only informs, so it is tested before the call.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_told.append(question.text);
        if (reply)
            reply(Prompt::Answer::Ok);
    });
}

void tst_UploadsControls::cleanup()
{
    // curl goes first, while the engine still exists. A killed process is waited for, because a
    // QProcess must not be destroyed while its program runs.
    for (auto &process : m_requests) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
    m_requests.clear();
    // The window holds a reference to the engine and has to be gone before the engine shuts down.
    m_window.reset();
    // Tests such as bitsToBytes never call loadWindow and leave no engine behind.
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    resetGlobals();
    cStat::instance().reset();
}

void tst_UploadsControls::loadWindow(bool skinned, bool library)
{
    // Has to precede the window's construction, so that the window is built and loaded with the
    // chosen look.
    globals().Skinning = skinned;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    // The first scan must be finished before a test asks for a shared file, so this waits for
    // libraryUpdated rather than just for the start.
    if (library) {
        QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
                 qPrintable(m_engine->errorString()));
        QSignalSpy updated(m_engine->library(), &cLibrary::libraryUpdated);
        QVERIFY(updated.wait(WaitMs));
    }
    // No fixed port, so other programs or test runs can't collide with it; request() reads the
    // number from the pool afterwards.
    m_engine->startOnFreePort();
    m_engine->statsTimer().setEnabled(false); // the test refreshes the list itself
    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->resize(820, 640);
    m_window->Load();
    m_window->show();
    // Mouse clicks and visibility checks need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->CurrentScreen(), int(frm_Main::UploadScreen));
}

QProcess *tst_UploadsControls::request(const QString &target)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("curl"),
                   {QStringLiteral("--http1.0"), QStringLiteral("-s"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), QStringLiteral("--interface"), PeerAddress,
                    QStringLiteral("http://%1:%2%3")
                        .arg(ClientAddress)
                        .arg(m_engine->pool().listenPort())
                        .arg(target)});
    // Only the owning pointer moves; the QProcess stays where it is, so earlier returned pointers
    // survive the vector's growth.
    m_requests.push_back(std::move(process));
    return m_requests.back().get();
}

void tst_UploadsControls::refusedRequest()
{
    // Counted before the request, so the helper can be called several times in one test.
    const int before = uploads().count();
    QProcess *curl = request(QStringLiteral("/get/7/nobody.txt"));
    // The server answers in this thread: wait in the event loop.
    QSignalSpy done(curl, &QProcess::finished);
    QVERIFY(done.wait(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(uploads().count(), before + 1, WaitMs);
    // Items count from 1, so Item(count()) is the last one. The upload is ended only once it has
    // let go of its socket, which can be later than curl's exit.
    QTRY_VERIFY_WITH_TIMEOUT(!uploads().Item(uploads().count())->upActiveCSocket, WaitMs);
}

QMenu &tst_UploadsControls::openMenu()
{
    m_window->screenMenus().popup(frm_Main::UploadScreen, m_window->mapToGlobal(QPoint(100, 200)));
    // Looked up by object name after popup() has shown it. The reference stays usable after
    // close(), and callers keep it over a second opening.
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("mnuUploadsPop"));
    Q_ASSERT(menu);
    return *menu;
}

void tst_UploadsControls::bitsToBytes_data()
{
    QTest::addColumn<qint64>("bits");
    QTest::addColumn<qint64>("bytes");
    // The value is divided by 8 and a tie goes to the even neighbour. 20 / 8 = 2.5 gives 2, where
    // rounding halves up would give 3; 28 / 8 = 3.5 gives 4, where cutting off would give 3. Both
    // rows are needed to pin the rule down.
    QTest::newRow("2.5 to the even 2") << qint64(20) << qint64(2);
    QTest::newRow("3.5 to the even 4") << qint64(28) << qint64(4);
    QTest::newRow("below a half") << qint64(19) << qint64(2);
    QTest::newRow("above a half") << qint64(21) << qint64(3);
    QTest::newRow("whole") << qint64(160) << qint64(20);
    QTest::newRow("zero") << qint64(0) << qint64(0);
    QTest::newRow("half of one to 0") << qint64(4) << qint64(0);
    QTest::newRow("the cap") << qint64(2000000000) << qint64(250000000);
}

void tst_UploadsControls::bitsToBytes()
{
    QFETCH(qint64, bits);
    QFETCH(qint64, bytes);
    QCOMPARE(UploadScreenControls::bitsToBytes(bits), bytes);
}

void tst_UploadsControls::limitBoxes_data()
{
    // With format 1 the speed box is in bits and the stored limit in bytes; with 0 the number is
    // stored as typed.
    QTest::addColumn<int>("speedFormat");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Total, per host, speed (KB a second) afterwards; the defaults are 4, 2 and 20.
    QTest::addColumn<QList<int>>("limits");
    // Keys arrive one at a time and the box is corrected while typing: 1, 15 and 150 pass, and the
    // last key makes 1500, which becomes 1000.
    QTest::newRow("per person above the cap") << 0 << "txt_MaxUL_Person"
                                              << "1500"
                                              << "1000" << QList<int>{4, 1000, 20};
    QTest::newRow("total above the cap") << 0 << "txt_MaxUL"
                                         << "1500"
                                         << "1000" << QList<int>{1000, 2, 20};
    QTest::newRow("total at the cap") << 0 << "txt_MaxUL"
                                      << "1000"
                                      << "1000" << QList<int>{1000, 2, 20};
    // Zero is a value of its own and is stored, unlike an empty box, which leaves the limit alone.
    QTest::newRow("total zero") << 0 << "txt_MaxUL"
                                << "0"
                                << "0" << QList<int>{0, 2, 20};
    QTest::newRow("speed below the cap") << 0 << "txt_MaxUploadSpeed"
                                         << "1999999999"
                                         << "1999999999" << QList<int>{4, 2, 1999999999};
    QTest::newRow("speed at the cap") << 0 << "txt_MaxUploadSpeed"
                                      << "2000000000"
                                      << "2000000000" << QList<int>{4, 2, 2000000000};
    QTest::newRow("speed above the cap") << 0 << "txt_MaxUploadSpeed"
                                         << "2000000001"
                                         << "2000000000" << QList<int>{4, 2, 2000000000};
    QTest::newRow("bits 20") << 1 << "txt_MaxUploadSpeed"
                             << "20"
                             << "20" << QList<int>{4, 2, 2};
    QTest::newRow("bits 28") << 1 << "txt_MaxUploadSpeed"
                             << "28"
                             << "28" << QList<int>{4, 2, 4};
    // The cap applies to the typed bits before the division: 9000000000 is cut to 2000000000, and
    // that / 8 = 250000000. The typed number doesn't fit in 32 bits, so it also tests the parsing.
    QTest::newRow("bits above the cap") << 1 << "txt_MaxUploadSpeed"
                                        << "9000000000"
                                        << "2000000000" << QList<int>{4, 2, 250000000};
    QTest::newRow("empty keeps the limit") << 0 << "txt_MaxUL_Person"
                                           << ""
                                           << "" << QList<int>{4, 2, 20};
    QTest::newRow("letters refused") << 0 << "txt_MaxUL"
                                     << "ab"
                                     << "" << QList<int>{4, 2, 20};
    // The old text is deleted before the refused letter, so the box ends up empty while the limit
    // stays at 20, not at the 160 that was shown.
    QTest::newRow("letters refused, speed") << 1 << "txt_MaxUploadSpeed"
                                            << "x"
                                            << "" << QList<int>{4, 2, 20};
}

void tst_UploadsControls::limitBoxes()
{
    QFETCH(int, speedFormat);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QList<int>, limits);
    // Must be set before loadWindow, which fills the speed box: the limit of 20 shows as 20 * 8 =
    // 160 in format 1.
    globals().SpeedFormat = qint16(speedFormat);
    loadWindow();
    QCOMPARE(box(QStringLiteral("txt_MaxUploadSpeed")).text(),
             speedFormat == 1 ? QStringLiteral("160") : QStringLiteral("20"));
    QLineEdit &edited = box(name);
    edited.selectAll();
    QTest::keyClick(&edited, Qt::Key_Backspace);
    QTest::keyClicks(&edited, typed);
    QCOMPARE(edited.text(), shown);
    const Globals &g = globals();
    QCOMPARE(QList<int>({g.MaximumTotalUploads, g.MaximumPerHostUploads, g.MaximumUploadSpeed}),
             limits);
    // The limit lives in two places, the globals and the running upload manager, and an edit has
    // to reach both at once.
    QCOMPARE(QList<int>({uploads().MaximumUploadsTotal(), uploads().MaximumUploadsPerHost(),
                         uploads().MaximumUploadSpeed()}),
             limits);
    // The other boxes keep their text.
    if (name != QLatin1String("txt_MaxUL"))
        QCOMPARE(box(QStringLiteral("txt_MaxUL")).text(), QStringLiteral("4"));
    if (name != QLatin1String("txt_MaxUL_Person"))
        QCOMPARE(box(QStringLiteral("txt_MaxUL_Person")).text(), QStringLiteral("2"));
}

void tst_UploadsControls::menuOfAnEmptyList()
{
    loadWindow();
    QMenu &menu = openMenu();
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(shownCaptions(menu),
             QStringList({"View &My Website", "-", "Analyze Logfile", "View Logfile Analysis"}));
    QVERIFY(menu.grab().save(screenshotPath(QStringLiteral("uploads-menu-empty.png"))));
    menu.close();
}

void tst_UploadsControls::menuOfAListWithRows()
{
    loadWindow();
    refusedRequest();
    // Stands in for the stopped timer.
    uploads().UpdateListview();
    QMenu &menu = openMenu();
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(shownCaptions(menu),
             QStringList({"&Abort Selected", "-", "&Clear Selected", "Clear &Inactive", "-",
                          "&Block Selected IPs", "Connection &Info", "&Open Selected Files", "-",
                          "View Selected &Website", "View &My Website", "-", "Analyze Logfile",
                          "View Logfile Analysis"}));
    QVERIFY(menu.grab().save(screenshotPath(QStringLiteral("uploads-menu.png"))));
    // "Clear &Inactive" empties the list; the next opening shows that.
    menu.actions().at(3)->trigger();
    menu.close();
    QCOMPARE(uploads().count(), 0);
    // The items are shown or hidden at each opening, so the menu has to be opened again before its
    // captions are read. The same QMenu is reused, which keeps the reference above valid.
    openMenu();
    QCOMPARE(shownCaptions(menu).size(), 4);
    menu.close();
}

void tst_UploadsControls::menuActsOnTheSelectedUpload_data()
{
    QTest::addColumn<int>("item");
    // Positions count separators and hidden items too; the test compares them with the number in
    // the item's object name before triggering it.
    QTest::newRow("Clear Selected") << 2;
    QTest::newRow("Block Selected IPs") << 5;
    QTest::newRow("Connection Info") << 6;
    QTest::newRow("View Selected Website") << 9;
}

void tst_UploadsControls::menuActsOnTheSelectedUpload()
{
    QFETCH(int, item);
    // Otherwise a refresh could remove the ended uploads before the menu acts on them.
    globals().ClearCompletedUploads = false;
    loadWindow();
    // Two uploads, so that one left after "Clear Selected" shows that only the selected row went.
    refusedRequest();
    refusedRequest();
    // The rows must be in the list before one can be clicked.
    uploads().UpdateListview();
    MainListView &list = m_window->vlv();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(0, 0)).center());
    QMenu &menu = openMenu();
    QCOMPARE(menu.actions().at(item)->objectName(), QStringLiteral("mnuUploads(%1)").arg(item));
    menu.actions().at(item)->trigger();
    menu.close();
    switch (item) {
    case 2:
        QCOMPARE(uploads().count(), 1);
        break;
    case 5:
        QVERIFY(globals().BlockedIPList.contains(PeerAddress));
        break;
    case 6:
        QVERIFY(m_window->frm_Status().isVisible());
        QVERIFY(m_window->frm_Status().transferHistory().toPlainText().contains(
            QStringLiteral("nobody.txt")));
        break;
    case 9:
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://%1:6346").arg(PeerAddress))});
        break;
    }
}

void tst_UploadsControls::ownWebsiteAndLogAnalysis()
{
    loadWindow();
    QMenu &menu = openMenu();
    // Works with an empty list and no selection, as the address is the client's own.
    menu.actions().at(10)->trigger();
    menu.close();
    QCOMPARE(
        m_opened,
        QList<QUrl>{QUrl(
            QStringLiteral("http://%1:%2").arg(ClientAddress).arg(m_engine->pool().listenPort()))});
    // No analyser in the program folder: nothing starts, the user is told.
    openMenu();
    menu.actions().at(12)->trigger();
    menu.close();
    QCOMPARE(m_told.size(), 1);
    QVERIFY2(m_told.first().contains(QStringLiteral("CorvalenStats.bat")),
             qPrintable(m_told.first()));
    openMenu();
    menu.actions().at(13)->trigger();
    menu.close();
    QCOMPARE(m_opened.size(), 2);
    const QString folder = globals().ProgramFolder;
    // Both paths are cleaned, so a doubled or trailing slash makes no difference.
    QCOMPARE(QDir::cleanPath(m_opened.last().toLocalFile()),
             QDir::cleanPath(folder + QStringLiteral("/stats/index.html")));

    // An analyser of the user's own starts in the program folder with "0".
    QFile analyser(QDir(folder).filePath(QStringLiteral("CorvalenStats.bat")));
    QVERIFY(analyser.open(QIODevice::WriteOnly));
    // The result is written under another name and then renamed, so once ran.txt exists its
    // content is complete. "pwd -P" resolves symbolic links, hence canonicalPath() in the
    // comparison.
    analyser.write("#!/bin/sh\necho \"$1 $(pwd -P)\" > ran.tmp && mv ran.tmp ran.txt\n");
    analyser.close();
    // A newly written file has no execute permission, and the script is started as a program
    // through its first line.
    QVERIFY(analyser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    openMenu();
    menu.actions().at(12)->trigger();
    menu.close();
    QFile ran(QDir(folder).filePath(QStringLiteral("ran.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(ran.exists(), WaitMs);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(ran.readAll()).trimmed(),
             QStringLiteral("0 ") + QDir(folder).canonicalPath());
    // Still the one prompt from the first attempt: a successful start tells the user nothing.
    QCOMPARE(m_told.size(), 1);
}

void tst_UploadsControls::untickingAutoClearStopsTheClearingAtOnce()
{
    globals().ClearCompletedUploads = true;
    loadWindow();
    auto *autoClear = m_window->findChild<QCheckBox *>(QStringLiteral("chkAutoClearUploads"));
    QVERIFY(autoClear->isChecked());
    refusedRequest();
    // Two refreshes are not enough to clear an ended upload, so it is still there when the box is
    // unticked.
    uploads().UpdateListview();
    uploads().UpdateListview();
    QCOMPARE(uploads().count(), 1);
    // Clicks near the left edge, on the tick mark itself, as the widget may be wider than its
    // contents.
    QTest::mouseClick(autoClear, Qt::LeftButton, {}, QPoint(8, autoClear->height() / 2));
    QVERIFY(!autoClear->isChecked());
    QVERIFY(!globals().ClearCompletedUploads);
    QVERIFY(!uploads().AutoClearComplete());
    // Ten refreshes without clearing mean something because the last loop shows that ten are
    // enough when the box is ticked.
    for (int i = 0; i < 10; ++i)
        uploads().UpdateListview();
    QCOMPARE(uploads().count(), 1);
    // Ticked again, the refresh clears it.
    QTest::mouseClick(autoClear, Qt::LeftButton, {}, QPoint(8, autoClear->height() / 2));
    QVERIFY(globals().ClearCompletedUploads);
    for (int i = 0; i < 10 && uploads().count() > 0; ++i)
        uploads().UpdateListview();
    QCOMPARE(uploads().count(), 0);
}

void tst_UploadsControls::abortButtonsOfBothLooks_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned Abort") << true;
    QTest::newRow("plain Abort Selected") << false;
}

void tst_UploadsControls::abortButtonsOfBothLooks()
{
    QFETCH(bool, skinned);
    const QString shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QFile file(shared + QStringLiteral("/slow.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(400000, 'u'));
    file.close();
    // Replaces the settings from init with ones that share the folder, so they are loaded again
    // and LastScreen is set again after that.
    QVERIFY(writeNodeSettings(
        *m_home, ClientAddress, false, 3,
        {QStringLiteral("SharedDirectories=") + shared, QStringLiteral("SharedExtensions=txt")}));
    cNetworkEngine::loadSettings(m_home->path());
    globals().LastScreen = frm_Main::UploadScreen;
    // The aborted upload has to stay in the list, because its record is read through a pointer
    // after the abort.
    globals().ClearCompletedUploads = false;
    loadWindow(skinned, true);
    // A speed of 0 closes the upload gate: the upload keeps sending.
    QLineEdit &speed = box(QStringLiteral("txt_MaxUploadSpeed"));
    // With the text selected the key replaces it, giving 0 rather than adding a digit to 20.
    speed.selectAll();
    QTest::keyClick(&speed, Qt::Key_0);
    QCOMPARE(uploads().MaximumUploadSpeed(), 0);
    QProcess *running = request(QStringLiteral("/get/1/slow.txt"));
    // The count is tested first, so Item(1) is not asked for while the list is empty.
    QTRY_VERIFY_WITH_TIMEOUT(
        uploads().count() == 1 && uploads().Item(1)->upStatus == cUpload::Sending, WaitMs);
    const cUpload *sending = uploads().Item(1);
    uploads().UpdateListview();
    // Nothing selected: the button aborts nothing.
    QWidget *abort = skinned ? static_cast<QWidget *>(&m_window->skinButton(SkinSheet::Uploads0))
                             : &m_window->cmdArray(2);
    QVERIFY(abort->isVisible());
    QTest::mouseClick(abort, Qt::LeftButton);
    QCOMPARE(sending->upStatus, cUpload::Sending);
    MainListView &list = m_window->vlv();
    const QRect row = list.visualRect(list.model()->index(0, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    // The same click as before, now with a row selected, so the selection alone makes the
    // difference.
    QTest::mouseClick(abort, Qt::LeftButton);
    QCOMPARE(sending->upStatus, cUpload::Incomplete);
    QVERIFY(sending->upInfo.contains(QStringLiteral("You aborted the upload")));
    QSignalSpy done(running, &QProcess::finished);
    // curl may have exited before the spy existed, and its signal would then never be seen; the
    // state is therefore checked first.
    QVERIFY(running->state() == QProcess::NotRunning || done.wait(WaitMs));
}

void tst_UploadsControls::clearButtonsOfBothLooks_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned Clear") << true;
    QTest::newRow("plain Clear Completed") << false;
}

void tst_UploadsControls::clearButtonsOfBothLooks()
{
    QFETCH(bool, skinned);
    // Leaves the button as the only thing that can empty the list.
    globals().ClearCompletedUploads = false;
    loadWindow(skinned);
    refusedRequest();
    QWidget *clear = skinned ? static_cast<QWidget *>(&m_window->skinButton(SkinSheet::Uploads1))
                             : &m_window->cmdArray(3);
    QVERIFY(clear->isVisible());
    // No row is selected and the list is not refreshed first: the button clears ended uploads by
    // itself.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(uploads().count(), 0);
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(tst_UploadsControls)
#include "tst_uploadscontrols.moc"
