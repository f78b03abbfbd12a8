// The options dialog's lists, news box and log buttons through its real widgets: host and
// spam lists over the running engine's stores, the shared folders rescanned by a real corvdb
// and answered to a corvnode peer, the news from nginx, the log tools on the program folder.
#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "frmoptions.h"
#include "globals.h"
#include "hostlists.h"
#include "hostlistspage.h"
#include "newspage.h"
#include "nginxserver.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "uploadlogtools.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The engine under test binds to the first address and the peer node to the second, which keeps
// two nodes on one machine apart.
const QString AddressX = QStringLiteral("127.0.0.71");
const QString AddressPeer = QStringLiteral("127.0.0.72");
// Upper limit in milliseconds, one minute, for work done by other processes: scans, query hits,
// news fetches and the log analyser. The waits end as soon as the result is there.
constexpr int LibraryWaitMs = 60000;

// Creates missing parent folders and replaces an existing file. The result is true only if
// opening, writing the full length and setting the permissions all succeed; the "&&" chain stops
// at the first failure.
bool writeFile(const QString &path, const QByteArray &bytes,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.setPermissions(permissions);
}

// Keeps row order and duplicates, so comparing the result checks both.
QStringList entries(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Makes the row both current and selected, so a Remove button finds it whichever of the two it
// reads. The row must exist, since item() gives null outside the list.
void selectRow(QListWidget *list, int row)
{
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
}

// Clears the box first, because a refused text stays in it and would otherwise be joined to the
// new one. The text arrives as key presses, as from a user.
void typeAndClick(QLineEdit *box, const QString &text, QPushButton *button)
{
    box->clear();
    QTest::keyClicks(box, text);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// One engine and one dialog serve all the tests, so the order of the slots matters; Qt Test runs
// them as declared. rescanWithoutFolders() needs an empty share list and must come before
// folderFromThePickerIsShared(), which in turn expects the extension list the former restored.
// failingLibraryEndsTheRescan() cuts the library connection and does not restore it, so it stays
// last. init() and cleanup() renew only the prompt handlers, the record of prompts and the log
// clock.
class tst_OptionsPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hostListsFollowTheStores();
    void spamAndIgnoredExtensions();
    void rescanWithoutFolders();
    void folderFromThePickerIsShared();
    void newsBox();
    void logButtons();
    void failingLibraryEndsTheRescan();

private:
    const OptionsControls &c() const { return m_dialog->controls(); }
    bool waitForScanEnd();
    // The button itself, whichever page is in front.
    bool rescanEnabled() const { return c().cmd_Rescan->isEnabledTo(c().picOptions[2]); }
    // The page in front, saved under the build folder.
    void screenshot(const QString &name);

    // Holds the node's settings and serves as the program folder.
    QTemporaryDir m_home;
    QTemporaryDir m_shared;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frmOptions> m_dialog;
    // Texts of the prompts raised in the current test, in order. Empty means that nothing was
    // asked or told.
    QStringList m_told;
};

void tst_OptionsPages::initTestCase()
{
    // Two files match both the word "river" and the extension set below; the third matches
    // neither. The sharing test relies on this: three files scanned, two results.
    QVERIFY(writeFile(m_shared.filePath("river song.txt"), "the river runs"));
    QVERIFY(writeFile(m_shared.filePath("river tale.txt"), "the river bends"));
    QVERIFY(writeFile(m_shared.filePath("notes.bin"), "not shared"));
    QVERIFY(
        writeNodeSettings(m_home, AddressX, false, 5, {QStringLiteral("SharedExtensions=.TXT")}));
    // Settings are loaded and the bind address is set before the engine starts listening.
    cNetworkEngine::loadSettings(m_home.path());
    globals().AllowIncoming = true;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(AddressX));
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    m_engine->startOnFreePort();
    m_dialog = std::make_unique<frmOptions>(*m_engine);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // Lets the scan under way at start finish, so the first test begins with the flag clear and
    // the button enabled.
    QVERIFY(waitForScanEnd());
}

void tst_OptionsPages::cleanupTestCase()
{
    m_dialog.reset();
    // Qt Test also calls this when initTestCase() failed, possibly before the engine was made.
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    resetGlobals();
}

