// corvdb as a second process, reached only through its socket and the client proxy.
#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "corvdbtypes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace {

// corvdb started by hand, for what the proxy does not do: no client, or two.
void startCorvdb(QProcess &corvdb, const QString &address, const QString &home,
                 const QString &timeScale = QStringLiteral("1"),
                 QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    // setProcessEnvironment() replaces the whole environment, so the copy of the system's keeps
    // everything else corvdb would inherit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORV_TIME_SCALE"), timeScale);
    corvdb.setProcessEnvironment(environment);
    corvdb.setProcessChannelMode(channels);
    corvdb.start(QStringLiteral(CORVDB_BIN),
                 {QStringLiteral("--listen"), address, QStringLiteral("--home"), home});
}

// Blocks until corvdb has written a whole line to standard output. The 30 s apply to each wait for
// more data, not to the sum. False when the wait runs out, when the process ends without a line,
// or when its first line is not the ready line.
bool waitForReady(QProcess &corvdb)
{
    while (!corvdb.canReadLine()) {
        if (!corvdb.waitForReadyRead(30000))
            return false;
    }
    return corvdb.readLine().trimmed() == CorvDB::ReadyLine;
}

} // namespace

// Most tests share one corvdb, started in initTestCase() and reached through m_proxy; tests about
// a server's end start their own, since they kill it or let it go. Only the directory list is
// reset between tests, so other properties keep what an earlier test set. No test here starts a
// scan, and recordsBeforeFirstScan() depends on that.
class tst_FileDBWire : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test and each data row. A shared server that was lost earlier shows up
    // here, and the emptied list lets each directory test count its entries from none.
    void init();
    void cleanupTestCase();

    void maxHits_data();
    void maxHits();
    void textAndFlagProperties();
    void addDirectory();
    void addDirectoryKeepsCaseAndWholeComponents();
    void addDirectoryResolvesLinks();
    void removeAndCheckDirectory();
    void getDirectories();
    void recordsBeforeFirstScan();
    void mp3DescriptionWithoutPlayTime();
    void mp3DescriptionOfNoFile_data();
    void mp3DescriptionOfNoFile();
    void failingCallRaisesError();
    void watchSuspendWithoutWatcherFails();
    void serverEndsWhenClientLeaves();
    void serverDeathIsReported();
    void serverEndsWhenNoClientComes_data();
    void serverEndsWhenNoClientComes();
    void serverWhoseClientIsGoneTakesItsFolderAway();
    void serverLastsUntilItsLastClientLeaves();

private:
    QString folder(const QString &relative) const { return m_tree.filePath(relative); }
    // The form in which corvdb lists a folder: links resolved and one closing "/". The temporary
    // folder may itself be reached through a link, so expected values cannot be built from
    // folder() alone. The folder must exist, as canonicalPath() is empty otherwise.
    QString canonicalFolder(const QString &relative) const
    {
        return QDir(folder(relative)).canonicalPath() + '/';
    }

    // Members are destroyed in reverse order, so the proxy goes before the two folders its server
    // works with.
    QTemporaryDir m_home;
    QTemporaryDir m_tree;
    cFileDBProxy m_proxy;
    // Taken from m_proxy and not deleted here.
    cFileDBInterface *m_db = nullptr;
};

void tst_FileDBWire::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_tree.isValid());
    // The names are picked for their likeness: "Music" and "music" differ only in case, and
    // "Musical" has "Music" as its beginning. This needs a file system that tells case apart.
    for (const char *dir : {"Music/Rock", "music", "Musical", "other"})
        QVERIFY(QDir(m_tree.path()).mkpath(QLatin1String(dir)));
    QVERIFY(QFile::link(folder("Music"), folder("link-to-music")));
    QVERIFY2(m_proxy.start(QStringLiteral(CORVDB_BIN), m_home.path()),
             qPrintable(m_proxy.errorString()));
    m_db = m_proxy.fileDB();
    QVERIFY(m_db);
}

void tst_FileDBWire::init()
{
    QVERIFY(m_proxy.isConnected());
    QDBusPendingReply<> cleared = m_db->ClearDirectories();
    cleared.waitForFinished();
    QVERIFY(cleared.isValid());
}

void tst_FileDBWire::cleanupTestCase()
{
    m_proxy.disconnectFromServer();
}

