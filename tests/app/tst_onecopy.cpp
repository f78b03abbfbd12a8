#include "inifile.h"
#include "programversion.h"
#include "screenshotpath.h"
#include "testdisplay.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int StartMs = 60000;

// Every file under the folder with its bytes.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

// A data folder whose settings need no wizard and open no listening port.
bool prepareHome(const QString &home)
{
    const QString ini = home + QStringLiteral("/corvalen.ini");
    return QDir().mkpath(home) && writeIniValue(ini, "Network", "Port", "0") &&
           writeIniValue(ini, "General GUI", "Version", programVersionText());
}

// Starts Corvalen on the folder and waits until start-up is over.
bool startUp(QProcess &corvalen, const QString &home)
{
    corvalen.start(
        QStringLiteral(CORVALEN_BIN),
        {QStringLiteral("--home"), home, QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    if (!corvalen.waitForStarted())
        return false;
    QString said;
    return QTest::qWaitFor(
        [&] {
            said += QString::fromUtf8(corvalen.readAllStandardOutput());
            return said.contains(QLatin1String("Scanning Shared"));
        },
        StartMs);
}

// Waits for the program's box (its own window, shown by the window manager: a title names no
// process) and answers it with Enter as a keyboard gives it, to the focused box. The box closes
// on the press: a key sent to its window would name a window gone by the release. Empty when
// answered, else what went wrong. With a name, the screen is kept as that screenshot first.
QString answerBox(const TestDisplay &display, QProcess &program, const QString &screenshot = {})
{
    quint32 box = 0;
    const auto shownOrEnded = [&] {
        box = display.managedWindowOf(program.processId());
        return box || program.state() != QProcess::Running;
    };
    if (!QTest::qWaitFor(shownOrEnded, StartMs) || !box)
        return program.state() == QProcess::Running
                   ? QStringLiteral("it shows no box")
                   : QStringLiteral("it ended with %1 before its box: %2")
                         .arg(program.exitCode())
                         .arg(QString::fromUtf8(program.readAllStandardError()));
    if (!display.activate(box, StartMs))
        return QStringLiteral("its box takes no focus");
    if (!screenshot.isEmpty()) {
        QProcess import;
        import.setProcessEnvironment(display.environment());
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                screenshotPath(screenshot)});
        import.waitForFinished(StartMs);
    }
    QProcess answer;
    answer.setProcessEnvironment(display.environment());
    answer.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    if (!answer.waitForFinished(StartMs) || answer.exitCode() != 0)
        return QStringLiteral("xdotool failed");
    return {};
}

// For a program whose windows are seen on the display, which asks the user in its boxes.
QProcessEnvironment onScreen(const TestDisplay &display)
{
    QProcessEnvironment env = display.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// How a row makes the data folder unusable.
enum class Unusable
{
    ReadOnlyFolder, // no lock file can be made
    DeadCopysLock,  // a lock left by a copy that no longer runs, in a read-only folder
    FolderInPlace,  // a folder stands where the named file is read
    FileAbove       // the data folder cannot be made: a file stands where a folder above it is
};

// A lock that no process holds, which a start once took for a running copy's.
enum class DeadLock
{
    EmptyFromTheFuture, // a start killed before it wrote its lock, dated ahead of the clock
    OwnProcessId,       // it names the start's own process id (a fresh process namespace)
    LiveRootProcess     // root's, naming a process of root's that is no copy
};

// Each program by its executable and the name it goes by.
const QMap<QString, QStringList> &programs()
{
    static const QMap<QString, QStringList> known = {
        {QStringLiteral("corvalen"), {CORVALEN_BIN, QStringLiteral("Corvalen")}},
        {QStringLiteral("corvnode"), {CORVNODE_BIN, QStringLiteral("corvnode")}},
        {QStringLiteral("swatwing"), {SWATWING_BIN, QStringLiteral("Swat Wing")}},
        {QStringLiteral("tarnbell"), {TARNBELL_BIN, QStringLiteral("Tarnbell")}}};
    return known;
}

// The lock a copy of the program leaves in the folder, as QLockFile writes it.
bool writeLock(const QString &path, qint64 pid, const QString &program)
{
    QFile lock(path);
    return lock.open(QIODevice::WriteOnly) &&
           lock.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' +
                      QSysInfo::machineHostName().toUtf8() + '\n') > 0;
}

