#include "inifile.h"
#include "nodenetwork.h"
#include "programruns.h"
#include "programversion.h"
#include "testdisplay.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a program printed on standard output, empty when it failed.
QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The window numbers in xprop's "... window id # 0x400006, 0x400010" line.
QList<quint32> windowIds(const QString &xprop)
{
    QList<quint32> ids;
    const QRegularExpression number(QStringLiteral("0x[0-9a-f]+"));
    for (const QRegularExpressionMatch &match : number.globalMatch(xprop))
        ids.append(match.captured().toUInt(nullptr, 16));
    return ids;
}

// A port that no program listens on now: one the system handed out and took back.
QString freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return QString::number(probe.serverPort());
}

// Starts a test node on the address that connects to the program on the port, and waits until
// the program has answered the node's ping: a link it passes messages on to from then on.
bool linkNode(NodeProcess &node, const QTemporaryDir &home, const QString &address,
              const QString &port)
{
    const QString program = QStringLiteral("127.0.0.1:") + port;
    return writeNodeSettings(home, address, false, 4) &&
           !startNode(node, home, address,
                      {QStringLiteral("--verbose"), QStringLiteral("--connect"), program})
                .isEmpty() &&
           !waitLine(node, QStringLiteral("recv pong socket 0 ttl \\d+ hops 0 .*")).isEmpty();
}

// A data folder as a user's Corvalen keeps it: cached hosts, two queued downloads (none may
// start), the saved lists, and where the window stood with which graph lines.
struct KeptFolder
{
    QStringList hosts;
    QByteArray downloads;
    QByteArray settings;

    static KeptFolder make(const QString &port)
    {
        KeptFolder kept;
        for (int i = 1; i <= 12; ++i)
            kept.hosts << QStringLiteral("127.0.1.%1:6346").arg(i);
        kept.downloads = "File=first song.mp3;;4000000\r\nServer=127.0.0.9;6346;1;;False;0\r\n"
                         "File=second song.mp3;;5000000\r\nServer=127.0.0.9;6346;2;;False;0\r\n";
        kept.settings = "[General GUI]\r\nVersion=" + programVersionText().toUtf8() +
                        "\r\nGetHostnames=False\r\nGraphEnables=1;0;1;0;1;0;1;0\r\n"
                        "StartPosition=7200;600;900;6600\r\n"
                        "[Network]\r\nPort=" +
                        port.toUtf8() +
                        "\r\nLANEnvironment=True\r\nClientID=0123456789ABCDEF0123456789ABCDEF\r\n"
                        "[Hosts]\r\nAutoConnect=False\r\nSavedHosts=127.0.3.1:6346;127.0.3.2\r\n"
                        "AlwaysAllowHosts=127.0.2.1;127.0.2.2\r\n"
                        "[Downloads]\r\nMaximumTotalDownloads=0\r\n"
                        "[Searches]\r\nPermanentSpam=free music;cheap pills\r\n";
        return kept;
    }