// The cap works upwards only: 300 is read back as 255, while 0 and -1 come back as they were set.
void tst_FileDBWire::maxHits_data()
{
    QTest::addColumn<short>("set");
    QTest::addColumn<short>("readBack");
    QTest::newRow("above the cap") << short(300) << short(255);
    QTest::newRow("largest") << short(32767) << short(255);
    QTest::newRow("the cap") << short(255) << short(255);
    QTest::newRow("one") << short(1) << short(1);
    QTest::newRow("zero") << short(0) << short(0);
    QTest::newRow("negative") << short(-1) << short(-1);
}

void tst_FileDBWire::maxHits()
{
    QFETCH(short, set);
    QFETCH(short, readBack);
    m_db->setMaxHits(set);
    QCOMPARE(m_db->maxHits(), readBack);
}

void tst_FileDBWire::textAndFlagProperties()
{
    // The list is kept in lower case, with its order and separators unchanged.
    m_db->setFileExtensions(QStringLiteral("MP3;Mpeg;TxT"));
    QCOMPARE(m_db->fileExtensions(), QStringLiteral("mp3;mpeg;txt"));

    // Quotes, an angle bracket and a letter outside ASCII must cross the wire and come back
    // unaltered; unlike the extensions, this text also keeps its case.
    const QString version = QStringLiteral("0.1.0 \"beta\" <é>");
    m_db->setVersionNumber(version);
    QCOMPARE(m_db->versionNumber(), version);
    const QString header = QStringLiteral("<b>Welcome</b> to MY files");
    m_db->setWebpageHeader(header);
    QCOMPARE(m_db->webpageHeader(), header);

    // Ending with false leaves both flags off for the tests that follow.
    for (const bool value : {true, false}) {
        m_db->setScanAll(value);
        QCOMPARE(m_db->scanAll(), value);
        m_db->setWatchMyDirectories(value);
        QCOMPARE(m_db->watchMyDirectories(), value);
    }
    QCOMPARE(m_db->totalFileSize(), 0.0);
    QCOMPARE(m_db->availableFileCount(), 0.0);
}

void tst_FileDBWire::addDirectory()
{
    // The answer is 0 when the folder was taken into the list and 1 when it was not. value()
    // blocks until the reply is there, so the next line sees the finished change.
    QCOMPARE(m_db->AddDirectory(folder("Music/")).value(), short(0));
    QCOMPARE(m_db->GetDirectories().value(), QStringList{canonicalFolder("Music")});

    // Beneath a listed one: not added, list unchanged.
    QCOMPARE(m_db->AddDirectory(folder("Music/Rock")).value(), short(1));
    QCOMPARE(m_db->GetDirectories().value(), QStringList{canonicalFolder("Music")});

    // The same directory without its closing "/": replaces the entry, still one.
    QCOMPARE(m_db->AddDirectory(folder("Music")).value(), short(0));
    QCOMPARE(m_db->GetDirectories().value(), QStringList{canonicalFolder("Music")});

    // A directory above: takes the place of everything beneath it.
    QCOMPARE(m_db->AddDirectory(folder("other")).value(), short(0));
    // The list holds Music and other at this point; their common parent replaces both and stays as
    // the single entry.
    QCOMPARE(m_db->AddDirectory(m_tree.path()).value(), short(0));
    QCOMPARE(m_db->GetDirectories().value(),
             QStringList{QDir(m_tree.path()).canonicalPath() + '/'});

    // Neither a relative nor an empty path can be listed; both get the same 1 as a folder beneath
    // a listed one.
    QCOMPARE(m_db->AddDirectory(QStringLiteral("relative/path")).value(), short(1));
    QCOMPARE(m_db->AddDirectory(QString()).value(), short(1));
}

void tst_FileDBWire::addDirectoryKeepsCaseAndWholeComponents()
{
    QCOMPARE(m_db->AddDirectory(folder("Music")).value(), short(0));
    // "music" is another folder on a POSIX file system.
    QCOMPARE(m_db->AddDirectory(folder("music")).value(), short(0));
    // "Musical" begins with the text "Music" but is not beneath it.
    QCOMPARE(m_db->AddDirectory(folder("Musical")).value(), short(0));
    // Entries stand in the order they were added; sorted by bytes, "Musical" would come before
    // "music".
    QCOMPARE(m_db->GetDirectories().value(),
             (QStringList{canonicalFolder("Music"), canonicalFolder("music"),
                          canonicalFolder("Musical")}));
    // A name in another folder that merely contains a listed text is beneath nothing.
    QCOMPARE(m_db->AddDirectory(folder("Musical/Music")).value(), short(1));
    // This folder was never created, so being listed does not require that it exists. It makes the
    // fourth entry, after Music, music and Musical.
    QCOMPARE(m_db->AddDirectory(folder("other/Music")).value(), short(0));
    QCOMPARE(m_db->GetDirectories().value().size(), 4);
}