// unshare -rm gives a mount namespace without privileges where user namespaces are allowed;
// root's own access checks pass a folder it may not write, a read-only mount stops it.
bool canMountPrivately()
{
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-rm"), QStringLiteral("true")}) == 0;
}

// A process id that no process has: one that ended.
qint64 endedProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    if (!ended.waitForStarted())
        return 0;
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}

// Settings of each program's own, so that the folder holds what a start would rewrite.
bool seedSettings(const QString &program, const QString &home)
{
    if (program == QLatin1String("corvalen") || program == QLatin1String("corvnode"))
        return prepareHome(home);
    if (program == QLatin1String("swatwing"))
        return writeIniValue(home + QStringLiteral("/swatwing.ini"), "Preferences", "ShowInTray",
                             "False")
            .saved();
    return writeIniValue(home + QStringLiteral("/Tarnbell.ini"), "General", "Interval", "5")
        .saved();
}

// The test node's command on the folder; it listens on a port of the system's choice.
QStringList nodeCommand(const QString &home)
{
    return {QStringLiteral(CORVNODE_BIN), QStringLiteral("--home"),    home,
            QStringLiteral("--bind"),     QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
            QStringLiteral("0")};
}

// A command's prefix that runs it as another user, with that group and no other.
QStringList asUser(int uid, int gid)
{
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
            QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups")};
}

void startCommand(QProcess &process, const QStringList &command)
{
    process.start(command.first(), command.mid(1));
}

// The folder and everything in it become the user's, and its group may write there.
bool giveFolder(const QString &folder, int uid, int gid)
{
    for (const QString &path : filesUnder(folder).keys() + QStringList{folder}) {
        if (::chown(QFile::encodeName(path).constData(), uid_t(uid), gid_t(gid)) != 0 ||
            ::chmod(QFile::encodeName(path).constData(), path == folder ? 02770 : 0660) != 0)
            return false;
    }
    return true;
}

// Empty when the test node runs on its folder (it has said its first line) and then quits with
// status 0 when asked, else what it did.
QString runsAndQuits(QProcess &node)
{
    if (!node.waitForStarted() ||
        !QTest::qWaitFor(
            [&node] { return node.canReadLine() || node.state() != QProcess::Running; }, StartMs) ||
        node.state() != QProcess::Running)
        return QStringLiteral("it does not run: ") + QString::fromUtf8(node.readAllStandardError());
    node.write("quit\n");
    if (!node.waitForFinished(30000) || node.exitCode() != 0)
        return QStringLiteral("it does not quit");
    return {};
}

// Empty when the test node ended as a start that another copy's lock keeps out ends.
QString refusedForARunningCopy(QProcess &node)
{
    if (node.state() != QProcess::NotRunning && !node.waitForFinished(30000))
        return QStringLiteral("it runs");
    const QString said = QString::fromUtf8(node.readAllStandardError());
    if (node.exitCode() != 1 ||
        !said.contains(QLatin1String("another running copy holds the data folder")))
        return QStringLiteral("it ended with %1: %2").arg(node.exitCode()).arg(said);
    return {};
}

// Whether unshare may make a user and process namespace with /proc of its own here.
bool canStartInAFreshProcessNamespace()
{
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-rpf"), QStringLiteral("--mount-proc"),
                              QStringLiteral("true")}) == 0;
}

bool stop(QProcess &corvalen)
{
    corvalen.terminate();
    return corvalen.waitForFinished(30000) && corvalen.exitStatus() == QProcess::NormalExit &&
           corvalen.exitCode() == 0;
}

} // namespace

Q_DECLARE_METATYPE(Unusable)
Q_DECLARE_METATYPE(DeadLock)