    bool writeTo(const QString &home) const
    {
        return QDir().mkpath(home) &&
               writeFile(home + "/hosts.txt", hosts.join("\r\n").toUtf8() + "\r\n") &&
               writeFile(home + "/downloads.txt", downloads) &&
               writeFile(home + "/corvalen.ini", settings);
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

// Every "section/key" of a settings file with its value, the data folder in it as "HOME".
QMap<QString, QString> settingValues(const QByteArray &bytes, const QString &home)
{
    QMap<QString, QString> values;
    QString section;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
        const QString text = line.trimmed();
        if (text.startsWith(u'['))
            section = text.mid(1, text.indexOf(u']') - 1);
        else if (text.contains(u'='))
            values.insert(section + u'/' + text.section(u'=', 0, 0),
                          text.section(u'=', 1).replace(home, QLatin1String("HOME")));
    }
    return values;
}

// Corvalen on the folder; root's run has no capabilities, so that file modes hold for it too.
// With the library server's start held, the child made for it waits 300 ms before it leaves
// Corvalen's process group (strace delays that call), and the whole runs as a job of its own,
// which takes a stop as a terminal's Ctrl+C sends it: to every process of the job.
void startCorvalen(QProcess &corvalen, const QString &home, bool libraryStartHeld = false)
{
    QStringList command = {CORVALEN_BIN, "--home", home, "--bind", "127.0.0.1"};
    if (::geteuid() == 0)
        command = QStringList{"setpriv", "--bounding-set=-all", "--inh-caps=-all"} + command;
    if (libraryStartHeld) {
        // -I never: the job's Ctrl+C is for the programs, not for strace.
        const QString strace = "strace -f --seccomp-bpf -I never -o /dev/null -e trace=setpgid "
                               "-e inject=setpgid:delay_enter=300000";
        command = strace.split(u' ') + command;
        corvalen.setChildProcessModifier([] { ::setpgid(0, 0); });
        // LeakSanitizer cannot look at a program that is traced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString sanitizer = environment.value("ASAN_OPTIONS");
        environment.insert("ASAN_OPTIONS",
                           sanitizer.isEmpty() ? "detect_leaks=0" : sanitizer + ":detect_leaks=0");
        corvalen.setProcessEnvironment(environment);
    }
    corvalen.start(command.takeFirst(), command);
}

// Waits until the process's first child has made a child of its own.
bool waitForGrandchild(qint64 pid)
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        const QList<qint64> children = childrenOf(pid);
        if (!children.isEmpty() && !childrenOf(children.first()).isEmpty())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
}

// Reads the program's standard output until the line has come the given number of times.
bool waitForLine(QProcess &corvalen, QString &said, const QString &line, int times)
{
    const QRegularExpression pattern(QStringLiteral("^") + line,
                                     QRegularExpression::MultilineOption);
    while (said.count(pattern) < times) {
        if (!corvalen.waitForReadyRead(60000))
            return false;
        said += QString::fromUtf8(corvalen.readAllStandardOutput());
    }
    return true;
}

// Every open of a file in a folder while it lives, told by the system (inotify).
class OpenWatch
{
public:
    explicit OpenWatch(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                      IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE))
    {
    }
    ~OpenWatch() { ::close(m_fd); }
    bool watching() const { return m_watch >= 0; }
    // The names opened, read, written or made since the start, in order.
    QStringList names() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                names.append(event->len > 0 ? QFile::decodeName(event->name)
                                            : QStringLiteral("(the folder)"));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
    int m_watch;
};

// The kind of the name at path and who made it, without following it.
QString nameAt(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    const char *kind = S_ISLNK(status.st_mode)    ? "link"
                       : S_ISFIFO(status.st_mode) ? "FIFO"
                       : S_ISDIR(status.st_mode)  ? "folder"
                                                  : "file";
    return QStringLiteral("%1 of %2").arg(QLatin1String(kind)).arg(status.st_uid);
}

} // namespace

// The program as a user starts it (on the platform the test runs with): it runs until asked
// to stop, then saves what it keeps.
class tst_Corvalen : public QObject
{
    Q_OBJECT

private slots:
    void runsUntilStoppedAndKeepsItsIdentity_data();
    void runsUntilStoppedAndKeepsItsIdentity();
    void questionOfItsOwnIsOwnedByTheMainWindow();
    void stopKeepsWhatItKeeps_data();
    void stopKeepsWhatItKeeps();
    void othersNamesAreNeitherFollowedNorWaitedOn_data();
    void othersNamesAreNeitherFollowedNorWaitedOn();
    void folderThroughRootsLink();

private:
    // The settings a stop saves once start-up is over, from the kept folder.
    QMap<QString, QString> savedAfterAWholeStart(const KeptFolder &kept);
    // Stops Corvalen on the folder as the row asks; its standard error, or a null text when it
    // did not stop as it should.
    QString stopped(const QString &home, const QString &line, int times, int delayMs, int stop,
                    bool unreadableSettings, bool libraryStartHeld = false);