void tst_FileDBWire::addDirectoryResolvesLinks()
{
    // Rock is listed first so that the link has an entry to displace. Were the link's own path
    // compared, Rock would not lie beneath it and two entries would remain.
    QCOMPARE(m_db->AddDirectory(folder("Music/Rock")).value(), short(0));
    // The link leads to Music: the listed Rock lies beneath it.
    QCOMPARE(m_db->AddDirectory(folder("link-to-music")).value(), short(0));
    QCOMPARE(m_db->GetDirectories().value(), QStringList{canonicalFolder("Music")});
    // The question is resolved like the entry was: the link's path finds the listed Music.
    QCOMPARE(m_db->CheckIfDirectoryShared(folder("link-to-music")).value(), true);
}

void tst_FileDBWire::removeAndCheckDirectory()
{
    QCOMPARE(m_db->AddDirectory(folder("Music")).value(), short(0));

    // Only a listed folder itself counts as shared, not one beneath it, though AddDirectory()
    // would refuse Rock for lying beneath Music.
    QCOMPARE(m_db->CheckIfDirectoryShared(folder("Music/Rock")).value(), false);
    QCOMPARE(m_db->CheckIfDirectoryShared(folder("Music")).value(), true);
    QCOMPARE(m_db->CheckIfDirectoryShared(folder("Music/")).value(), true);
    QCOMPARE(m_db->CheckIfDirectoryShared(folder("music")).value(), false);

    // Removal is stricter than the check above: the path must carry its closing "/", and 1 means
    // that nothing was removed.
    QCOMPARE(m_db->RemoveDirectory(folder("Music")).value(), short(1));  // no closing "/"
    QCOMPARE(m_db->RemoveDirectory(folder("music/")).value(), short(1)); // another folder
    QCOMPARE(m_db->GetDirectories().value().size(), 1);
    QCOMPARE(m_db->RemoveDirectory(folder("Music/")).value(), short(0));
    QCOMPARE(m_db->GetDirectories().value(), QStringList());
    // A second removal finds no entry and says so with 1.
    QCOMPARE(m_db->RemoveDirectory(folder("Music/")).value(), short(1));
}

void tst_FileDBWire::getDirectories()
{
    // The validity is tested first because a failed call would also yield an empty list.
    QDBusReply<QStringList> empty = m_db->GetDirectories();
    QVERIFY(empty.isValid());
    QVERIFY(empty.value().isEmpty());
    // Waiting for each call makes sure both folders are in the list before it is read.
    m_db->AddDirectory(folder("Music")).waitForFinished();
    m_db->AddDirectory(folder("other")).waitForFinished();
    QCOMPARE(m_db->GetDirectories().value(),
             (QStringList{canonicalFolder("Music"), canonicalFolder("other")}));
}

void tst_FileDBWire::recordsBeforeFirstScan()
{
    QCOMPARE(m_db->FileCount().value(), 0);
    QCOMPARE(m_db->FileIDMax().value(), 0);
    QCOMPARE(m_db->QueueCount().value(), 0);
    QCOMPARE(m_db->SearchQCount().value(), 0);

    // Without a scan there is no page to give, and the call fails with a named D-Bus error instead
    // of returning an empty cFile.
    QDBusPendingReply<cFile> webPage = m_db->getWebPage();
    webPage.waitForFinished();
    QVERIFY(webPage.isError());
    QCOMPARE(webPage.error().name(), QString::fromLatin1(CorvDB::ErrorFailed));

    // Numbers inside and outside 0 to 1000 get the same treatment: a valid reply whose first value
    // is false, not an error. The cFile beside it is not looked at.
    for (const int index : {0, 1000, -1, 1001}) {
        QDBusPendingReply<bool, cFile> item = m_db->Item(index);
        item.waitForFinished();
        QVERIFY2(item.isValid(), qPrintable(item.error().message()));
        QCOMPARE(item.argumentAt<0>(), false);
    }
    QDBusPendingReply<bool, cFile> last = m_db->LastItem();
    last.waitForFinished();
    QVERIFY(last.isValid());
    QCOMPARE(last.argumentAt<0>(), false);

    // True says only that the number is not above 1000; Item(1000) has just answered that there is
    // no such row.
    QCOMPARE(m_db->CheckItemNumber(1000).value(), true);
    QCOMPARE(m_db->CheckItemNumber(1001).value(), false);
    QCOMPARE(m_db->CheckItemNumber(-5).value(), true); // only the upper bound is tested

    const QList<cFileRow> library = m_db->GetMyLibrary().value();
    // Numbers 0 to 1000 make 1001 entries, blank ones here, so the size of this list is not the
    // number of files; FileCount() gives that.
    QCOMPARE(library.size(), 1001);
    QVERIFY(library.at(0).name.isEmpty() && library.at(1000).size.isEmpty());
    // -1 stands for a name that was not found, since 0 is a row number.
    QCOMPARE(m_db->GetFileIDByName(QStringLiteral("MYWEBPAGE.HTML")).value(), -1);
}