// One running copy per data folder: a second start, of the client or of the test node, leaves
// the folder as the running copy keeps it; a copy that was killed does not keep it; a folder
// that no copy holds but none can use is told by each program.
class tst_OneCopy : public QObject
{
    Q_OBJECT

private slots:
    void secondStartOnHeldFolderWritesNothing();
    void killedCopysLockIsTakenOver();
    void anotherUsersCopy_data();
    void anotherUsersCopy();
    void startsRacingForADeadLock();
    void privateLockOfARunningCopy_data();
    void privateLockOfARunningCopy();
    void startHeldUpWhileTakingItsLock();
    void deadLockIsTakenOver_data();
    void deadLockIsTakenOver();
    void unusableFolderIsTold_data();
    void unusableFolderIsTold();
};

void tst_OneCopy::secondStartOnHeldFolderWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    QProcess first;
    QVERIFY(startUp(first, home));
    // The first copy settles: its library server has written the page of shared files.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + QStringLiteral("/MyWebpage.html")), StartMs);
    QTest::qWait(500);
    const QMap<QString, QByteArray> before = filesUnder(home);
    QVERIFY(before.contains(home + QStringLiteral("/corvalen.ini")));

    // The second client is a user's second start: its box is answered with Enter.
    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcess second;
    second.setProcessEnvironment(onScreen(display));
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(CORVALEN_BIN), {QStringLiteral("--home"), home});
    QVERIFY(second.waitForStarted());
    const QString unanswered = answerBox(display, second);
    QVERIFY2(unanswered.isEmpty(), qPrintable(QStringLiteral("the second copy: ") + unanswered));
    // Answered, it ends at once, without a time-out of its own; the bound leaves room for a
    // sanitizer build's exit on a loaded machine (how long the box took to come up depends on
    // the machine's load; it is printed).
    QElapsedTimer ending;
    ending.start();
    QVERIFY(second.waitForFinished(30000));
    QVERIFY2(ending.elapsed() < 20000, qPrintable(QString::number(ending.elapsed())));
    qInfo("second start: %lld ms from start to end", clock.elapsed());
    const QString complaint = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(complaint.contains(QLatin1String("Corvalen is already running with this data folder")),
             qPrintable(complaint));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!second.readAllStandardOutput().contains("Loading"));

    // The test node keeps to the same rule; on a folder of its own it runs beside.
    QProcess node;
    node.start(QStringLiteral(CORVNODE_BIN),
               {QStringLiteral("--home"), home, QStringLiteral("--bind"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(node.waitForFinished(30000));
    QCOMPARE(node.exitCode(), 1);
    const QString nodeSaid = QString::fromUtf8(node.readAllStandardError());
    QVERIFY2(nodeSaid.contains(QLatin1String("another running copy holds the data folder")),
             qPrintable(nodeSaid));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QProcess beside;
    beside.start(QStringLiteral(CORVNODE_BIN),
                 {QStringLiteral("--home"), elsewhere.path(), QStringLiteral("--bind"),
                  QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(beside.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(beside.canReadLine() || beside.state() != QProcess::Running, StartMs);
    QCOMPARE(beside.state(), QProcess::Running);
    beside.write("quit\n");
    QVERIFY(beside.waitForFinished(30000));
    QCOMPARE(beside.exitCode(), 0);

    QCOMPARE(filesUnder(home), before);
    QVERIFY(stop(first));
}

void tst_OneCopy::killedCopysLockIsTakenOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    // The private folder of the library server's socket is made in the temporary folder.
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporary));
    const auto socketFolders = [&temporary] {
        return QDir(temporary).entryList({QStringLiteral("corvdb-*")}, QDir::Dirs);
    };
    {
        QProcess killed;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        killed.setProcessEnvironment(environment);
        QVERIFY(startUp(killed, home));
        QVERIFY(!socketFolders().isEmpty());
        killed.kill();
        QVERIFY(killed.waitForFinished(30000));
    }
    // The library server ends by itself once its client is gone, and takes its folder along.
    QTRY_VERIFY_WITH_TIMEOUT(socketFolders().isEmpty(), 30000);
    QVERIFY(QFile::exists(home + QStringLiteral("/corvalen.lock")));
    QProcess again;
    QVERIFY(startUp(again, home));
    QVERIFY(stop(again));
    QVERIFY(!QFile::exists(home + QStringLiteral("/corvalen.lock")));
}

void tst_OneCopy::anotherUsersCopy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("copyRuns");
    QTest::addColumn<QString>("said"); // on standard error
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("request"); // the file a second start leaves its request in
    QTest::addColumn<int>("lockMode");
    QTest::newRow("Corvalen, another user's copy runs")
        << "corvalen" << true << "Corvalen is already running with this data folder" << 0 << ""
        << 0644;
    QTest::newRow("corvnode, another user's copy runs")
        << "corvnode" << true << "another running copy holds the data folder" << 1 << "" << 0644;
    QTest::newRow("Swatwing, another user's copy runs")
        << "swatwing" << true << "" << 0 << "swatwing.ini" << 0644;
    QTest::newRow("Tarnbell, another user's copy runs")
        << "tarnbell" << true << "" << 0 << "" << 0644;
    QTest::newRow("corvnode, another user's copy ended")
        << "corvnode" << false << "" << 0 << "" << 0644;
    // An older copy's lock, which only its user may open: the system's table of held locks tells.
    QTest::newRow("corvnode, another user's copy runs, its lock private")
        << "corvnode" << true << "another running copy holds the data folder" << 1 << "" << 0600;
    QTest::newRow("corvnode, another user's copy ended, its lock private")
        << "corvnode" << false << "" << 0 << "" << 0600;
}

// The sudo mistake: a copy of another user (root) has the folder. A start leaves the folder to
// it as to any running copy. Once it has ended, its lock, which this user may not write, is
// taken over all the same.
void tst_OneCopy::anotherUsersCopy()
{
    QFETCH(QString, program);
    QFETCH(bool, copyRuns);
    QFETCH(QString, said);
    QFETCH(int, status);
    QFETCH(QString, request);
    QFETCH(int, lockMode);
    if (::geteuid() != 0)
        QSKIP("a process and a file of another user are made as root");
    if (!canMountPrivately())
        QSKIP("unshare is not allowed here (no user namespaces): every process can be looked "
              "into");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(seedSettings(program, home));
    const bool node = program == QLatin1String("corvnode");
    const QString lockName = node ? QStringLiteral("corvalen") : program;
    const QString lock = home + u'/' + lockName + QStringLiteral(".lock");
    // The other user's copy: a process of nobody's, which holds the lock as a copy does.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    QVERIFY(writeLock(lock, endedProcessId(), lockName));
    QVERIFY(::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(lock).constData(), mode_t(lockMode)) == 0);
    QProcess other;
    if (copyRuns) {
        startCommand(other, asUser(65534, 65534) +
                                QStringList{QStringLiteral("flock"), QStringLiteral("--no-fork"),
                                            lock, QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("echo held; exec sleep 300")});
        QVERIFY(other.waitForReadyRead(StartMs));
    }
    QMap<QString, QByteArray> before = filesUnder(home);

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcess started;
    started.setProcessEnvironment(onScreen(display));
    // In a user namespace of its own the program has root's files but none of root's powers:
    // it is the user who may not look into nobody's processes nor write nobody's files.
    QStringList arguments = {QStringLiteral("-r"), programs()[program].at(0),
                             QStringLiteral("--home"), home};
    if (node)
        arguments << QStringLiteral("--bind") << QStringLiteral("127.0.0.1")
                  << QStringLiteral("--port") << QStringLiteral("0");
    started.start(QStringLiteral("unshare"), arguments);
    QVERIFY(started.waitForStarted());
    if (program == QLatin1String("corvalen")) {
        const QString unanswered = answerBox(display, started);
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered));
    }
    if (!copyRuns) {
        QTRY_VERIFY_WITH_TIMEOUT(started.canReadLine() || started.state() != QProcess::Running,
                                 StartMs);
        QCOMPARE(started.state(), QProcess::Running);
        started.write("quit\n");
    }
    const bool ended = started.waitForFinished(30000);
    if (!ended)
        started.kill();
    other.kill();
    other.waitForFinished();
    QVERIFY2(ended, "it runs on the folder");
    const QString complaint = QString::fromUtf8(started.readAllStandardError());
    QVERIFY2(said.isEmpty() ? !complaint.contains(QLatin1String("data folder"))
                            : complaint.contains(said),
             qPrintable(complaint));
    QCOMPARE(started.exitStatus(), QProcess::NormalExit);
    QCOMPARE(started.exitCode(), status);
    if (!copyRuns) {
        QVERIFY(!QFile::exists(lock));
        return;
    }
    QMap<QString, QByteArray> after = filesUnder(home);
    if (!request.isEmpty()) {
        after.remove(home + u'/' + request);
        before.remove(home + u'/' + request);
    }
    QCOMPARE(after, before);
}