    QMap<QString, QString> m_savedAfterAWholeStart;
};

void tst_Corvalen::runsUntilStoppedAndKeepsItsIdentity_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("wholeGroup");
    QTest::newRow("SIGTERM to the program") << SIGTERM << false;
    // Ctrl+C in a terminal: SIGINT to every process of the job it started.
    QTest::newRow("SIGINT to its process group") << SIGINT << true;
    // The terminal it was started in closed.
    QTest::newRow("SIGHUP to the program") << SIGHUP << false;
}

void tst_Corvalen::runsUntilStoppedAndKeepsItsIdentity()
{
    QFETCH(int, stop);
    QFETCH(bool, wholeGroup);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath("home");
    const QString ini = home + "/corvalen.ini";
    QVERIFY(QDir().mkpath(home));
    // Listening on the loopback only, where the peers of a LAN count; no host names looked up.
    // A settings file of this version: no setup wizard.
    const QString port = freePort();
    QVERIFY(writeIniValue(ini, "Network", "Port", port));
    QVERIFY(writeIniValue(ini, "Network", "LANEnvironment", "True"));
    QVERIFY(writeIniValue(ini, "General GUI", "GetHostnames", "False"));
    QVERIFY(writeIniValue(ini, "General GUI", "Version", programVersionText()));

    QString firstId;
    for (int run = 0; run < 2; ++run) {
        QProcess corvalen;
        if (wholeGroup)
            corvalen.setChildProcessModifier([] { ::setpgid(0, 0); });
        corvalen.start(CORVALEN_BIN, {"--home", home, "--bind", "127.0.0.1"});
        QVERIFY(corvalen.waitForStarted());
        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromUtf8(corvalen.readAllStandardOutput()))
                                     .contains("Scanning Shared"),
                                 30000);
        QVERIFY2(said.contains(ini), qPrintable(said));
        // Start-up's progress comes on standard output too.
        QVERIFY2(said.contains("Loading GUI") && said.contains("Listening on port " + port),
                 qPrintable(said));

        // On the first run a host connects, and its pong puts it into the host cache. The
        // program passes the host's query on to another one only once it has read that pong.
        QTemporaryDir homeA;
        QTemporaryDir homeB;
        NodeProcess a(QStringLiteral(CORVNODE_BIN));
        NodeProcess b(QStringLiteral(CORVNODE_BIN));
        QString hostA;
        if (run == 0) {
            QVERIFY(linkNode(a, homeA, QStringLiteral("127.0.0.2"), port));
            QVERIFY(linkNode(b, homeB, QStringLiteral("127.0.0.3"), port));
            hostA = waitLine(a, QStringLiteral("listening 127\\.0\\.0\\.2:\\d+")).section(' ', 1);
            QVERIFY(!waitLine(a, QStringLiteral("sent pong socket 0 .*")).isEmpty());
            a.sendLine(QStringLiteral("query hangup"));
            QVERIFY(!waitLine(b, QStringLiteral("recv query socket 0 .*")).isEmpty());
        }

        const pid_t pid = pid_t(corvalen.processId());
        QCOMPARE(::kill(wholeGroup ? -pid : pid, stop), 0);
        QVERIFY(corvalen.waitForFinished(30000));
        QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
        QCOMPARE(corvalen.exitCode(), 0);
        said += QString::fromUtf8(corvalen.readAllStandardOutput());
        QVERIFY2(said.contains("Corvalen stopped"), qPrintable(said));
        // The library server's end on the way out is no death.
        const QString errors = QString::fromUtf8(corvalen.readAllStandardError());
        QVERIFY2(!errors.contains(QRegularExpression("corvdb (crashed|ended)")),
                 qPrintable(errors));
        QFile hosts(home + "/hosts.txt");
        QVERIFY(hosts.open(QIODevice::ReadOnly));
        if (run == 0) {
            const QByteArray saved = hosts.readAll();
            QVERIFY2(saved.contains(hostA.toLatin1()), saved.constData());
        }

        const QString id = readIniValue(ini, "Network", "ClientID", "");
        QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch());
        if (run == 0)
            firstId = id;
        else
            QCOMPARE(id, firstId);
    }
}