void tst_OptionsPages::init()
{
    m_told.clear();
    // Records each question and answers it at once with its default, so no test waits for a user.
    // The lambda is replaced in cleanup().
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_told << question.text;
        reply(Prompt::defaultAnswer(question));
    });
}

void tst_OptionsPages::cleanup()
{
    Prompt::setAsker({});
    // The path asker set by a test refers to that test's local variables, so it must not outlive
    // the test. This runs after a failed test too.
    Prompt::setPathAsker({});
    UploadLogTools::setClock({});
}

bool tst_OptionsPages::waitForScanEnd()
{
    QDeadlineTimer deadline(LibraryWaitMs);
    // qWait() keeps the event loop running, which a plain sleep would not, so signals and socket
    // data are still handled between the 20 ms polls. On timeout the flag is still set and the
    // result is false.
    while (globals().LibraryScanning && !deadline.hasExpired())
        QTest::qWait(20);
    return !globals().LibraryScanning && rescanEnabled();
}

void tst_OptionsPages::screenshot(const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    const QString shot = folder + QStringLiteral("/options-%1.png").arg(name);
    // A failure here leaves only this helper: the test is marked as failed, but the caller carries
    // on.
    QVERIFY(m_dialog->grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}

// Index 0 is the blocked list, 1 the always allowed list and 2 the saved hosts. Each step checks
// the widget and the store behind it.
void tst_OptionsPages::hostListsFollowTheStores()
{
    m_dialog->selectTab(6);
    Globals &g = globals();
    typeAndClick(c().txtIP[0], QStringLiteral("peer.example:6346"), c().cmdAddNewIP[0]);
    typeAndClick(c().txtIP[0], QStringLiteral("1.2.3.4:6346"), c().cmdAddNewIP[0]);
    typeAndClick(c().txtIP[0], QStringLiteral("127.0.0.3"), c().cmdAddNewIP[0]);
    // Three adds give two rows: the host name loses its port, the numeric address with a port is
    // refused, and the bare address is taken as it is.
    QCOMPARE(entries(c().lstIP[0]), (QStringList{"peer.example", "127.0.0.3"}));
    QVERIFY(g.BlockedIPList.contains(QStringLiteral("127.0.0.3")));
    // A refused text stays in its box.
    typeAndClick(c().txtIP[0], QStringLiteral("PEER.example"), c().cmdAddNewIP[0]);
    QCOMPARE(c().txtIP[0]->text(), QStringLiteral("PEER.example"));
    // Names are compared without regard to case, so the capitals make this a duplicate.
    QCOMPARE(c().lstIP[0]->count(), 2);

    typeAndClick(c().txtIP[1], QStringLiteral("friend.example"), c().cmdAddNewIP[1]);
    QVERIFY(g.AlwaysAllowList.contains(QStringLiteral("friend.example")));

    // Written straight to the store, with a duplicate, so the widget does not know of it until the
    // dialog is shown again.
    g.SavedHostsList = {QStringLiteral("a.example:6346"), QStringLiteral("a.example:6346")};
    QSignalSpy savedChanged(&m_dialog->hostLists().lists(), &HostLists::hostsChanged);
    typeAndClick(c().txtIP[2], QStringLiteral("A.EXAMPLE:6346"), c().cmdAddNewIP[2]);
    // The new entry differs from a stored one only in case, so nothing changes and no signal is
    // sent.
    QVERIFY(savedChanged.isEmpty());
    m_dialog->hide();
    m_dialog->show(); // the lists show their stores again
    QCOMPARE(entries(c().lstIP[2]), (QStringList{"a.example:6346", "a.example:6346"}));
    // Removing one of two equal rows removes both from the store, and hostsChanged is sent once,
    // not once per entry.
    selectRow(c().lstIP[2], 1);
    QTest::mouseClick(c().cmdRemoveIP[2], Qt::LeftButton);
    QVERIFY(g.SavedHostsList.isEmpty());
    QCOMPARE(c().lstIP[2]->count(), 0);
    QCOMPARE(savedChanged.count(), 1);

    selectRow(c().lstIP[0], 0);
    QTest::mouseClick(c().cmdRemoveIP[0], Qt::LeftButton);
    QCOMPARE(entries(c().lstIP[0]), QStringList{"127.0.0.3"});
    QVERIFY(!g.BlockedIPList.contains(QStringLiteral("peer.example")));

    // A block command elsewhere shows in the open dialog's list.
    g.BlockedIPList.add(QStringLiteral("9.9.9.9"));
    // The list follows this signal, so the test sends it after changing the store.
    emit m_engine->connections().blockedAddressAdded(QStringLiteral("9.9.9.9"));
    QCOMPARE(entries(c().lstIP[0]), (QStringList{"127.0.0.3", "9.9.9.9"}));
    screenshot(QStringLiteral("host-lists"));

    QTest::mouseClick(c().cmdClearIP[0], Qt::LeftButton);
    QTest::mouseClick(c().cmdClearIP[1], Qt::LeftButton);
    QVERIFY(g.BlockedIPList.isEmpty() && g.AlwaysAllowList.isEmpty());
    // Counts cannot be negative, so a sum of 0 means both lists are empty.
    QCOMPARE(c().lstIP[0]->count() + c().lstIP[1]->count(), 0);
}

void tst_OptionsPages::spamAndIgnoredExtensions()
{
    m_dialog->selectTab(5);
    Globals &g = globals();
    typeAndClick(c().txtNewSpam, QStringLiteral("free music now"), c().cmdAddNewSpam);
    typeAndClick(c().txtNewSpam, QStringLiteral("free music forever"), c().cmdAddNewSpam);
    // The second phrase begins with the same two words as the first and is not listed again; the
    // store finds the entry by "free music".
    QCOMPARE(entries(c().lstSpamSearches), QStringList{"free music now"});
    QVERIFY(g.PermBanList.contains(QStringLiteral("free music")));

    const QString stored = g.IgnoredExtensions;
    typeAndClick(c().txtNewIgnoreExtension, QStringLiteral("exe"), c().cmdAddIgnoreExtension);
    // The list is the stored string split at ";" with the new entry at the end.
    QCOMPARE(entries(c().lstIgnoreExtensions), (stored.split(';') << "exe"));
    // The search filter keeps the stored value until the options are applied.
    QCOMPARE(g.IgnoredExtensions, stored);
    // Joins the rows with ";" again. The string already holds the addition while the global value
    // is unchanged.
    QCOMPARE(m_dialog->hostLists().lists().MakeIgnoredExtensionsString(), stored + ";exe");
    screenshot(QStringLiteral("search-lists"));

    selectRow(c().lstSpamSearches, 0);
    QTest::mouseClick(c().cmdRemoveSpam, Qt::LeftButton);
    // The single phrase shown stood for the whole ban list, so removing it leaves the store empty.
    QVERIFY(g.PermBanList.isEmpty());
    QTest::mouseClick(c().cmdClearIgnoreExtension, Qt::LeftButton);
    QCOMPARE(c().lstIgnoreExtensions->count(), 0);
    QCOMPARE(m_dialog->hostLists().lists().MakeIgnoredExtensionsString(), QString());
}

// A rescan with nothing to share still goes through the library: the label reports the missing
// folders while the scan flag is set and the button disabled, until the scan ends.
void tst_OptionsPages::rescanWithoutFolders()
{
    m_dialog->selectTab(2);
    QVERIFY(c().lstShare->count() == 0);
    // The server gets the stored hit limit, not an unapplied box, and the extensions each
    // followed by ";".
    globals().MaxHitsReturned = 32;
    typeAndClick(c().txt_Ext, QStringLiteral("Ogg"), c().cmdAddExt);
    c().txt_Search_Num_To_Return->setText(QStringLiteral("100"));
    QTest::mouseClick(c().cmd_Rescan, Qt::LeftButton);
    QCOMPARE(c().lbl_Files_Scanned->text(), QStringLiteral("No Directories Specified"));
    QVERIFY(!rescanEnabled());
    QVERIFY(globals().LibraryScanning);
    cFileDBInterface *server = m_engine->library()->Sharing().fileDB();
    // The box says 100, but the limit sent is the stored 32.
    QCOMPARE(server->maxHits(), qint16(32));
    // The server gets ".TXT" and "Ogg" in lower case, each closed by ";". The global setting keeps
    // the user's capitals and has ";" only between entries.
    QCOMPARE(server->fileExtensions(), QStringLiteral(".txt;ogg;"));
    QCOMPARE(globals().SharedExtensions, QStringLiteral(".TXT;Ogg"));
    QVERIFY(waitForScanEnd());

    // Takes "Ogg" out again, since the next test expects ".TXT" alone.
    selectRow(c().lstExt, 1);
    QTest::mouseClick(c().cmdRemoveExt, Qt::LeftButton);
    QCOMPARE(entries(c().lstExt), QStringList{".TXT"});
}

void tst_OptionsPages::folderFromThePickerIsShared()
{
    m_dialog->selectTab(2);
    // The extension is listed as the user typed it, with its dot and capitals.
    QCOMPARE(entries(c().lstExt), QStringList{".TXT"});
    QStringList startedIn;
    // Answers each query with the shared folder and notes where the picker would have opened.
    Prompt::setPathAsker([&](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
        startedIn << question.folder;
        reply(m_shared.path());
    });
    QTest::mouseClick(c().cmd_Add_Share_Folder, Qt::LeftButton);
    QTest::mouseClick(c().cmd_Add_Share_Folder, Qt::LeftButton); // the same folder again
    // The first picker opens in the program folder, the second in the folder just chosen. Choosing
    // it twice still gives one row.
    QCOMPARE(startedIn, (QStringList{m_home.path(), m_shared.path()}));
    QCOMPARE(entries(c().lstShare), QStringList{m_shared.path()});

    // Created before the click so that no signal can be missed.
    QSignalSpy scanned(m_engine->library(), &cLibrary::libraryUpdated);
    QTest::mouseClick(c().cmd_Rescan, Qt::LeftButton);
    QVERIFY(!rescanEnabled());
    QVERIFY(scanned.wait(LibraryWaitMs));
    // All three files in the folder are counted, including the one whose extension is not shared.
    QCOMPARE(c().lbl_Files_Scanned->text(), QStringLiteral("Files scanned: 3"));
    QVERIFY(rescanEnabled());
    QCOMPARE(globals().SharedDirectories, m_shared.path());
    screenshot(QStringLiteral("shared-files"));

    QTemporaryDir homePeer;
    QVERIFY(writeNodeSettings(homePeer, AddressPeer, false, 5));
    NodeProcess peer(QStringLiteral(CORVNODE_BIN));
    // The engine took a free port at start, so the peer has to be told the actual number.
    const QString portX = QString::number(m_engine->pool().listenPort());
    QVERIFY(!startNode(peer, homePeer, AddressPeer,
                       {QStringLiteral("--connect"), AddressX + QLatin1Char(':') + portX})
                 .isEmpty());
    // The query must wait for the connection, or there would be no neighbour to send it to.
    QVERIFY(!waitLine(peer, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    peer.sendLine(QStringLiteral("query river"));
    // Both "river" text files must be found. The address is escaped because its dots would
    // otherwise match any character in the pattern.
    QVERIFY(!waitLine(peer,
                      QStringLiteral("hit slot 0 servent [0-9A-F]{32} results 2 from ") +
                          QRegularExpression::escape(AddressX) + ':' + portX + " bytes [0-9A-F]+",
                      LibraryWaitMs)
                 .isEmpty());
}

void tst_OptionsPages::newsBox()
{
    m_dialog->selectTab(0);
    QVERIFY(c().txtNews->isReadOnly());
    // Without a host the message appears during the click, with no fetch to wait for.
    globals().UpdateHost.clear();
    QTest::mouseClick(c().cmdNews, Qt::LeftButton);
    QCOMPARE(c().txtNews->toPlainText(), QStringLiteral("No update host is set."));

    QTemporaryDir root;
    // The first line carries the running version, so no upgrade is offered. The mixed line ends
    // show that both kinds come out as single breaks.
    QVERIFY(
        writeFile(root.filePath("update.txt"), "CorvalenVersion=" + globals().Version.toLatin1() +
                                                   "\r\nline one\r\nline two\nline three\n"));
    NginxServer nginx;
    QVERIFY2(nginx.start(root.path()), qPrintable(nginx.errorString()));
    globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(nginx.port());
    QSignalSpy finished(&m_dialog->news().news(), &NewsCheck::finished);
    QTest::mouseClick(c().cmdNews, Qt::LeftButton);
    // Read before the event loop runs again, so the reply cannot yet have replaced this text.
    QCOMPARE(c().txtNews->toPlainText(), QStringLiteral("Fetching News"));
    QVERIFY(finished.wait(LibraryWaitMs));
    QCOMPARE(c().txtNews->toPlainText(), QStringLiteral("line one\nline two\nline three\n"));
    // Three lines, each with a line end, leave an empty fourth block after the last one.
    QCOMPARE(c().txtNews->document()->blockCount(), 4);
    QVERIFY(m_told.isEmpty());
    screenshot(QStringLiteral("news"));

    // A newer version: the upgrade text and the download page of our own web site setting.
    QVERIFY(writeFile(root.filePath("update.txt"), "CorvalenVersion=9.0.0\nnews\n"));
    globals().WebSite = QStringLiteral("http://site.example");
    QList<QUrl> opened;
    // Catches the address instead of starting a browser, and returns true to report it as opened.
    UrlOpener::setHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QTest::mouseClick(c().cmdNews, Qt::LeftButton);
    QVERIFY(finished.wait(LibraryWaitMs));
    UrlOpener::setHandler({});
    QCOMPARE(c().txtNews->toPlainText(),
             QStringLiteral(
                 "NEW VERSION AVAILABLE: 9.0.0\nPLEASE UPGRADE at http://site.example\n\nnews\n"));
    // One prompt was raised, and its default answer led to the download page: the web site setting
    // with "/download.phtml" added.
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://site.example/download.phtml"))});
    globals().UpdateHost.clear();
}

void tst_OptionsPages::logButtons()
{
    m_dialog->selectTab(2);
    const QString home = globals().ProgramFolder;
    QVERIFY(writeFile(home + "/logs/uploads.txt", "a line\r\n"));
    // A fixed clock makes the new file name predictable: 3 January 2002, 09:05:07 gives
    // 1_3_2002_9_5_7, month first and without leading zeros.
    UploadLogTools::setClock([] { return QDateTime(QDate(2002, 1, 3), QTime(9, 5, 7)); });
    QTest::mouseClick(c().cmdLog[0], Qt::LeftButton);
    QVERIFY(QFile::exists(home + "/logs/uploads1_3_2002_9_5_7.txt"));
    QVERIFY(!QFile::exists(home + "/logs/uploads.txt"));

    const QString analyser = home + "/CorvalenStats.bat";
    const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The script records its arguments and working folder under a temporary name and renames the
    // file last, so the polling below cannot see it half written.
    QVERIFY(writeFile(
        analyser, "#!/bin/sh\nprintf '%s\\n' \"$*\" > ran.tmp\npwd >> ran.tmp\nmv ran.tmp ran\n",
        mine));
    QTest::mouseClick(c().cmdLog[1], Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + "/ran"), LibraryWaitMs);
    QFile record(home + "/ran");
    QVERIFY(record.open(QIODevice::ReadOnly));
    // The analyser is run with the single argument "0" and with the program folder as its working
    // folder.
    QCOMPARE(record.readAll(), "0\n" + home.toUtf8() + '\n');
    QVERIFY(m_told.isEmpty());

    // Removes the earlier record, so that its absence at the end shows the script did not run
    // again.
    QVERIFY(QFile::remove(home + "/ran"));
    // The same script, now also writable by its group, must be refused with a message.
    QVERIFY(QFile::setPermissions(analyser, mine | QFile::WriteGroup));
    QTest::mouseClick(c().cmdLog[1], Qt::LeftButton);
    QCOMPARE(m_told, QStringList{"CorvalenStats.bat can be changed by other users, so it was "
                                 "not started."});
    QVERIFY(!QFile::exists(home + "/ran"));
}

void tst_OptionsPages::failingLibraryEndsTheRescan()
{
    m_dialog->selectTab(2);
    // With the connection gone the rescan cannot proceed. The checks follow the click without a
    // wait, so the button and the flag must be restored before the click handler returns.
    m_engine->library()->Sharing().disconnectFromServer();
    QTest::mouseClick(c().cmd_Rescan, Qt::LeftButton);
    QVERIFY(rescanEnabled());
    QVERIFY(!globals().LibraryScanning);
}

QTEST_MAIN(tst_OptionsPages)
#include "tst_optionspages.moc"
