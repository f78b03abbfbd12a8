/*
 * Runs the library view against a real library server process and checks what the user would see.
 * Before each test a temporary shared folder is made, and recorders replace the question dialog
 * and the desktop opener; startClient then writes the settings, starts engine and server, waits
 * for the first scan and shows the list. From there a test calls a command of cLibrary and
 * compares its rows and texts with the files on disk and with the recorded questions and
 * addresses. SortVal turns a display row into an index into LibraryRows. The two table-driven
 * tests call static functions of cLibrary and start no client.
 */
#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "frmsockets.h"
#include "globals.h"
#include "listmodel.h"
#include "listrows.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "urlopener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QString ClientAddress = QStringLiteral("127.0.0.2");
constexpr int LibraryWaitMs = 20000;

bool writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

} // namespace

// The library view over a real library server in the stand-in window: the totals the window
// shows, the rescan's lists and its ends (done, no folder, server gone), a finished download's
// row, Delete and Open on the selected rows.
class tst_LibraryView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void totalsTexts_data();
    void totalsTexts();
    void converters_data();
    void converters();
    void scanDoneShowsTheTotals();
    void noFolderStillScans();
    void deadServerIsStartedAgain();
    void newDownloadComesLast();
    void deleteAsksFirst();
    void deleteTakesALinkNotItsTarget();
    void openHandsSharedFilesToTheDesktop();

private:
    void startClient();
    cLibrary &library() const { return *m_engine->library(); }
    ListModel &shown() const { return *m_window->mainList().shownList(); }
    // The display row of the file; -1 when not shown.
    int rowOf(const QString &name) const;
    void selectOnly(int row);
    QString sharedPath(const QString &name) const { return m_shared + QLatin1Char('/') + name; }
    // The size of the page of shared files as the server last wrote it.
    QString pageSize() const
    {
        return QString::number(
            QFileInfo(m_home->filePath(QStringLiteral("MyWebpage.html"))).size());
    }

    // Declared first and so destroyed last, as the engine and the server use files in this folder.
    // Between tests init replaces it, which removes the old folder with its contents.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_shared;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStub> m_window;
    QList<Prompt::Question> m_questions;
    // Answers for the questions to come, used up from the front; a question that finds none left
    // is answered with No.
    QList<Prompt::Answer> m_answers;
    QList<QUrl> m_opened;
};

void tst_LibraryView::init()
{
    resetGlobals();
    m_home = std::make_unique<QTemporaryDir>();
    m_shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(m_shared));
    QVERIFY(writeFile(sharedPath(QStringLiteral("a.txt")), 3000));
    QVERIFY(writeFile(sharedPath(QStringLiteral("b.txt")), 20));
    m_questions.clear();
    m_answers.clear();
    m_opened.clear();
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_questions.append(question);
        reply(m_answers.isEmpty() ? Prompt::Answer::No : m_answers.takeFirst());
    });
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void tst_LibraryView::cleanup()
{
    // The window shows the library that belongs to the engine, so it goes first. The engine is
    // null after a test that started no client, hence the check.
    m_window.reset();
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    resetGlobals();
}

void tst_LibraryView::startClient()
{
    // The empty piece in the extensions is followed through the lists by scanDoneShowsTheTotals;
    // sh is among them so that a script can be shared and opened.
    QVERIFY(writeNodeSettings(*m_home, ClientAddress, false, 5,
                              {QStringLiteral("SharedDirectories=") + m_shared,
                               QStringLiteral("SharedExtensions=txt;;sh"),
                               QStringLiteral("ShareAllFileTypes=False"),
                               QStringLiteral("MonitorFilesForChanges=True")}));
    cNetworkEngine::loadSettings(m_home->path());
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ClientAddress));
    m_window = std::make_unique<MainWindowStub>();
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    // The first scan has begun but not ended: the flag is up and a rescan is not offered. This
    // also means that the spy made below is in time for the end of the scan.
    QVERIFY(globals().LibraryScanning);
    QVERIFY(!library().RescanEnabled);
    QSignalSpy updated(&library(), &cLibrary::libraryUpdated);
    QVERIFY(updated.wait(LibraryWaitMs));
    m_window->setLibrary(library());
    m_window->showList(library());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Goes from display row to record through SortVal, so the result holds for the current sort order