void tst_Corvalen::questionOfItsOwnIsOwnedByTheMainWindow()
{
    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString ini = home.filePath("corvalen.ini");
    QVERIFY(writeIniValue(ini, "Network", "Port", "0"));
    QVERIFY(writeIniValue(ini, "General GUI", "Version", programVersionText()));
    // Start-up ends by asking whether to connect: a question no click raised.
    QVERIFY(writeIniValue(ini, "Hosts", "AutoConnect", "False"));
    QProcess corvalen;
    QProcessEnvironment environment = display.environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    corvalen.setProcessEnvironment(environment);
    corvalen.start(CORVALEN_BIN, {"--home", home.path(), "--bind", "127.0.0.1"});
    QVERIFY(corvalen.waitForStarted());

    QString box;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(box = output("xdotool", {"search", "--name", "^Auto-Connect Disabled$"})).isEmpty(),
        60000);
    const QList<quint32> owner = windowIds(output("xprop", {"-id", box, "WM_TRANSIENT_FOR"}));
    QCOMPARE(owner.size(), 1);
    // The window it stays above and blocks is the main window the window manager shows, not
    // an unmapped window that stands for the whole program.
    const QString ownerId = QString::number(owner.first());
    QCOMPARE(output("xdotool", {"getwindowname", ownerId}), QStringLiteral("Corvalen"));
    QCOMPARE(output("xdotool", {"getwindowpid", ownerId}), QString::number(corvalen.processId()));
    QVERIFY(windowIds(output("xprop", {"-root", "_NET_CLIENT_LIST"})).contains(owner.first()));

    corvalen.terminate();
    QVERIFY(corvalen.waitForFinished(30000));
    QCOMPARE(corvalen.exitCode(), 0);
}

void tst_Corvalen::stopKeepsWhatItKeeps_data()
{
    QTest::addColumn<QString>("line"); // the start of the line the stop comes after
    QTest::addColumn<int>("times");    // 2: the second such line
    QTest::addColumn<int>("delayMs");  // from the line to the stop
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("unreadableSettings"); // made write-only before the stop
    QTest::addColumn<bool>("libraryStartHeld");   // the stop to the job while corvdb is made
    QTest::addColumn<bool>("portTaken");          // another program listens on its port
    QTest::addColumn<int>("runs");                // a race is run this many times

    const QList<std::pair<const char *, int>> lines = {{"Corvalen \\d", 1},
                                                       {"Loading Ini File", 1},
                                                       {"Loading GUI", 1},
                                                       {"Initializing Hosts", 1},
                                                       {"Initializing Uploads", 1},
                                                       {"Initializing Downloads", 1},
                                                       {"Initializing Searches", 1},
                                                       {"Initializing Monitor", 1},
                                                       {"Loading Saved Hosts", 1},
                                                       {"Loading Spam Settings", 1},
                                                       {"Loading Saved Hosts", 2},
                                                       {"Setting up main screen", 1},
                                                       {"Positioning main screen", 1},
                                                       {"Finalizing GUI Setup", 1},
                                                       {"Listening on port", 1},
                                                       {"Scanning Shared Files", 1}};
    // Ctrl+C, a hang-up and SIGTERM by turns.
    const int stops[] = {SIGINT, SIGHUP, SIGTERM};
    int row = 0;
    for (const auto &[line, times] : lines) {
        QTest::addRow("right after %s (%d)", line, times)
            << line << times << 0 << stops[row++ % 3] << false << false << false << 1;
    }
    for (int delayMs : {20, 50, 100, 200, 400, 800}) {
        QTest::addRow("%d ms after the first line", delayMs)
            << "Corvalen \\d" << 1 << delayMs << stops[row++ % 3] << false << false << false << 1;
    }
    QTest::newRow("corvalen.ini unreadable at the end of start-up")
        << "Scanning Shared Files" << 1 << 0 << SIGTERM << true << false << false << 1;
    // Ctrl+C comes while Corvalen makes the library server's process, which has not yet left the
    // terminal's job: a race, run again and again.
    QTest::newRow("Ctrl+C while the library server is started")
        << "Loading Ini File" << 1 << 0 << SIGINT << false << true << false << 30;
    // The port taken, start-up opens the options dialog on its port page, a window that hides
    // rather than closes, while the splash is still up; the stop comes before start-up has read
    // the saved data. In which order the end meets the two windows changes from run to run.
    QTest::newRow("right after Setting up main screen, its port taken")
        << "Setting up main screen" << 1 << 0 << SIGTERM << false << false << true << 10;
}