void tst_FileDBWire::mp3DescriptionWithoutPlayTime()
{
    // An MPEG-1 layer III header (128 kbit/s, 44.1 kHz) at the start of an 8192-byte file.
    QFile file(folder("other/frame.mp3"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the last of the four bytes is zero, at which a plain C string
    // would end.
    QByteArray bytes("\xFF\xFB\x90\x00", 4);
    bytes.resize(8192, '\0');
    file.write(bytes);
    // Closing writes out what is still buffered, as another process reads the file next.
    file.close();
    // The rate is shown in whole kHz, cut from 44.1 to 44, and no play time follows.
    QCOMPARE(m_db->GetMP3Data(file.fileName()).value(), QStringLiteral("128kbps 44kHz"));
    QCOMPARE(m_db->GetMP3Data(folder("other/absent.mp3")).value(), QString());
}

// Paths that exist but are no regular files. Opening a pipe for reading can block until a writer
// comes, and /dev/zero has no end, so a reader that simply opened and read them could hang the
// server.
void tst_FileDBWire::mp3DescriptionOfNoFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("pipe without a writer") << folder("other/pipe.mp3");
    QTest::newRow("device") << QStringLiteral("/dev/zero");
    QTest::newRow("folder") << folder("music");
}

void tst_FileDBWire::mp3DescriptionOfNoFile()
{
    // The pipe is made on first use, and the test for its existence lets the row run again in the
    // same tree.
    QFETCH(QString, path);
    if (path.endsWith(QLatin1String("pipe.mp3")) && !QFileInfo::exists(path))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Answered at once, and corvdb goes on answering.
    m_db->setTimeout(5000);
    // The shorter time limit turns a blocked server into an error reply after 5 s.
    QDBusPendingReply<QString> reply = m_db->GetMP3Data(path);
    reply.waitForFinished();
    // Back to the default limit before any check, because a failed QVERIFY2 returns from the
    // function and the shared m_db would keep the 5 s.
    m_db->setTimeout(-1);
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
    QCOMPARE(reply.value(), QString());
    // An empty description alone would not show that the server is still at work, so a second,
    // unrelated call must get through.
    QDBusPendingReply<int> next = m_db->FileCount();
    next.waitForFinished();
    QVERIFY(next.isValid());
}

void tst_FileDBWire::failingCallRaisesError()
{
    // The failure is reported twice: the call returns 1, and the proxy emits Error with a number
    // and a text. The spy has to exist before the call to catch the signal. The identifier has
    // five bytes here, where the queries in tst_matching.cpp use sixteen.
    QSignalSpy errors(&m_proxy, &cFileDBProxy::Error);
    QCOMPARE(m_db->queueSearch(QByteArrayLiteral("song"), QByteArrayLiteral("short"), 3).value(),
             1);
    QVERIFY(errors.wait(30000));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).value<short>(), short(5));
    QVERIFY2(errors.at(0).at(1).toString().startsWith(QLatin1String("queuesearch ")),
             qPrintable(errors.at(0).at(1).toString()));
}

void tst_FileDBWire::watchSuspendWithoutWatcherFails()
{
    // The error is recognised by its D-Bus name, which is distinct from the general ErrorFailed,
    // and not by its message.
    QDBusPendingReply<> reply = m_db->WatchSuspend(true);
    reply.waitForFinished();
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().name(), QString::fromLatin1(CorvDB::ErrorNoWatcher));
}