// and is not an index into LibraryRows. Sorting can make it stale.
int tst_LibraryView::rowOf(const QString &name) const
{
    for (int r = 0; r < shown().GetItemCount(); ++r) {
        if (library().LibraryRows.value(library().SortVal(r)).name == name)
            return r;
    }
    return -1;
}

// Row -1 stands for the whole list in SetRowState, which is how the first call clears it. A -1
// from rowOf would therefore not mean "no row" here, so the caller must pass a row that exists.
void tst_LibraryView::selectOnly(int row)
{
    shown().SetRowState(-1, 0);
    shown().SetRowState(row, ListControl::StateSelected | ListControl::StateFocused);
}

void tst_LibraryView::totalsTexts_data()
{
    QTest::addColumn<qint32>("files");
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("filesText");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("nothing") << 0 << 0.0 << "-"
                             << "- KB";
    // The unit changes at powers of 1000 but the figure is divided by powers of 1024. One million
    // bytes is not yet above the limit, so it stays in KB: 1000000 / 1024 = 976.56, shown as 977.
    QTest::newRow("exactly a million bytes") << 3 << 1000000.0 << "3"
                                             << "977 KB";
    // Above the limit the figure turns to MB: 1000001 / 1048576 = 0.95, rounded to 1.
    QTest::newRow("one byte more") << 1234 << 1000001.0 << "1,234"
                                   << "1 MB";
    // Still MB, as the figure is not above a billion: 1000000000 / 1048576 = 953.67, shown as 954.
    QTest::newRow("a billion bytes") << 1234567 << 1000000000.0 << "1,234,567"
                                     << "954 MB";
    // GB is given with three decimals: 2000000000 / 1073741824 = 1.8626.
    QTest::newRow("above a billion") << 5 << 2000000000.0 << "5"
                                     << "1.863 GB";
}

void tst_LibraryView::totalsTexts()
{
    QFETCH(qint32, files);
    QFETCH(double, bytes);
    QFETCH(QString, filesText);
    QFETCH(QString, sizeText);
    QCOMPARE(cLibrary::filesSharedText(files),
             QStringLiteral("Number of files shared: ") + filesText);
    QCOMPARE(cLibrary::sizeSharedText(bytes), QStringLiteral("Size of files shared: ") + sizeText);
}

void tst_LibraryView::converters_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("rebuilt");
    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("empty piece kept, dropped on the way back")
        << "/a;;/b" << QStringList({"/a", "", "/b"}) << "/a;/b";
    // joinSetting writes the first entry whatever it holds and skips a later one that is empty or
    // blank. So the leading semicolon survives here, while the empty entry in second place is lost
    // in the row above.
    QTest::newRow("blank first entry kept") << ";/b" << QStringList({"", "/b"}) << ";/b";
    QTest::newRow("blank further entry dropped")
        << "/a; ;/b" << QStringList({"/a", " ", "/b"}) << "/a;/b";
    // Blanks decide whether a later entry is dropped, but an entry that is kept is not trimmed,
    // nor is its case changed.
    QTest::newRow("case and blanks as typed")
        << "MP3; txt " << QStringList({"MP3", " txt "}) << "MP3; txt ";
}

void tst_LibraryView::converters()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, entries);
    QFETCH(QString, rebuilt);
    QCOMPARE(cLibrary::splitSetting(setting), entries);
    QCOMPARE(cLibrary::joinSetting(entries), rebuilt);
}