// A stop at any moment of start-up ends the program as usual and loses nothing it keeps: a
// stop before start-up has read a file waits for it, rather than saving what the run has not
// read over it. A settings file that cannot be read at the stop is kept as it is, and said so.
void tst_Corvalen::stopKeepsWhatItKeeps()
{
    QFETCH(QString, line);
    QFETCH(int, times);
    QFETCH(int, delayMs);
    QFETCH(int, stop);
    QFETCH(bool, unreadableSettings);
    QFETCH(bool, libraryStartHeld);
    QFETCH(bool, portTaken);
    QFETCH(int, runs);
    // One port for every row: the settings saved after a whole start hold it.
    static const QString port = freePort();
    const KeptFolder kept = KeptFolder::make(port);
    const QMap<QString, QString> later = savedAfterAWholeStart(kept);
    QVERIFY(!later.isEmpty());
    QTcpServer taker;
    if (portTaken)
        QVERIFY(taker.listen(QHostAddress::LocalHost, port.toUShort()));
    for (int run = 1; run <= runs; ++run) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath("home");
        QVERIFY(kept.writeTo(home));

        const QString errors =
            stopped(home, line, times, delayMs, stop, unreadableSettings, libraryStartHeld);
        QVERIFY2(!errors.isNull(), qPrintable(QStringLiteral("run %1 of %2").arg(run).arg(runs)));
        const QByteArray hosts = fileBytes(home + "/hosts.txt");
        for (const QString &host : kept.hosts)
            QVERIFY2(hosts.contains(host.toUtf8() + "\r\n"), hosts.constData());
        const QByteArray downloads = fileBytes(home + "/downloads.txt");
        for (const char *name : {"File=first song.mp3;", "File=second song.mp3;"})
            QVERIFY2(downloads.contains(name), downloads.constData());
        const QString ini = home + "/corvalen.ini";
        if (unreadableSettings) {
            QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(fileBytes(ini), kept.settings);
            const QString told = "cannot save " + ini + ": cannot read it: Permission denied";
            QVERIFY2(errors.count(told) == 1 && errors.count(ini) == 1, qPrintable(errors));
            continue;
        }
        const QMap<QString, QString> before = settingValues(kept.settings, home);
        const QMap<QString, QString> after = settingValues(fileBytes(ini), home);
        const auto valueIn = [](const QMap<QString, QString> &values, const QString &key) {
            return values.contains(key) ? std::optional(values.value(key)) : std::nullopt;
        };
        for (const QString &key : QSet<QString>(before.keyBegin(), before.keyEnd()) +
                                      QSet<QString>(after.keyBegin(), after.keyEnd())) {
            const std::optional<QString> value = valueIn(after, key);
            QVERIFY2(value == valueIn(before, key) || value == valueIn(later, key),
                     qPrintable(key + '=' + value.value_or("(none)")));
        }
    }
}