void tst_FileDBWire::serverEndsWhenClientLeaves()
{
    // A second server with the same home folder, running beside the shared one, which must stay
    // connected for the later tests.
    cFileDBProxy proxy;
    QVERIFY2(proxy.start(QStringLiteral(CORVDB_BIN), m_home.path()),
             qPrintable(proxy.errorString()));
    QCOMPARE(proxy.fileDB()->FileCount().value(), 0);
    QSignalSpy died(&proxy, &cFileDBProxy::serverDied);
    proxy.disconnectFromServer();
    // QTRY_VERIFY keeps the event loop running, through which the proxy can learn of the process's
    // end; a plain blocking loop would not deliver it.
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isServerRunning(), 30000);
    QCOMPARE(died.size(), 0); // an ordinary end is no death
}

void tst_FileDBWire::serverDeathIsReported()
{
    cFileDBProxy proxy;
    QVERIFY2(proxy.start(QStringLiteral(CORVDB_BIN), m_home.path()),
             qPrintable(proxy.errorString()));
    QSignalSpy died(&proxy, &cFileDBProxy::serverDied);
    // SIGKILL cannot be caught, so the server has no chance to end in order and Qt counts the end
    // as a crash.
    QCOMPARE(::kill(pid_t(proxy.processId()), SIGKILL), 0);
    QVERIFY(died.wait(30000));
    QCOMPARE(died.at(0).at(0).toString(), QStringLiteral("corvdb crashed"));
    // After a death the proxy gives a null interface, so users of fileDB() have to ask again and
    // test the pointer.
    QVERIFY(!proxy.isConnected());
    QVERIFY(!proxy.fileDB());
}

void tst_FileDBWire::serverEndsWhenNoClientComes_data()
{
    QTest::addColumn<int>("stop"); // 0: none, its wait for a first client runs out
    QTest::addColumn<int>("ends");
    QTest::newRow("no first client") << 0 << 30;
    // What a desktop's logout sends, at any moment of the wait.
    QTest::newRow("SIGTERM at a random moment") << int(SIGTERM) << 60;
}

// Without a client the server ends in order however its wait ends: status 0, not a word on
// standard error, its socket's folder taken away. Qt's D-Bus thread still tears the listener
// down as the process ends: a race, so many ends, several servers at once.
void tst_FileDBWire::serverEndsWhenNoClientComes()
{
    QFETCH(int, stop);
    QFETCH(int, ends);
    // Thirty ends make three rounds of ten servers and sixty make six; more at once gives the race
    // more chances and keeps the test short.
    constexpr int AtOnce = 10;
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString home = base.filePath(QStringLiteral("home"));
    // 30 s become 0.3 s; a server to be stopped waits the whole 30 s.
    const QString timeScale = stop ? QStringLiteral("1") : QStringLiteral("0.01");
    for (int first = 0; first < ends; first += AtOnce) {
        // A QProcess can be neither copied nor moved, and the timers below keep its address, so
        // the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> servers;
        QStringList socketFolders;
        for (int end = first; end < qMin(first + AtOnce, ends); ++end) {
            // A folder for each server, as each has to remove its own; the home folder is shared
            // by all.
            socketFolders.append(base.filePath(QString::number(end)));
            QVERIFY(QDir().mkdir(socketFolders.last()));
            servers.push_back(std::make_unique<QProcess>());
            // Separate channels keep standard error readable below, where it must be empty.
            startCorvdb(*servers.back(),
                        QStringLiteral("unix:path=") + socketFolders.last() + "/corvdb.sock", home,
                        timeScale, QProcess::SeparateChannels);
        }
        // All servers of the round are started before the first one is waited for, so that they
        // run at the same time.
        for (const auto &server : servers) {
            QVERIFY(waitForReady(*server));
            if (!stop)
                continue;
            // The process is also the timer's context object: should it be destroyed first, the
            // timer never fires. processId() is 0 for an ended process, and kill() with 0 would
            // signal the test's own process group, hence the test of its state.
            QProcess *running = server.get();
            QTimer::singleShot(QRandomGenerator::global()->bounded(500), running, [running, stop] {
                if (running->state() == QProcess::Running)
                    ::kill(pid_t(running->processId()), stop);
            });
        }
        // This wait also runs the event loop that fires the stop timers.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(servers.cbegin(), servers.cend(),
                        [](const auto &server) { return server->state() == QProcess::NotRunning; }),
            60000);
        for (std::size_t i = 0; i < servers.size(); ++i) {
            QProcess &server = *servers[i];
            const QString said = QString::fromLocal8Bit(server.readAllStandardError());
            // Ends are counted from 1 over all rounds: the third server of the second round is 10
            // + 2 + 1 = 13, while its folder is named 12. A status of -1 marks a crash.
            const QString which =
                QStringLiteral("end %1: status %2, %3")
                    .arg(first + int(i) + 1)
                    .arg(server.exitStatus() == QProcess::NormalExit ? server.exitCode() : -1)
                    .arg(said);
            QVERIFY2(server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0 &&
                         said.isEmpty(),
                     qPrintable(which));
            QVERIFY2(!QFileInfo::exists(socketFolders.at(int(i))), qPrintable(which));
        }
    }
}

