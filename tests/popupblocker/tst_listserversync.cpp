/*
 * Takes a ListServerSync through whole exchanges with a list server and checks the files,
 * counters, action texts and questions that result. The servers are started once for the class,
 * while init() gives each test a new data folder and fresh server content. A test then writes its
 * settings, calls makeSync() to build the engine and the sync object on them, and starts a run.
 * Questions, opened addresses and log messages go through process-wide handlers into lists that
 * the tests compare and cleanup() searches for the password. The transfers need the event loop, so
 * a test waits with qWaitFor() and not by blocking.
 */
#include "enginefixture.h"
#include "ftpserver.h"
#include "httpfolderserver.h"
#include "inifile.h"
#include "internettransfer.h"
#include "listserversync.h"
#include "nginxserver.h"
#include "nowindows.h"
#include "popupengine.h"
#include "prompt.h"
#include "reservedport.h"
#include "secretsfile.h"
#include "sharedlist.h"
#include "smalldisk.h"
#include "timescale.h"
#include "tinyproxyserver.h"
#include "urlopener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString FtpUser = QStringLiteral("swg_user");
const QString Password = QStringLiteral("k3v9q2m7x1");
// Titles are percent-encoded and parted by CR LF 0xFF; a plus sign is a space. Decoded they are
// "Free Offer!", "News" and "50%OFF". "News" is already in BlackList as "news", so a run downloads
// 3, adds 2 and skips 1. The "<br>" and the line ends behind it belong to no title.
const QByteArray SharedBody = "Free+Offer%21%0D%0A%FFNews%0D%0A%FF50%25OFF<br>\r\n\n";
const QByteArray BlackList = "news\xff"
                             "1\r\n";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The folders are made first because the shared list lies two levels below its server's root. As
// QVERIFY leaves only this helper, the calling test goes on after a failed open.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Drops the check marks but keeps the order, so comparing with a QStringList checks the order of
// the entries too.
QStringList titles(const TitleList &list)
{
    QStringList result;
    for (const TitleEntry &entry : list.entries())
        result.append(entry.text);
    return result;
}

// Global because a Qt message handler is a plain function without an object to write to; init()
// empties it.
QStringList messages;

// Takes the place of the handler that printed the messages, so it has to pass the text on to
// stderr itself.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages.append(text);
    fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

// Runs against real servers on 127.0.0.1: pyftpdlib holds the account's banned list,
// http.server the shared list, nginx answers 404 and a redirect, tinyproxy is the proxy.
class TestListServerSync : public QObject
{
    Q_OBJECT

    QTemporaryDir m_ftpRoot;
    QTemporaryDir m_httpRoot;
    QTemporaryDir m_nginxRoot;
    // The servers are declared after their root folders and are thus destroyed before them.
    FtpServer m_ftp;
    HttpFolderServer m_http;
    NginxServer m_nginx;
    TinyproxyServer m_proxy;

    // A pointer, because init() makes a new folder for every test and row, and on a small disk
    // picks another place for it. Assigning the new one destroys the old QTemporaryDir, which
    // removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    NoWindows m_windows;
    std::unique_ptr<PopupEngine> m_engine;
    // Built on *m_engine and so declared after it: members are destroyed in reverse order, the
    // sync object first.
    std::unique_ptr<ListServerSync> m_sync;
    QStringList m_asked;
    QStringList m_actions;
    QList<QUrl> m_opened;
    bool m_disabledWhileRunning = false;

    QString data(const QString &name) const { return m_dir->filePath(name); }
    QString settingsFile() const { return data(QStringLiteral("swatwing.ini")); }
    // The tests call this before makeSync(), so the engine and the sync object find the values
    // from the start.
    void set(const char *section, const char *key, const QString &value)
    {
        writeIniValue(settingsFile(), QString::fromLatin1(section), QString::fromLatin1(key),
                      value);
    }

    // Meant for one call per test: a second one would destroy the engine while the earlier sync
    // object, built on it, is still there.
    ListServerSync &makeSync(bool administrator = false)
    {
        m_engine = std::make_unique<PopupEngine>(m_windows, m_dir->path(), settingsFile());
        m_engine->start();
        // The version given here comes back in administratorUploads(): 1, 0, 0 appears in the
        // opened address as swgver=100000.
        m_sync = std::make_unique<ListServerSync>(
            *m_engine, settingsFile(), ListServerSync::versionCode(1, 0, 0), administrator);
        connect(m_sync.get(), &ListServerSync::actionChanged, this,
                [this](const QString &text) { m_actions.append(text); });
        // The engine's state is read inside the signal, because it is enabled again by the time
        // run() returns.
        connect(m_sync.get(), &ListServerSync::runningChanged, this, [this](bool running) {
            if (running)
                m_disabledWhileRunning = m_engine->disabled();
        });
        return *m_sync;
    }

    // A run to its end; the questions are answered with their first button.
    bool run(bool upload, bool download)
    {
        // The click only starts the transfers; they advance in the event loop that qWaitFor() runs
        // for up to 60 s. False means the time ran out. A start that is refused leaves SyncRunning
        // false and gives true at once, so callers have to check the outcome as well.
        m_sync->cmdStartClick(upload, download);
        return QTest::qWaitFor([this] { return !m_sync->SyncRunning; }, 60000);
    }