QMap<QString, QString> tst_Corvalen::savedAfterAWholeStart(const KeptFolder &kept)
{
    if (m_savedAfterAWholeStart.isEmpty()) {
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        if (kept.writeTo(home) &&
            !stopped(home, "Scanning Shared Files", 1, 0, SIGTERM, false).isNull())
            m_savedAfterAWholeStart = settingValues(fileBytes(home + "/corvalen.ini"), home);
    }
    return m_savedAfterAWholeStart;
}

QString tst_Corvalen::stopped(const QString &home, const QString &line, int times, int delayMs,
                              int stop, bool unreadableSettings, bool libraryStartHeld)
{
    QProcess corvalen;
    startCorvalen(corvalen, home, libraryStartHeld);
    QString said;
    if (!corvalen.waitForStarted() || !waitForLine(corvalen, said, line, times)) {
        qWarning("no line %s: %s", qPrintable(line), qPrintable(said));
        return {};
    }
    if (delayMs > 0)
        QThread::msleep(delayMs);
    if (unreadableSettings)
        QFile::setPermissions(home + "/corvalen.ini", QFile::WriteOwner);
    const pid_t pid = pid_t(corvalen.processId());
    if (libraryStartHeld && !waitForGrandchild(pid)) {
        qWarning("no library server started: %s", qPrintable(said));
        return {};
    }
    ::kill(libraryStartHeld ? -pid : pid, stop);
    if (!corvalen.waitForFinished(60000) || corvalen.exitStatus() != QProcess::NormalExit ||
        corvalen.exitCode() != 0) {
        qWarning("did not stop as it should (status %d, %s): %s\n%s", corvalen.exitCode(),
                 corvalen.exitStatus() == QProcess::NormalExit ? "ended" : "crashed",
                 qPrintable(said), corvalen.readAllStandardError().constData());
        return {};
    }
    said += QString::fromUtf8(corvalen.readAllStandardOutput());
    if (!said.contains("Corvalen stopped")) {
        qWarning("no stop line: %s", qPrintable(said));
        return {};
    }
    return QString::fromUtf8(corvalen.readAllStandardError());
}

void tst_Corvalen::othersNamesAreNeitherFollowedNorWaitedOn_data()
{
    QTest::addColumn<QString>("settings"); // what stands at corvalen.ini
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("told"); // each line, HOME the data folder
    QTest::newRow("corvalen.ini another user's link")
        << "link" << 1 << QStringList{"HOME/corvalen.ini: a link made by another user"};
    QTest::newRow("corvalen.ini a FIFO")
        << "FIFO" << 1 << QStringList{"HOME/corvalen.ini: not a regular file"};
    QTest::newRow("the other kept files and the log folder")
        << "file" << 0
        << QStringList{"cannot read HOME/hosts.txt: a link made by another user",
                       "cannot read HOME/downloads.txt: not a regular file",
                       "cannot save HOME/MyWebpage.html: a link made by another user",
                       "cannot append to HOME/logs/uploads.txt: HOME/logs: a link made by "
                       "another user"};
}