void tst_LibraryView::scanDoneShowsTheTotals()
{
    startClient();
    cLibrary &lib = library();
    // The two text files and the page of shared files.
    QCOMPARE(lib.FilesSharedText, QStringLiteral("Number of files shared: 3"));
    QCOMPARE(lib.FilesScannedText, QStringLiteral("Files scanned: 3"));
    // The page of shared files counts towards the size and its length is not fixed, so the figure
    // is left open and the wording and the unit are checked.
    QVERIFY(lib.SizeSharedText.startsWith(QStringLiteral("Size of files shared: ")));
    QVERIFY(lib.SizeSharedText.endsWith(QStringLiteral(" KB")));
    QVERIFY(lib.RescanEnabled);
    QVERIFY(!globals().LibraryScanning);
    QCOMPARE(shown().GetItemCount(), 3);
    // The page of shared files is row 0, with the size of the page as written.
    QCOMPARE(lib.LibraryRows.first().name, QStringLiteral("MyWebpage.html"));
    QCOMPARE(lib.LibraryRows.first().size, pageSize());
    // The lists as handed over: every extension followed by ";", the empty one left out; the
    // settings texts rebuilt from the lists.
    QCOMPARE(lib.lstExt, QStringList({"txt", "", "sh"}));
    QCOMPARE(lib.Sharing().fileDB()->fileExtensions(), QStringLiteral("txt;sh;"));
    QCOMPARE(globals().SharedExtensions, QStringLiteral("txt;sh"));
    QVERIFY(lib.Sharing().fileDB()->watchMyDirectories());
    QVERIFY(lib.ExtensionBoxEnabled);
}

void tst_LibraryView::noFolderStillScans()
{
    startClient();
    cLibrary &lib = library();
    lib.lstShare.clear();
    QSignalSpy updated(&lib, &cLibrary::libraryUpdated);
    lib.RescanFiles();
    // The notice does not stop the scan: it goes ahead with an empty folder list, and so the files
    // shared before leave the list.
    QCOMPARE(lib.FilesScannedText, QStringLiteral("No Directories Specified"));
    QVERIFY(!lib.RescanEnabled);
    QVERIFY(globals().LibraryScanning);
    QVERIFY(updated.wait(LibraryWaitMs));
    QVERIFY(lib.RescanEnabled);
    QVERIFY(!globals().LibraryScanning);
    QCOMPARE(globals().SharedDirectories, QString());
    // Only the page of shared files is left.
    QCOMPARE(lib.FilesSharedText, QStringLiteral("Number of files shared: 1"));
}

void tst_LibraryView::deadServerIsStartedAgain()
{
    // Enough files that the scan is still running when the server is killed.
    for (int i = 0; i < 400; ++i)
        QVERIFY(writeFile(sharedPath(QStringLiteral("many%1.txt").arg(i)), 10));
    startClient();
    m_engine->startOnFreePort();
    const quint16 port = m_engine->pool().listenPort();
    QVERIFY(port > 0);
    cLibrary &lib = library();
    QSignalSpy died(&lib.Sharing(), &cFileDBProxy::serverDied);
    QSignalSpy updated(&lib, &cLibrary::libraryUpdated);
    lib.RescanFiles();
    QVERIFY(globals().LibraryScanning);
    // SIGKILL cannot be caught, so the server ends without a word to the client.
    QCOMPARE(::kill(pid_t(lib.Sharing().processId()), SIGKILL), 0);
    QVERIFY(died.wait(LibraryWaitMs));

    // A new server is started at once and scans the folders again.
    QVERIFY(updated.wait(LibraryWaitMs));
    QVERIFY(lib.libraryAvailable());
    QVERIFY(!globals().LibraryScanning);
    QVERIFY(lib.RescanEnabled);
    // The 400 files made here, a.txt, b.txt and the page of shared files.
    QCOMPARE(lib.FilesSharedText, QStringLiteral("Number of files shared: 403"));

    // Uploads are no longer refused as busy: the new server's table serves the file.
    QProcess curl;
    // curl runs as a process of its own and the test waits with QTRY, which keeps the event loop
    // turning. The engine that must answer was made in this thread, so a blocking wait for the
    // process could hold up the very upload it waits for.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                QStringLiteral("http://%1:%2/get/1/a.txt").arg(ClientAddress).arg(port)});
    QTRY_VERIFY_WITH_TIMEOUT(curl.state() == QProcess::NotRunning, LibraryWaitMs);
    QCOMPARE(curl.readAllStandardOutput(), QByteArray("200"));

    // A second death soon after waits a second before the next start: meanwhile no library
    // is announced, and a rescan without a server ends at once.
    QCOMPARE(::kill(pid_t(lib.Sharing().processId()), SIGKILL), 0);
    QVERIFY(died.wait(LibraryWaitMs));
    QVERIFY(!lib.libraryAvailable());
    QVERIFY(!m_engine->statusFigures().libraryAvailable);
    QCOMPARE(globals().SharedFilesBytes, QByteArray(4, '\0'));
    QCOMPARE(globals().SharedKBBytes, QByteArray(4, '\0'));
    // Without a server no end of scan would come, so the scanning state must not be left on.
    lib.RescanFiles();
    QVERIFY(!globals().LibraryScanning);
    QVERIFY(lib.RescanEnabled);
    QVERIFY(updated.wait(LibraryWaitMs));
    QVERIFY(lib.libraryAvailable());
}