    // Puts the three texts into one string, so a single comparison covers them.
    QString counters() const
    {
        return m_sync->downloadedText() + QLatin1Char('|') + m_sync->addedText() +
               QLatin1Char('|') + m_sync->skippedText();
    }

    // HTTP comes first and FTP second; both are quint16, so the compiler does not notice a swap. A
    // test that skips this call, as noHostContactsNothing() does, runs without a host.
    void pointAt(quint16 httpPort, quint16 ftpPort)
    {
        set("Server", "Host", QStringLiteral("127.0.0.1"));
        set("Server", "HttpPort", QString::number(httpPort));
        set("Server", "FtpPort", QString::number(ftpPort));
    }

    // Replies within the call, so no question holds up a run, and records it as "title|text", the
    // form the tests compare with. The asker is process-wide: a test that installs its own has to
    // call this again afterwards.
    void answerAtOnce()
    {
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            m_asked.append(question.title + QLatin1Char('|') + question.text);
            reply(Prompt::defaultAnswer(question));
        });
    }

    // The failure message gives no text of what was found, so that the test's own output does not
    // repeat the password.
    void checkPasswordNowhere()
    {
        for (const QStringList *texts : {&m_asked, &m_actions, &messages})
            QVERIFY2(!texts->join(QLatin1Char('\n')).contains(Password), "password shown");
        for (const QUrl &url : m_opened)
            QVERIFY(!url.toString().contains(Password));
    }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(recordMessage);
        answerAtOnce();
        UrlOpener::setHandler([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        // After a failed check in initTestCase() QtTest runs none of the test functions, so a
        // server that does not start shows up here with its own error text.
        QVERIFY2(m_ftp.start(m_ftpRoot.path(), FtpUser, Password), qPrintable(m_ftp.errorString()));
        QVERIFY2(m_http.start(m_httpRoot.path()), qPrintable(m_http.errorString()));
        // A test run on a small disk needs neither of the others, and nginx cannot give its
        // folders to its workers' user in the namespace of the small disk.
        if (!SmallDisk::folder().isEmpty())
            return;
        QVERIFY2(m_nginx.start(m_nginxRoot.path()), qPrintable(m_nginx.errorString()));
        QVERIFY2(m_proxy.start(), qPrintable(m_proxy.errorString()));
    }

    // The asker and the opener capture this object, so they must be gone before it is. A null
    // pointer brings back Qt's default message handler.
    void cleanupTestCase()
    {
        Prompt::setAsker({});
        UrlOpener::setHandler({});
        qInstallMessageHandler(nullptr);
    }

    void init()
    {
        // A test run on a small disk keeps its data folder there.
        const QString disk = SmallDisk::folder();
        // QTemporaryDir replaces the six X with random characters, so every test gets a folder of
        // its own on the disk as well.
        m_dir = disk.isEmpty()
                    ? std::make_unique<QTemporaryDir>()
                    : std::make_unique<QTemporaryDir>(disk + QStringLiteral("/data-XXXXXX"));
        m_asked.clear();
        m_actions.clear();
        m_opened.clear();
        messages.clear();
        m_disabledWhileRunning = false;
        // The data folder starts with "news" and "Old*", while the server offers "Spam*" and other
        // titles. A list that was kept can thus be told from one that was replaced.
        writeAll(data(QStringLiteral("popups.ini")), BlackList);
        writeAll(data(QStringLiteral("banned.ini")), "Old*\r\n");
        // Four lines, two of them nothing but asterisks and spaces. Only "Spam*" and "../../x" may
        // arrive in the program.
        writeAll(m_ftpRoot.filePath(QStringLiteral("banned.ini")),
                 "Spam*\r\n*\r\n ** \r\n../../x\r\n");
        writeAll(m_httpRoot.filePath(QStringLiteral("utilities/swatwing/getpopups.php")),
                 SharedBody);
        // The rows called "redirect" make a folder here, and nginx would go on answering with a
        // redirect in place of a 404 if it stayed.
        QDir(m_nginxRoot.filePath(QStringLiteral("utilities"))).removeRecursively();
        // A password file made wider than it should be: the program narrows it.
        writeAll(data(QStringLiteral("secrets.ini")),
                 QStringLiteral("[Server]\r\nFtpPassword=%1\r\n").arg(Password).toUtf8());
        QFile::setPermissions(data(QStringLiteral("secrets.ini")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }

    void cleanup()
    {
        // The sync object goes before the engine it was built on. The password check comes last,
        // so that texts given out during the teardown are searched too.
        m_sync.reset();
        m_engine.reset();
        checkPasswordNowhere();
    }

    void normalRun()
    {
        pointAt(m_http.port(), m_ftp.port());
        ListServerSync &sync = makeSync();
        QVERIFY(run(false, true));

        // The server's list replaces the local one and is not merged with it: "Old*" is gone.
        // "../../x" is kept as plain text, and the check two lines down shows that no file came to
        // be at that path.
        QCOMPARE(titles(m_engine->bannedList()), (QStringList{"Spam*", "../../x"}));
        QCOMPARE(readAll(data(QStringLiteral("banned.ini"))), QByteArray("Spam*\r\n../../x\r\n"));
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/../../x")));
        // The shares are cut to whole numbers, not rounded: 2 of 3 is 66.67 and shows as 66%. They
        // need not add up to 100.
        QCOMPARE(counters(), QStringLiteral("Downloaded: 3|Added: 2   (66%)|Skipped: 1   (33%)"));
        // New titles go behind the existing ones and are saved as checked.
        QCOMPARE(readAll(data(QStringLiteral("popups.ini"))), BlackList + "Free Offer!\xff"
                                                                          "1\r\n50%OFF\xff"
                                                                          "1\r\n");
        QVERIFY(m_http.output().contains(
            QStringLiteral("GET /utilities/swatwing/getpopups.php?FromPopUp=1 ")));
        for (const char *text : {"Resolving Host...", "Connecting...", "Getting Banned PopUps...",
                                 "Operation succesful, Logging Off...", "Loading Banned List...",
                                 "Merging...", "Saving PopUps...", "(idle)"})
            QVERIFY2(m_actions.contains(QString::fromLatin1(text)), text);
        // The loop above asks only that each text was shown; this pair must also come in this
        // order.
        QVERIFY(m_actions.indexOf("Loading Banned List...") < m_actions.indexOf("Merging..."));
        QVERIFY2(m_asked.isEmpty(), qPrintable(m_asked.join(QLatin1Char('\n'))));
        // Blocking is off when the run starts and has to be on again once it has ended.
        QVERIFY(m_disabledWhileRunning);
        QVERIFY(!m_engine->disabled());
        QCOMPARE(sync.actionText(), QStringLiteral("(idle)"));
        // Mode 0600: the owner's bits only (Qt repeats them as the "user" bits).
        QCOMPARE(QFile::permissions(data(QStringLiteral("secrets.ini"))) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // Each row spoils one list only. Where the banned list is refused, the HTTP side is the nginx
    // server with its 404, so no shared title gets into the black list; where the shared list is
    // refused, the banned list is a good one.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("banned");
        QTest::addColumn<QString>("http");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("said");
        const QByteArray good = "Spam*\r\n";
        const QString refusedBanned =
            QStringLiteral("Swat Wing|The banned list from the list server was refused: ");
        const QString refusedShared =
            QStringLiteral("Swat Wing|The shared list from the list server was refused: ");
        QTest::newRow("banned list of 2 MiB")
            << QByteArray(2 * 1024 * 1024, 'a') << "404" << QByteArray()
            << refusedBanned + "it is larger than 1 MiB.";
        // The length is given because the literal holds a NUL byte, at which a QByteArray made
        // from a plain pointer would end. It is 3 letters, 3 control bytes and CR LF: 8.
        QTest::newRow("binary banned list")
            << QByteArray("abc\0\x01\x02\r\n", 8) << "404" << QByteArray()
            << refusedBanned + "it holds binary data.";
        QTest::newRow("5 MiB body") << good << "python" << QByteArray(5 * 1024 * 1024, 'a')
                                    << refusedShared + "it is larger than 4 MiB.";
        // Again with a length: 4 letters and 7 NUL bytes make 11.
        QTest::newRow("binary body") << good << "python" << QByteArray("News\0\0\0\0\0\0\0", 11)
                                     << refusedShared + "it holds binary data.";
    }
    void refusals()
    {
        QFETCH(QByteArray, banned);
        QFETCH(QString, http);
        QFETCH(QByteArray, body);
        QFETCH(QString, said);
        writeAll(m_ftpRoot.filePath(QStringLiteral("banned.ini")), banned);
        writeAll(m_httpRoot.filePath(QStringLiteral("utilities/swatwing/getpopups.php")), body);
        if (http == QLatin1String("redirect"))
            QDir().mkpath(m_nginxRoot.filePath(QStringLiteral("utilities/swatwing/getpopups.php")));
        // "python" stands for the server with the shared list; any other name goes to nginx.
        pointAt(http == QLatin1String("python") ? m_http.port() : m_nginx.port(), m_ftp.port());
        // Read after the setup and before the run, so the comparison below is with the very bytes
        // the run found.
        const QByteArray bannedBefore = readAll(data(QStringLiteral("banned.ini")));
        makeSync();
        QVERIFY(run(false, true));

        // The refusal may be told in a box or as an action text; either will do.
        QVERIFY2(m_asked.contains(said) || m_actions.contains(said),
                 qPrintable(m_asked.join('\n') + "\n--\n" + m_actions.join('\n')));
        QCOMPARE(readAll(data(QStringLiteral("popups.ini"))), BlackList);
        QCOMPARE(titles(m_engine->blackList()), QStringList{"news"});
        // For the rows with a refused banned list, neither the file nor the list in memory may
        // have changed.
        if (banned != "Spam*\r\n") {
            QCOMPARE(readAll(data(QStringLiteral("banned.ini"))), bannedBefore);
            QCOMPARE(titles(m_engine->bannedList()), QStringList{"Old*"});
        }
        // The four are popups.ini, banned.ini, secrets.ini and swatwing.ini. A fifth would be a
        // temporary or partly written file left behind.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 4);
    }

    // A list that does not fit on the disk is a failed save, told in a box of its own: its file
    // stays as it was, and the run does not end as a success.
    void listsOnAFullDisk_data()
    {
        QTest::addColumn<QByteArray>("banned");
        QTest::addColumn<int>("room"); // bytes the disk has free when the run starts
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("bannedTitles");
        // The 800 lines come to 14,290 bytes, more than three pages of 4096, so a disk without
        // room cannot take them.
        QByteArray manyBanned;
        for (int i = 0; i < 800; ++i)
            manyBanned += "Banned title " + QByteArray::number(i) + "\r\n";
        const QString bannedFull = QStringLiteral("Error|banned.ini: No space left on device");
        const QString blackFull = QStringLiteral("Error|popups.ini: No space left on device");
        // Both saves fail and each has a box of its own, the banned list's first.
        QTest::newRow("no room") << manyBanned << 0 << QStringList{bannedFull, blackFull}
                                 << QStringList{"Old*"};
        // A page: banned.ini takes it, and the old banned.ini's page cannot hold the merged
        // black list.
        QTest::newRow("room for the banned list only")
            << QByteArray("Spam*\r\n") << 4096 << QStringList{blackFull} << QStringList{"Spam*"};
    }
    void listsOnAFullDisk()
    {
        const QString disk = SmallDisk::folder();
        // Outside the small disk the test only asks for a run on it and leaves. In that run
        // folder() is set and the body below is executed.
        if (disk.isEmpty())
            return SmallDisk::runTestOnIt();
        QFETCH(QByteArray, banned);
        QFETCH(int, room);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, bannedTitles);
        writeAll(m_ftpRoot.filePath(QStringLiteral("banned.ini")), banned);
        // Twenty titles that make a black list of two pages.
        QByteArrayList shared;
        // Each title has 314 or 315 characters and takes 4 more bytes in the file. With the 8
        // bytes of "news" the merged list is 6378 bytes long: more than one page of 4096, less
        // than two.
        for (int i = 0; i < 20; ++i)
            shared.append("Shared-title-" + QByteArray::number(i) + QByteArray(300, 'x'));
        writeAll(m_httpRoot.filePath(QStringLiteral("utilities/swatwing/getpopups.php")),
                 shared.join(SharedList::Separator) + "<br>\r\n\n");
        pointAt(m_http.port(), m_ftp.port());
        makeSync();
        const QString spare = data(QStringLiteral("spare"));
        // The order makes the room: spare takes up the wanted bytes, fill() uses the rest of the
        // disk, and removing spare gives back just its own part. With 0 bytes nothing is given
        // back.
        writeAll(spare, QByteArray(room, 's'));
        QVERIFY(SmallDisk::fill(m_dir->path()));
        QVERIFY(QFile::remove(spare));
        QVERIFY(run(false, true));

        QCOMPARE(m_asked, asked);
        // The part behind the "|" of the last box stays as the action text, where a run that
        // succeeded would show "(idle)".
        QCOMPARE(m_sync->actionText(), asked.last().section(u'|', 1));
        QCOMPARE(titles(m_engine->bannedList()), bannedTitles);
        // The expected file is built from the expected titles, so the list in memory and the file
        // on disk have to agree whether the save worked or not.
        QCOMPARE(readAll(data(QStringLiteral("banned.ini"))),
                 bannedTitles.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        QCOMPARE(readAll(data(QStringLiteral("popups.ini"))), BlackList);
    }

    void wrongPasswordSaysError()
    {
        pointAt(m_http.port(), m_ftp.port());
        // The false password contains the right one, so a message that repeated it would be caught
        // by the check in cleanup().
        SecretsFile(data(QStringLiteral("secrets.ini")))
            .setValue(QStringLiteral("Server"), QStringLiteral("FtpPassword"),
                      QStringLiteral("wrong") + Password);
        makeSync();
        QVERIFY(run(false, true));
        QCOMPARE(m_asked, QStringList{"Error|Wrong user name or password"});
        QVERIFY(m_actions.contains(QStringLiteral("Wrong user name or password")));
        QCOMPARE(readAll(data(QStringLiteral("banned.ini"))), QByteArray("Old*\r\n"));
        // The shared list still comes.
        QCOMPARE(counters(), QStringLiteral("Downloaded: 3|Added: 2   (66%)|Skipped: 1   (33%)"));
    }

    // The column "ftp" does two jobs: it picks the FTP side, or it names a file in the data folder
    // and what is put in its place. In the second case the normal FTP server is used.
    void failuresSayTheirCause_data()
    {
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("ftp");
        QTest::addColumn<QString>("said");
        QTest::newRow("404") << "404"
                             << "ftp"
                             << "HTTP 404 from the list server";
        QTest::newRow("redirect") << "redirect"
                                  << "ftp"
                                  << "HTTP 301 from the list server";
        // The text names the normal 15 s, although the test itself runs with shortened time-outs.
        QTest::newRow("silent HTTP server") << "silent"
                                            << "ftp"
                                            << "The list server did not answer within 15 s";
        QTest::newRow("silent FTP server") << "python"
                                           << "silent"
                                           << "The list server did not answer within 15 s";
        QTest::newRow("closed FTP port") << "python"
                                         << "closed"
                                         << "Could not connect to the list server";
        QTest::newRow("proxy refuses CONNECT") << "python"
                                               << "proxy"
                                               << "The proxy refused the connection";
        QTest::newRow("banned.ini cannot be saved") << "python"
                                                    << "banned.ini a folder"
                                                    << "banned.ini: Filename refers to a directory";
        // Unread settings are not taken for settings without a list server.
        QTest::newRow("swatwing.ini cannot be read") << "python"
                                                     << "swatwing.ini a folder"
                                                     << "swatwing.ini: Is a directory";
        // Nor an unread password for an empty one.
        QTest::newRow("secrets.ini cannot be read") << "python"
                                                    << "secrets.ini a folder"
                                                    << "secrets.ini: Is a directory";
        // A name in the folder that leads nowhere is a file that cannot be read, not a missing one.
        QTest::newRow("secrets.ini a link to nothing") << "python"
                                                       << "secrets.ini a link to nothing"
                                                       << "secrets.ini: No such file or directory";
    }
    void failuresSayTheirCause()
    {
        QFETCH(QString, http);
        QFETCH(QString, ftp);
        QFETCH(QString, said);
        // Time-outs as short as they go: 5 s to connect, 5 s idle.
        TimeScale::setFactor(0.1);
        // Restores the normal times on every way out, including the early return of a failed
        // QVERIFY. Otherwise the tests that follow would run with the short ones.
        const auto normalTime = qScopeGuard([] { TimeScale::setFactor(1); });
        // Listens but never says a word: connecting succeeds, and it is the missing answer that
        // ends the transfer. Port 0 lets the system choose a free one.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // nginx answers a request for a folder without the closing slash with a 301 to the same
        // address with the slash, hence the folder under the list's name.
        if (http == QLatin1String("redirect"))
            QDir().mkpath(m_nginxRoot.filePath(QStringLiteral("utilities/swatwing/getpopups.php")));
        // The rows "404" and "redirect" both end up at nginx; the folder made above is their only
        // difference.
        const quint16 httpPort = http == QLatin1String("python")   ? m_http.port()
                                 : http == QLatin1String("silent") ? silent.serverPort()
                                                                   : m_nginx.port();
        // "closed" takes a port on which nothing listens, so the connection itself fails. Values
        // that name a file or the proxy fall through to the normal server.
        const quint16 ftpPort = ftp == QLatin1String("silent")   ? silent.serverPort()
                                : ftp == QLatin1String("closed") ? reserveLoopbackPort()
                                                                 : m_ftp.port();
        QVERIFY(ftpPort != 0);
        pointAt(httpPort, ftpPort);
        // A folder in a file's place stops even root's read or save.
        const QString folderFor =
            ftp.endsWith(QLatin1String(" a folder")) ? ftp.section(u' ', 0, 0) : QString();
        if (!folderFor.isEmpty()) {
            // remove() fails on a missing file, so this has to come after pointAt(), which creates
            // swatwing.ini. init() has written the other files.
            QVERIFY(QFile::remove(data(folderFor)));
            // With something inside, the folder cannot be removed the way an empty one can.
            QVERIFY(QDir().mkpath(data(folderFor + QStringLiteral("/inside"))));
        }
        const QString linkFor =
            ftp.endsWith(QLatin1String(" a link to nothing")) ? ftp.section(u' ', 0, 0) : QString();
        if (!linkFor.isEmpty()) {
            QVERIFY(QFile::remove(data(linkFor)));
            // The target gone.ini does not exist, so the name is there but opening it fails.
            QVERIFY(QFile::link(data(QStringLiteral("gone.ini")), data(linkFor)));
        }
        // The server's log grows over all the tests; only what comes after this length belongs to
        // this run.
        const qsizetype ftpLogBefore = m_ftp.output().size();
        if (ftp == QLatin1String("proxy")) {
            // nginx is no proxy: it answers CONNECT with an error.
            set("Proxy", "Use", QStringLiteral("1"));
            set("Proxy", "Address", QStringLiteral("127.0.0.1"));
            set("Proxy", "Port", QString::number(m_nginx.port()));
        }
        makeSync();
        QElapsedTimer clock;
        clock.start();
        m_sync->cmdStartClick(false, true);
        // Each of the two transfers ends within its connect and idle time-outs. The slack,
        // room for a sanitizer build on a loaded machine, stays well under the time-outs
        // unscaled.
        const qint64 limit = 2 * TimeScale::timeoutMs((InternetTransfer::ConnectTimeoutSeconds +
                                                       InternetTransfer::IdleTimeoutSeconds) *
                                                      1000);
        // Waits 10 s longer than the clock check below allows, so a run that is a little late
        // still has its time logged before it fails there.
        QVERIFY(QTest::qWaitFor([this] { return !m_sync->SyncRunning; }, limit + 30000));
        qInfo("the run ended after %lld ms", clock.elapsed());
        QVERIFY(clock.elapsed() < limit + 20000);
        QVERIFY2(m_actions.contains(said), qPrintable(m_actions.join(QLatin1Char('\n'))));
        QVERIFY(!m_engine->disabled());
        // Only the first title is compared, because in the rows where the shared list arrives its
        // new titles follow "news".
        QCOMPARE(titles(m_engine->blackList()).first(), QStringLiteral("news"));
        // An unread secrets.ini must give exactly one box and also reach the log.
        if (folderFor == QLatin1String("secrets.ini") || linkFor == QLatin1String("secrets.ini")) {
            QCOMPARE(m_asked, QStringList{QStringLiteral("Error|") + said});
            QVERIFY(messages.join(u'\n').contains(said));
            // No login is tried: the server logs no session at all. A while is given for its
            // log to come.
            QVERIFY2(
                !QTest::qWaitFor(
                    [&] { return m_ftp.output().mid(ftpLogBefore).contains("session opened"); },
                    1000),
                qPrintable(m_ftp.output().mid(ftpLogBefore)));
        }
    }

    // The box of a failed transfer waits for the user; blocking does not wait for it.
    void blockingGoesOnWhileAFailureIsUnanswered()
    {
        // Uses a fixture of its own with a display and not makeSync(), because a real window has
        // to be opened and closed here. The pattern "free*" covers the window's title "Free Gift -
        // Browser".
        EngineFixture f;
        QVERIFY(f.startDisplay());
        f.writeFile(QStringLiteral("popups.ini"), "free*\xff"
                                                  "1\r\n");
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Sound = false;
        QVERIFY(f.startEngine());
        // Nothing listens at either port: the banned list fails at once, and so does the
        // shared list after it.
        const QString settings = f.dir.filePath(QStringLiteral("swatwing.ini"));
        // One closed port serves for both transfers, so neither can connect.
        const quint16 closed = reserveLoopbackPort();
        QVERIFY(closed != 0);
        writeIniValue(settings, "Server", "Host", "127.0.0.1");
        writeIniValue(settings, "Server", "FtpPort", QString::number(closed));
        writeIniValue(settings, "Server", "HttpPort", QString::number(closed));
        // Replies are stored and not called, which is what keeps the box open while the test goes
        // on.
        QList<Prompt::Reply> unanswered;
        Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply reply) {
            m_asked.append(question.title + QLatin1Char('|') + question.text);
            unanswered.append(reply);
        });
        // Declared after the list that the asker captures, so the usual asker is back before that
        // list is destroyed, even when a check fails.
        const auto answerLater = qScopeGuard([this] { answerAtOnce(); });
        ListServerSync sync(engine, settings, ListServerSync::versionCode(1, 0, 0), false);

        sync.cmdStartClick(false, true);
        QVERIFY(QTest::qWaitFor([&] { return !unanswered.isEmpty(); }, 60000));
        QCOMPARE(m_asked, QStringList{"Error|Could not connect to the list server"});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(f.open(QStringLiteral("gift"), QStringLiteral("IEFrame"),
                       QStringLiteral("Free Gift - Browser")));
        // The helper has to report the window closed while the reply is still held back.
        QVERIFY(f.helper->waitFor(QStringLiteral("close gift")));
        qInfo("closed %lld ms after it was opened, the box unanswered", clock.elapsed());
        // The run is waiting and has asked once; it does not go on to further questions before the
        // first one is answered.
        QVERIFY(sync.SyncRunning);
        QCOMPARE(unanswered.size(), 1);

        // The reply is taken out of the list before it is called, because a question asked in the
        // meantime would be appended to the same list. Nobody answers a second one, and still the
        // run has to end.
        unanswered.takeFirst()(Prompt::Answer::Ok);
        QVERIFY(QTest::qWaitFor([&] { return !sync.SyncRunning; }, 60000));
        QVERIFY(!engine.disabled());
    }

    void cancelInBannedStepStillMerges()
    {
        // An FTP server that never greets: the banned step waits until Cancel.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        pointAt(m_http.port(), silent.serverPort());
        ListServerSync &sync = makeSync();
        sync.cmdStartClick(false, true);
        // Cancel is pressed only once the connection has arrived, so that it surely hits the
        // banned step and not a run that is still on its way there.
        QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 30000));
        QVERIFY(sync.SyncRunning);
        sync.cmdCancelClick();
        QVERIFY(QTest::qWaitFor([&] { return !sync.SyncRunning; }, 60000));
        // Cancel ends only the step it hits. The shared list is still fetched and merged, with the
        // counters of a normal run, and the old banned list stays. No box appears, since a
        // cancelled step is not told as a failure.
        QCOMPARE(counters(), QStringLiteral("Downloaded: 3|Added: 2   (66%)|Skipped: 1   (33%)"));
        QCOMPARE(readAll(data(QStringLiteral("banned.ini"))), QByteArray("Old*\r\n"));
        QVERIFY2(m_asked.isEmpty(), qPrintable(m_asked.join(QLatin1Char('\n'))));
    }

    void throughTheProxy()
    {
        pointAt(m_http.port(), m_ftp.port());
        set("Proxy", "Use", QStringLiteral("1"));
        set("Proxy", "Address", QStringLiteral("127.0.0.1"));
        set("Proxy", "Port", QString::number(m_proxy.port()));
        makeSync();
        QVERIFY(run(false, true));
        QCOMPARE(counters(), QStringLiteral("Downloaded: 3|Added: 2   (66%)|Skipped: 1   (33%)"));
        QCOMPARE(titles(m_engine->bannedList()), (QStringList{"Spam*", "../../x"}));
        const QString log = m_proxy.log();
        // FTP goes through a tunnel opened with CONNECT, while the HTTP request names the full
        // address in its GET line. Seeing both in the proxy's log shows that neither transfer went
        // around it.
        QVERIFY2(log.contains(QStringLiteral("CONNECT 127.0.0.1:%1 ").arg(m_ftp.port())),
                 qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("GET http://127.0.0.1:%1/utilities/swatwing/"
                                             "getpopups.php?FromPopUp=1 ")
                                  .arg(m_http.port())),
                 qPrintable(log));
        // This log is not among the texts that cleanup() searches, so it is checked here.
        QVERIFY(!log.contains(Password));
    }

    void noHostContactsNothing()
    {
        // Even a proxy set is not contacted.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
        set("Proxy", "Use", QStringLiteral("1"));
        set("Proxy", "Address", QStringLiteral("127.0.0.1"));
        set("Proxy", "Port", QString::number(proxy.serverPort()));
        ListServerSync &sync = makeSync(true);
        // The spy is in place before the clicks, so even a short start and stop of a run would be
        // counted.
        QSignalSpy running(&sync, &ListServerSync::runningChanged);
        sync.cmdStartClick(true, true);
        sync.cmdUploadBPClick();
        // Each of the two buttons gives the same message once, and nothing else is asked.
        QCOMPARE(m_asked,
                 QStringList(2, QStringLiteral("Swat Wing|") + ListServerSync::NoHostMessage));
        QCOMPARE(running.size(), 0);
        QVERIFY(!sync.SyncRunning);
        QVERIFY(!sync.ftpTransfer()->StillExecuting() && !sync.httpTransfer()->StillExecuting());
        QCOMPARE(m_actions, QStringList());
        // Gives a connection 300 ms to turn up; here the time-out is the good result.
        QVERIFY(!proxy.waitForNewConnection(300));
    }

    void administratorUploads()
    {
        pointAt(m_http.port(), m_ftp.port());
        writeAll(data(QStringLiteral("popups.ini")), BlackList + "Caf\xc3\xa9\xff"
                                                                 "0\r\n");
        writeAll(data(QStringLiteral("banned.ini")), "Ban one\r\nBan two\r\n");
        ListServerSync &sync = makeSync(true);
        QVERIFY(run(true, true));

        // Only the titles are sent, as UTF-8 without check marks: "Café" is unchecked in
        // popups.ini and goes up all the same.
        QCOMPARE(readAll(m_ftpRoot.filePath(QStringLiteral("zykbf.dat"))),
                 QByteArray("news\r\nCaf\xc3\xa9\r\n"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:%1/utilities/swatwing/"
                                                           "confirm.php?swgver=100000&user=zykbf")
                                                .arg(m_http.port()))});
        // Both boxes are answered at once by the asker, and the second answer lets the download
        // follow the upload in the same run.
        QCOMPARE(m_asked,
                 (QStringList{"Swat Wing|The Upload operation completed succesfuly. Swut Wing "
                              "will now open your browser to finish the operation",
                              "Swat Wing|Click the OK button to start the Download operation"}));
        QVERIFY(m_actions.contains(QStringLiteral("Uploading PopUps...")));
        QVERIFY(m_actions.contains(QStringLiteral("Launching Browser...")));
        // No banned list is fetched in administrator mode.
        QVERIFY(!m_actions.contains(QStringLiteral("Getting Banned PopUps...")));
        QCOMPARE(titles(m_engine->bannedList()), (QStringList{"Ban one", "Ban two"}));
        QCOMPARE(m_sync->downloadedText(), QStringLiteral("Downloaded: 3"));

        // Emptied so that the wait below ends with the box of the second upload and not with the
        // two already recorded.
        m_asked.clear();
        sync.cmdUploadBPClick();
        QVERIFY(QTest::qWaitFor([this] { return !m_asked.isEmpty(); }, 60000));
        QCOMPARE(m_asked, QStringList{"Swat Wing|Done.."});
        QCOMPARE(readAll(m_ftpRoot.filePath(QStringLiteral("banned.ini"))),
                 QByteArray("Ban one\r\nBan two\r\n"));
        // The FTP folder serves the whole class and init() rewrites only banned.ini there, so this
        // test clears away its own file.
        QFile::remove(m_ftpRoot.filePath(QStringLiteral("zykbf.dat")));
    }

    // What the server gets takes the place of the list there: a file not saved or read whole
    // is not sent, and the failure shows as a failed transfer does.
    void uploadSendsOnlyWholeFiles_data()
    {
        // "bannedPane" picks the button, "file" is the name a folder takes over, and "remote" is
        // what must not appear on the server.
        QTest::addColumn<bool>("bannedPane");
        QTest::addColumn<QString>("file"); // a folder in the data folder
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("said");
        QTest::newRow("popups.dat cannot be saved") << false << "popups.dat"
                                                    << "zykbf.dat"
                                                    << "popups.dat: Filename refers to a directory";
        QTest::newRow("banned.ini cannot be read") << true << "banned.ini"
                                                   << "banned.ini"
                                                   << "banned.ini: Is a directory";
        // The black list it would send is the empty one that stands in for the file.
        QTest::newRow("popups.ini could not be read") << false << "popups.ini"
                                                      << "zykbf.dat"
                                                      << "popups.ini: Is a directory";
    }
    void uploadSendsOnlyWholeFiles()
    {
        QFETCH(bool, bannedPane);
        QFETCH(QString, file);
        QFETCH(QString, remote);
        QFETCH(QString, said);
        pointAt(m_http.port(), m_ftp.port());
        // The result is ignored because popups.dat does not exist yet in its row.
        QFile::remove(data(file));
        QVERIFY(QDir().mkpath(data(file + QStringLiteral("/inside"))));
        const QString onServer = m_ftpRoot.filePath(remote);
        // init() has put a banned.ini on the server. With it gone, any upload at all would show as
        // a file under this name.
        QFile::remove(onServer);
        ListServerSync &sync = makeSync(true);
        // The two buttons are waited for differently: the upload of the banned list by its box,
        // the upload of the black list by the end of the run.
        if (bannedPane) {
            sync.cmdUploadBPClick();
            QVERIFY(QTest::qWaitFor([this] { return !m_asked.isEmpty(); }, 60000));
        } else {
            QVERIFY(run(true, false));
        }

        QCOMPARE(m_asked, QStringList{"Error|" + said});
        QCOMPARE(sync.actionText(), said);
        QVERIFY(!sync.ftpTransfer()->StillExecuting());
        QVERIFY(!QFile::exists(onServer));
        // The browser step must not follow an upload that failed.
        QVERIFY(m_opened.isEmpty());
    }

    void uploadBox_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("dontAskAgain");
        QTest::addColumn<QString>("ok2Upload");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("consent"); // -1: no dialog expected
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("refused");
        // Only ticking is refused with a message; in the next row, unticking says nothing.
        QTest::newRow("not administrator") << false << "0"
                                           << "1" << true << -1 << false << true;
        QTest::newRow("not administrator, untick") << false << "0"
                                                   << "1" << false << -1 << false << false;
        // When the question is not to be asked, OK2Upload decides alone: "0" means no, and any
        // number such as the "7" of the next row has to mean yes.
        QTest::newRow("do not ask, no consent") << true << "1"
                                                << "0" << true << -1 << false << false;
        QTest::newRow("do not ask, consent") << true << "1"
                                             << "7" << true << -1 << true << false;
        QTest::newRow("asked, yes") << true << "0"
                                    << "0" << true << 1 << true << false;
        // An empty DontAskAgain counts as not set, so the question comes. The answer no wins over
        // the stored "1".
        QTest::newRow("asked, no") << true << ""
                                   << "1" << true << 0 << false << false;
        QTest::newRow("untick asks nothing") << true << "0"
                                             << "0" << false << -1 << false << false;
    }
    void uploadBox()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, dontAskAgain);
        QFETCH(QString, ok2Upload);
        QFETCH(bool, ticked);
        QFETCH(int, consent);
        QFETCH(bool, result);
        QFETCH(bool, refused);
        set("Preferences", "DontAskAgain", dontAskAgain);
        set("Preferences", "OK2Upload", ok2Upload);
        ListServerSync &sync = makeSync(administrator);
        int dialogs = 0;
        // Answers within the call. In the rows with -1 it must not be called at all, which the
        // counter shows.
        sync.setConsentAsker([&](ListServerSync::ConsentReply reply) {
            ++dialogs;
            reply(consent == 1);
        });
        // Starts as the user left it and changes only through the callback. A ticked box that ends
        // up false was therefore unticked by chkUploadClick(), and this has happened by the time
        // the call returns.
        bool box = ticked;
        sync.chkUploadClick(ticked, [&](bool tick) { box = tick; });
        QCOMPARE(box, result);
        QCOMPARE(dialogs, consent < 0 ? 0 : 1);
        QCOMPARE(m_asked.contains(QStringLiteral(
                     "Operation not permitted|Uploading your black list is not possible right "
                     "now due to problems with our server.\r\nYou may select to download the "
                     "popups listed on our server though")),
                 refused);
    }
};

// Makes a QCoreApplication, whose event loop the transfers need, but no GUI application.
QTEST_GUILESS_MAIN(TestListServerSync)
#include "tst_listserversync.moc"