// The user's run on a data folder the user's group may write in, where another member (root
// here) put links to the user's files outside in place of kept files and the log folder, and
// FIFOs: nothing is read or written through the links, nothing waits on a FIFO, and each name
// is told at once. Settings that cannot be read end the start.
void tst_Corvalen::othersNamesAreNeitherFollowedNorWaitedOn()
{
    QFETCH(QString, settings);
    QFETCH(int, status);
    QFETCH(QStringList, told);
    if (::geteuid() != 0)
        QSKIP("another user's names are made as root");
    constexpr uid_t user = 65534;
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString home = dir.filePath("home");
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(outside + "/logs"));
    const QString port = freePort();
    const QByteArray ownSettings = "[General GUI]\r\nVersion=" + programVersionText().toUtf8() +
                                   "\r\nGetHostnames=False\r\n[Network]\r\nPort=" + port.toUtf8() +
                                   "\r\nLANEnvironment=True\r\n[Hosts]\r\nAutoConnect=False\r\n";
    // The user's files outside the folder; the settings there share the folder they are in.
    const QMap<QString, QByteArray> outsideFiles = {
        {"corvalen.ini",
         ownSettings + "[Shared]\r\nSharedDirectories=" + outside.toUtf8() + "\r\n"},
        {"hosts.txt", "127.0.0.9:6346\r\n"},
        {"MyWebpage.html", "<html>the user's own page</html>\r\n"},
        {"logs/uploads.txt", "127.0.0.9 - - [01/Jan/2026:00:00:00 -0000] \"GET / HTTP/1.0\"\r\n"}};
    for (auto it = outsideFiles.cbegin(); it != outsideFiles.cend(); ++it)
        QVERIFY(KeptFolder::writeFile(outside + '/' + it.key(), it.value()));
    if (settings == "file")
        QVERIFY(KeptFolder::writeFile(home + "/corvalen.ini", ownSettings));
    for (const QString &path :
         {outside, outside + "/logs", outside + "/corvalen.ini", outside + "/hosts.txt",
          outside + "/MyWebpage.html", outside + "/logs/uploads.txt", home + "/corvalen.ini"}) {
        if (QFile::exists(path))
            QCOMPARE(::chown(QFile::encodeName(path).constData(), user, user), 0);
    }
    QVERIFY(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The user's folder, which the group may write in.
    QCOMPARE(::chown(QFile::encodeName(home).constData(), user, user), 0);
    QCOMPARE(::chmod(QFile::encodeName(home).constData(), 02775), 0);
    // The other member's names.
    QStringList links = {"hosts.txt", "MyWebpage.html", "logs"};
    QStringList fifos = {"downloads.txt"};
    if (settings == "link")
        links.append("corvalen.ini");
    if (settings == "FIFO")
        fifos.append("corvalen.ini");
    for (const QString &name : std::as_const(links))
        QVERIFY(QFile::link(outside + '/' + name, home + '/' + name));
    for (const QString &name : std::as_const(fifos))
        QCOMPARE(::mkfifo(QFile::encodeName(home + '/' + name).constData(), 0666), 0);
    QMap<QString, QString> names;
    for (const QString &name : links + fifos)
        names.insert(name, nameAt(home + '/' + name));
    const OpenWatch outsideOpens(outside);
    const OpenWatch logOpens(outside + "/logs");
    QVERIFY(outsideOpens.watching() && logOpens.watching());

    // The programs where the user may run them: a checkout can lie in a folder only root may
    // enter (root's home), and Corvalen looks for corvdb beside itself.
    const QString programs = dir.filePath("programs");
    QVERIFY(QDir().mkpath(programs));
    for (const QString &program : {QStringLiteral(CORVALEN_BIN), QStringLiteral(CORVDB_BIN)})
        QVERIFY(QFile::copy(program, programs + '/' + QFileInfo(program).fileName()));

    QProcess corvalen;
    const QStringList asUser = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    corvalen.start("setpriv", asUser + QStringList{programs + "/corvalen", "--home", home, "--bind",
                                                   "127.0.0.1"});
    QVERIFY(corvalen.waitForStarted());
    const auto stopAnyway = qScopeGuard([&] {
        // A start that waits on a FIFO is let go.
        for (const QString &name : std::as_const(fifos))
            ::close(::open(QFile::encodeName(home + '/' + name).constData(), O_RDWR | O_NONBLOCK));
        corvalen.kill();
        corvalen.waitForFinished(30000);
    });
    QString errors;
    const auto toldAll = [&] {
        errors += QString::fromUtf8(corvalen.readAllStandardError());
        for (const QString &line : told) {
            if (!errors.contains(QString(line).replace("HOME", home)))
                return false;
        }
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    if (status == 0) {
        QString said;
        const bool started = waitForLine(corvalen, said, "Scanning Shared Files", 1);
        errors += QString::fromUtf8(corvalen.readAllStandardError());
        QVERIFY2(started, qPrintable(said + errors));
        // A request to the web interface is logged.
        QTcpSocket request;
        request.connectToHost(QHostAddress::LocalHost, port.toUShort());
        QVERIFY(request.waitForConnected(30000));
        request.write("GET / HTTP/1.0\r\n\r\n");
        QVERIFY(request.waitForBytesWritten(30000));
        QTRY_VERIFY2_WITH_TIMEOUT(toldAll(), qPrintable(errors), 60000);
        QCOMPARE(::kill(pid_t(corvalen.processId()), SIGTERM), 0);
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(toldAll(), qPrintable(errors), 30000);
    }
    QVERIFY2(corvalen.state() == QProcess::NotRunning || corvalen.waitForFinished(30000),
             qPrintable(errors));
    qInfo("ended after %lld ms", clock.elapsed());
    errors += QString::fromUtf8(corvalen.readAllStandardError());
    QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvalen.exitCode(), status);

    // Before the test's own reads below.
    QCOMPARE((outsideOpens.names() + logOpens.names()).join(QStringLiteral(", ")), QString());
    for (auto it = outsideFiles.cbegin(); it != outsideFiles.cend(); ++it)
        QCOMPARE(fileBytes(outside + '/' + it.key()), it.value());
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        QCOMPARE(nameAt(home + '/' + it.key()), it.value());
}