// A client gone before the ready line (its end of the pipe closed) is an ended client: the
// server ends at once, in order, and takes its socket's private folder away.
void tst_FileDBWire::serverWhoseClientIsGoneTakesItsFolderAway()
{
    QTemporaryDir base;
    const QString socketFolder = base.filePath(QStringLiteral("corvdb-gone"));
    QVERIFY(QDir().mkdir(socketFolder));
    QProcess pipeline;
    pipeline.setProcessChannelMode(QProcess::ForwardedChannels);
    // Time is part of the check: a server that overlooked its lost client would still end and
    // clean up, only later.
    QElapsedTimer clock;
    clock.start();
    // `true` ends, and closes the pipe's reading end, long before corvdb is ready.
    pipeline.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("\"$0\" --listen \"$1\" --home \"$2\" | true"),
                    QStringLiteral(CORVDB_BIN),
                    QStringLiteral("unix:path=") + socketFolder + QStringLiteral("/corvdb.sock"),
                    m_home.path()});
    // The exit status of a pipeline is that of its last command, here `true`, so it says nothing
    // about corvdb and is not checked.
    QVERIFY(pipeline.waitForFinished(60000));
    // Sooner than the end of a server that no client reached (30 s).
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QFileInfo::exists(socketFolder));
}

void tst_FileDBWire::serverLastsUntilItsLastClientLeaves()
{
    QTemporaryDir socketFolder;
    const QString address = QStringLiteral("unix:path=") + socketFolder.filePath("corvdb.sock");
    QProcess corvdb;
    startCorvdb(corvdb, address, m_home.path());
    // The connections below are made only once the server has said that it is ready.
    QVERIFY(waitForReady(corvdb));

    // A connection closes once no QDBusConnection refers to it any more.
    const QString path = QString::fromLatin1(CorvDB::ObjectPath);
    std::optional<QDBusConnection> first =
        QDBusConnection::connectToPeer(address, QStringLiteral("first"));
    std::optional<QDBusConnection> second =
        QDBusConnection::connectToPeer(address, QStringLiteral("second"));
    QVERIFY(first->isConnected() && second->isConnected());
    {
        // A peer connection has no bus names, so the service is empty. The interfaces hold
        // references to the connections; this block ends them, or first.reset() would not be
        // enough to close the first connection.
        cFileDBInterface one(QString(), path, *first);
        cFileDBInterface other(QString(), path, *second);
        // Both reach the one library object.
        one.setMaxHits(42);
        QCOMPARE(other.maxHits(), short(42));
    }
    first.reset();
    // Qt keeps its own reference under the connection's name, which has to go as well before the
    // connection closes.
    QDBusConnection::disconnectFromPeer(QStringLiteral("first"));
    {
        cFileDBInterface other(QString(), path, *second);
        for (int call = 0; call < 3; ++call) // the server goes on serving the other client
            QCOMPARE(other.FileCount().value(), 0);
    }
    QCOMPARE(corvdb.state(), QProcess::Running);
    // With the second connection gone no client is left, and only now may the server end, with
    // status 0.
    second.reset();
    QDBusConnection::disconnectFromPeer(QStringLiteral("second"));
    QVERIFY(corvdb.waitForFinished(30000));
    QCOMPARE(corvdb.exitCode(), 0);
}

// The main function comes with an event loop but no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(tst_FileDBWire)
#include "tst_filedbwire.moc"