// Starts at once on a folder whose lock a dead copy left: one takes it over and runs, and each
// other one sees it as a running copy, never as a dead one. As root the folder is another
// user's and the dead lock root's, which only the folder lets that user take away; half of the
// starts are that user's.
void tst_OneCopy::startsRacingForADeadLock()
{
    constexpr int Rounds = 30;
    constexpr int Starts = 4;
    const bool asRoot = ::geteuid() == 0;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    if (asRoot) {
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther |
                                                      QFile::ExeGroup));
        for (const QString &path : filesUnder(home).keys() + QStringList{home})
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    }
    const QString lock = home + QStringLiteral("/corvalen.lock");
    const QStringList node = nodeCommand(home);
    for (int round = 0; round < Rounds; ++round) {
        QVERIFY(writeLock(lock, endedProcessId(), QStringLiteral("corvnode")));
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < Starts; ++i) {
            auto start = std::make_unique<QProcess>();
            startCommand(*start, asRoot && i % 2 == 0 ? asUser(65534, 65534) + node : node);
            starts.push_back(std::move(start));
        }
        const auto ended = [&starts] {
            return std::count_if(starts.begin(), starts.end(), [](const auto &start) {
                return start->state() == QProcess::NotRunning;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended() >= Starts - 1, StartMs);
        QTest::qWait(200);
        QCOMPARE(ended(), Starts - 1);
        for (const auto &start : starts) {
            if (start->state() == QProcess::NotRunning) {
                const QString said = QString::fromUtf8(start->readAllStandardError());
                QVERIFY2(start->exitCode() == 1 &&
                             said.contains(QLatin1String("another running copy holds the data "
                                                         "folder")),
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(said)));
                continue;
            }
            start->write("quit\n");
            QVERIFY(start->waitForFinished(30000));
            QCOMPARE(start->exitCode(), 0);
        }
        QVERIFY(!QFile::exists(lock));
    }
}