// A data folder given by a link root made to the user's own folder is that folder, whoever made
// the link: Corvalen makes its temporary folder, its log folder and the upload log there, and
// corvdb its page.
void tst_Corvalen::folderThroughRootsLink()
{
    if (::geteuid() != 0)
        QSKIP("root's link and the user's run are made as root");
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString folder = dir.filePath("mine");
    QVERIFY(QDir().mkpath(folder));
    const QString port = freePort();
    QVERIFY(KeptFolder::writeFile(folder + "/corvalen.ini",
                                  "[General GUI]\r\nVersion=" + programVersionText().toUtf8() +
                                      "\r\nGetHostnames=False\r\n[Network]\r\nPort=" +
                                      port.toUtf8() + "\r\n[Hosts]\r\nAutoConnect=False\r\n"));
    for (const QString &path : {folder, folder + "/corvalen.ini"})
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    const QString link = dir.filePath("link");
    QVERIFY(QFile::link(folder, link));
    // The programs where the user may run them, corvdb beside Corvalen.
    const QString programs = dir.filePath("programs");
    QVERIFY(QDir().mkpath(programs));
    for (const QString &program : {QStringLiteral(CORVALEN_BIN), QStringLiteral(CORVDB_BIN)})
        QVERIFY(QFile::copy(program, programs + '/' + QFileInfo(program).fileName()));

    QProcess corvalen;
    corvalen.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                               programs + "/corvalen", "--home", link, "--bind", "127.0.0.1"});
    QVERIFY(corvalen.waitForStarted());
    const auto stopAnyway = qScopeGuard([&] {
        corvalen.kill();
        corvalen.waitForFinished(30000);
    });
    QString said;
    QVERIFY2(waitForLine(corvalen, said, "Scanning Shared Files", 1),
             qPrintable(said + corvalen.readAllStandardError()));
    QTcpSocket request;
    request.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QVERIFY(request.waitForConnected(30000));
    request.write("GET / HTTP/1.0\r\n\r\n");
    QVERIFY(request.waitForBytesWritten(30000));
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(folder + "/logs/uploads.txt").contains("GET / "), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/MyWebpage.html"), 60000);
    QCOMPARE(::kill(pid_t(corvalen.processId()), SIGTERM), 0);
    QVERIFY(corvalen.waitForFinished(30000));
    const QString errors = QString::fromUtf8(corvalen.readAllStandardError());
    QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvalen.exitCode(), 0);
    QVERIFY2(!errors.contains("cannot "), qPrintable(errors));
    QVERIFY(QFileInfo(folder + "/temp").isDir());
    QVERIFY(fileBytes(folder + "/corvalen.ini").contains("Port=" + port.toUtf8()));
    QVERIFY(QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(tst_Corvalen)
#include "tst_corvalen.moc"