void tst_LibraryView::newDownloadComesLast()
{
    startClient();
    cLibrary &lib = library();
    // Sorted by name, descending: b.txt, a.txt, the page.
    lib.DoSorting(0, 1, 1);
    // The page comes last because capitals sort below small letters: M lies before a and b. In a
    // sort without regard to case it would be first.
    QCOMPARE(lib.LibraryRows.at(lib.SortVal(0)).name, QStringLiteral("b.txt"));
    QVERIFY(writeFile(sharedPath(QStringLiteral("c.txt")), 5));
    QVERIFY(lib.AddNewDownloadToShared(QStringLiteral("c.txt"), m_shared));
    lib.NewDownload();
    QCOMPARE(shown().GetItemCount(), 4);
    // Sorted by name descending, c.txt would be first. It stands at row 3, the last of four,
    // because a new download does not set off a sort.
    QCOMPARE(rowOf(QStringLiteral("c.txt")), 3);
    const cFileRow &added = lib.LibraryRows.at(3);
    QCOMPARE(added.size, QStringLiteral("5"));
    QCOMPARE(added.hitRecord, QByteArray("0"));
    QCOMPARE(added.available, QStringLiteral("t"));
    QCOMPARE(added.extension, QStringLiteral("txt"));
    QCOMPARE(lib.LibraryRowIcons.size(), 4);
    QCOMPARE(lib.FilesSharedText, QStringLiteral("Number of files shared: 4"));
    QCOMPARE(shown().rows().GetRowDisplay(3).colour, RowColours::Green);
    // The page of shared files now lists c.txt too: its row shows the page's new size.
    QCOMPARE(lib.LibraryRows.first().size, pageSize());
}

void tst_LibraryView::deleteAsksFirst()
{
    startClient();
    cLibrary &lib = library();
    const int row = rowOf(QStringLiteral("b.txt"));
    QVERIFY(row > 0);
    selectOnly(row);
    QSignalSpy changed(&lib, &cLibrary::displayChanged);
    m_answers = {Prompt::Answer::No};
    lib.DeleteSelected();
    QCOMPARE(m_questions.size(), 1);
    const Prompt::Question &question = m_questions.first();
    QCOMPARE(question.title, QStringLiteral("Confirm File Delete"));
    QCOMPARE(question.text,
             QStringLiteral("You have chosen to delete the selected files.  This will delete the "
                            "files permanently, if you only wish to stop sharing them, move them "
                            "from your shared directory.\r\nAre you sure you wish to delete the "
                            "selected files?"));
    QCOMPARE(question.buttons, Prompt::Buttons::YesNo);
    QVERIFY(QFile::exists(sharedPath(QStringLiteral("b.txt"))));
    QCOMPARE(lib.LibraryRows.at(lib.SortVal(row)).available, QStringLiteral("t"));
    QVERIFY(changed.isEmpty()); // no totals update on No

    m_answers = {Prompt::Answer::Yes};
    lib.DeleteSelected();
    QVERIFY(!QFile::exists(sharedPath(QStringLiteral("b.txt"))));
    // A deleted file keeps its row, marked f and drawn red, so the display row found above is
    // still valid. The total does go down, from 3 to 2.
    QCOMPARE(lib.LibraryRows.value(lib.SortVal(row)).available, QStringLiteral("f"));
    QCOMPARE(shown().rows().GetRowDisplay(row).colour, RowColours::Red);
    QCOMPARE(lib.FilesSharedText, QStringLiteral("Number of files shared: 2"));
    // The folder watch is back on, and the server's page no longer lists the file.
    QVERIFY(lib.WatchMyDirectories());
    const cFileRow page = lib.LibraryRows.first();
    // Reads the file afresh at each call, since the server rewrites it in its own time. An
    // unreadable file gives an empty text, which would pass the first check below; the check for
    // a.txt then rules that out.
    const auto pageText = [&] {
        QFile pageFile(page.directory + page.name);
        return pageFile.open(QIODevice::ReadOnly) ? pageFile.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!pageText().contains("b.txt"), LibraryWaitMs);
    QVERIFY(pageText().contains("a.txt"));
    // Its row shows the page as it is now, not as it was before the delete.
    QCOMPARE(lib.LibraryRows.first().size, QString::number(pageText().size()));

    // Nothing selected: only the totals.
    shown().SetRowState(-1, 0);
    m_questions.clear();
    lib.DeleteSelected();
    QVERIFY(m_questions.isEmpty());
}