void tst_OneCopy::privateLockOfARunningCopy_data()
{
    QTest::addColumn<int>("runner"); // 0: root
    QTest::addColumn<int>("starter");
    QTest::newRow("root's copy, a user's start") << 0 << 65534;
    QTest::newRow("a user's copy, another user's start") << 65534 << 65533;
}

// A copy started under a strict umask (077, as hardening guides ask, or root's sudo run) makes
// its lock in a folder that another user may use too: that user's start sees the copy running.
void tst_OneCopy::privateLockOfARunningCopy()
{
    QFETCH(int, runner);
    QFETCH(int, starter);
    if (::geteuid() != 0)
        QSKIP("processes of two users are started as root");
    constexpr int SharedGroup = 100;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    QVERIFY(giveFolder(home, 65534, SharedGroup));
    QProcess running;
    running.setChildProcessModifier([] { ::umask(077); });
    startCommand(running,
                 (runner ? asUser(runner, SharedGroup) : QStringList()) + nodeCommand(home));
    QVERIFY(QTest::qWaitFor([&running] { return running.canReadLine(); }, StartMs));
    QProcess second;
    startCommand(second, asUser(starter, SharedGroup) + nodeCommand(home));
    const QString refused = refusedForARunningCopy(second);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    const QString ran = runsAndQuits(running);
    QVERIFY2(ran.isEmpty(), qPrintable(ran));
}

// A start held up after making its lock file and before locking or writing it (suspended, a
// slow disk) and a start that comes meanwhile: one of them runs, the other sees it running.
// The second start comes at another moment of the first one's wait each round.
void tst_OneCopy::startHeldUpWhileTakingItsLock()
{
    constexpr int Rounds = 4;
    constexpr int HeldUpMs = 2500;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    const QString lock = home + QStringLiteral("/corvalen.lock");
    // strace holds up each lock and write call on the lock file.
    const QStringList heldUp = {
        QStringLiteral("strace"),
        QStringLiteral("-qq"),
        QStringLiteral("-o"),
        QStringLiteral("/dev/null"),
        QStringLiteral("-P"),
        lock,
        QStringLiteral("-e"),
        QStringLiteral("trace=flock,fcntl,write"),
        QStringLiteral("-e"),
        QStringLiteral("inject=flock,fcntl,write:delay_enter=%1").arg(HeldUpMs * 1000)};
    // LeakSanitizer cannot look at the threads of a traced process: a sanitizer build's
    // held-up start ends without its leak check.
    QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
    traced.insert(QStringLiteral("ASAN_OPTIONS"),
                  traced.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    for (int round = 0; round < Rounds; ++round) {
        QProcess slow;
        slow.setProcessEnvironment(traced);
        startCommand(slow, heldUp + nodeCommand(home));
        QVERIFY(QTest::qWaitFor([&lock] { return QFile::exists(lock); }, StartMs));
        QTest::qWait(round * HeldUpMs * 2 / Rounds);
        QProcess quick;
        startCommand(quick, nodeCommand(home));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return slow.state() == QProcess::NotRunning ||
                       quick.state() == QProcess::NotRunning;
            },
            StartMs));
        QProcess &loser = slow.state() == QProcess::NotRunning ? slow : quick;
        QProcess &winner = &loser == &slow ? quick : slow;
        const QString refused = refusedForARunningCopy(loser);
        const QString ran = runsAndQuits(winner);
        QVERIFY2(refused.isEmpty() && ran.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2 %3").arg(round).arg(refused, ran)));
        QVERIFY(!QFile::exists(lock));
    }
}

void tst_OneCopy::deadLockIsTakenOver_data()
{
    QTest::addColumn<DeadLock>("dead");
    QTest::newRow("empty, dated ahead of the clock") << DeadLock::EmptyFromTheFuture;
    QTest::newRow("naming the start's own process id") << DeadLock::OwnProcessId;
    QTest::newRow("root's, naming a live process that is no copy") << DeadLock::LiveRootProcess;
}

// A lock that no process holds is a dead copy's, whatever it names or however it is dated: the
// start takes it over and runs.
void tst_OneCopy::deadLockIsTakenOver()
{
    QFETCH(DeadLock, dead);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    const QString lock = home + QStringLiteral("/corvalen.lock");
    QStringList command = nodeCommand(home);
    QProcess live;
    switch (dead) {
    case DeadLock::EmptyFromTheFuture: {
        QFile empty(lock);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addDays(1),
                                  QFileDevice::FileModificationTime));
        break;
    }
    case DeadLock::OwnProcessId:
        if (!canStartInAFreshProcessNamespace())
            QSKIP("unshare may not make a process namespace here");
        // The start is process 1 there.
        QVERIFY(writeLock(lock, 1, QStringLiteral("corvnode")));
        command = QStringList{QStringLiteral("unshare"), QStringLiteral("-rpf"),
                              QStringLiteral("--mount-proc")} +
                  command;
        break;
    case DeadLock::LiveRootProcess:
        if (::geteuid() != 0)
            QSKIP("a process and a file of another user are made as root");
        live.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        QVERIFY(live.waitForStarted());
        QVERIFY(
            QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
        QVERIFY(giveFolder(home, 65534, 65534));
        QVERIFY(writeLock(lock, live.processId(), QStringLiteral("corvnode")));
        command = asUser(65534, 65534) + command;
        break;
    }
    QProcess start;
    startCommand(start, command);
    const QString ran = runsAndQuits(start);
    live.kill();
    live.waitForFinished();
    QVERIFY2(ran.isEmpty(), qPrintable(ran));
    QVERIFY(!QFile::exists(lock));
}