void tst_LibraryView::deleteTakesALinkNotItsTarget()
{
    startClient();
    cLibrary &lib = library();
    // No rescan of the changed folder in between.
    lib.setWatchMyDirectories(false);
    const int linkRow = rowOf(QStringLiteral("b.txt"));
    QVERIFY(linkRow > 0);
    // b.txt is re-pointed to a file outside the shared folder after the scan.
    const QString outside = m_home->filePath(QStringLiteral("outside.txt"));
    QVERIFY(writeFile(outside, 7));
    QVERIFY(QFile::remove(sharedPath(QStringLiteral("b.txt"))));
    QVERIFY(QFile::link(outside, sharedPath(QStringLiteral("b.txt"))));
    // And the page of shared files lies outside every shared folder.
    const cFileRow page = lib.LibraryRows.first();
    shown().SetRowState(-1, 0);
    // Two rows are needed, the link and the page, so selectOnly does not serve here. The same
    // command has to delete the one and leave the other.
    shown().SetRowState(linkRow, ListControl::StateSelected);
    shown().SetRowState(rowOf(page.name), ListControl::StateSelected);
    m_answers = {Prompt::Answer::Yes};
    lib.DeleteSelected();
    // Asked with isSymLink because exists() follows a link: it would also say no if the link were
    // still there and its target gone.
    QVERIFY(!QFileInfo(sharedPath(QStringLiteral("b.txt"))).isSymLink());
    QVERIFY(QFile::exists(outside));
    QVERIFY(QFile::exists(page.directory + page.name));
    QCOMPARE(lib.LibraryRows.first().available, QStringLiteral("t"));
    QCOMPARE(lib.LibraryRows.at(lib.SortVal(linkRow)).available, QStringLiteral("f"));
}

void tst_LibraryView::openHandsSharedFilesToTheDesktop()
{
    QVERIFY(writeFile(sharedPath(QStringLiteral("run.sh")), 10));
    startClient();
    cLibrary &lib = library();
    selectOnly(rowOf(QStringLiteral("a.txt")));
    lib.OpenSelected();
    QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(sharedPath(QStringLiteral("a.txt")))}));
    QVERIFY(m_questions.isEmpty());

    // A script only after a yes.
    m_opened.clear();
    selectOnly(rowOf(QStringLiteral("run.sh")));
    // No answer is queued, so the asker says No and nothing is opened.
    lib.OpenSelected();
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_opened.isEmpty());
    m_answers = {Prompt::Answer::Yes};
    lib.OpenSelected();
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(sharedPath(QStringLiteral("run.sh")))}));

    // A plain file with an exec bit asks too.
    m_opened.clear();
    // The name still ends in txt; the exec bit alone brings up the question. Again no answer is
    // queued, so it counts as No, and the questions asked so far add up to 3.
    QVERIFY(QFile::setPermissions(sharedPath(QStringLiteral("a.txt")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    selectOnly(rowOf(QStringLiteral("a.txt")));
    lib.OpenSelected();
    QCOMPARE(m_questions.size(), 3);
    QVERIFY(m_opened.isEmpty());
}

QTEST_MAIN(tst_LibraryView)
#include "tst_libraryview.moc"