void tst_OneCopy::unusableFolderIsTold_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Unusable>("unusable");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    const QString readOnly = QStringLiteral("Read-only file system");
    const QString folder = QStringLiteral("Is a directory");
    QTest::newRow("Corvalen, lock in a read-only folder")
        << "corvalen" << Unusable::ReadOnlyFolder << "corvalen.lock" << readOnly;
    QTest::newRow("Swatwing, lock in a read-only folder")
        << "swatwing" << Unusable::ReadOnlyFolder << "swatwing.lock" << readOnly;
    QTest::newRow("Tarnbell, lock in a read-only folder")
        << "tarnbell" << Unusable::ReadOnlyFolder << "tarnbell.lock" << readOnly;
    QTest::newRow("Corvalen, dead copy's lock in a read-only folder")
        << "corvalen" << Unusable::DeadCopysLock << "corvalen.lock" << readOnly;
    QTest::newRow("Corvalen, corvalen.ini unreadable")
        << "corvalen" << Unusable::FolderInPlace << "corvalen.ini" << folder;
    QTest::newRow("Swatwing, swatwing.ini unreadable")
        << "swatwing" << Unusable::FolderInPlace << "swatwing.ini" << folder;
    QTest::newRow("Tarnbell, Tarnbell.ini unreadable")
        << "tarnbell" << Unusable::FolderInPlace << "Tarnbell.ini" << folder;
    QTest::newRow("Tarnbell, secrets.ini unreadable")
        << "tarnbell" << Unusable::FolderInPlace << "secrets.ini" << folder;
    const QString file = QStringLiteral("Not a directory");
    for (const char *program : {"corvalen", "corvnode", "swatwing", "tarnbell"})
        QTest::addRow("%s, data folder under a file", program)
            << program << Unusable::FileAbove << "" << file;
}

// A folder whose lock file cannot be made or taken over, or whose settings file cannot be read,
// is no second start and no first one: the program names the file and the reason on standard
// error and in a box, ends with status 1, and writes nothing there.
void tst_OneCopy::unusableFolderIsTold()
{
    QFETCH(QString, program);
    QFETCH(Unusable, unusable);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const bool privateMount =
        unusable == Unusable::ReadOnlyFolder || unusable == Unusable::DeadCopysLock;
    if (privateMount && !canMountPrivately())
        QSKIP("unshare -rm is not allowed here (no user namespaces): no read-only folder can be "
              "made without privileges");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString home = dir.filePath(QStringLiteral("home"));
    if (unusable == Unusable::FileAbove) {
        QVERIFY(writeLock(home, 1, program)); // any file
        home += QStringLiteral("/data");
    } else {
        QVERIFY(QDir().mkpath(home));
        QVERIFY(seedSettings(program, home));
    }
    const QString named = file.isEmpty() ? home : home + u'/' + file;
    if (unusable == Unusable::FolderInPlace) {
        QFile::remove(named);
        QVERIFY(QDir().mkpath(named));
    }
    if (unusable == Unusable::DeadCopysLock)
        QVERIFY(writeLock(named, endedProcessId(), program));
    const QMap<QString, QByteArray> before = filesUnder(dir.path());

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    const QString binary = programs()[program].at(0);
    QProcess started;
    started.setProcessEnvironment(onScreen(display));
    if (!privateMount)
        started.start(binary, {QStringLiteral("--home"), home});
    else
        // The folder is read-only for the program alone, in its own mount namespace.
        started.start(QStringLiteral("unshare"),
                      {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$1\" \"$1\" && "
                                      "mount -o remount,ro,bind \"$1\" && "
                                      "exec \"$2\" --home \"$1\""),
                       QStringLiteral("sh"), home, binary});
    QVERIFY(started.waitForStarted());
    const QString screenshot =
        QString::fromUtf8(QTest::currentDataTag())
            .toLower()
            .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    // The test node has no windows: it only says so.
    if (program != QLatin1String("corvnode")) {
        const QString unanswered =
            answerBox(display, started, QStringLiteral("refused-%1.png").arg(screenshot));
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered));
    }
    QVERIFY(started.waitForFinished(30000));
    const QString said = QString::fromUtf8(started.readAllStandardError());
    QVERIFY2(said.contains(programs()[program].at(1) +
                           QStringLiteral(": cannot use its data folder: ") + named +
                           QStringLiteral(": ") + reason),
             qPrintable(said));
    QCOMPARE(started.exitStatus(), QProcess::NormalExit);
    QCOMPARE(started.exitCode(), 1);
    QCOMPARE(filesUnder(dir.path()), before);
}

QTEST_GUILESS_MAIN(tst_OneCopy)
#include "tst_onecopy.moc"
