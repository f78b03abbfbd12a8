#include "inifile.h"
#include "programruns.h"
#include "programversion.h"
#include "saveslock.h"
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

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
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

// The screenshot of the refusal box of the current row.
QString refusalScreenshot()
{
    return QStringLiteral("refused-%1.png")
        .arg(QString::fromUtf8(QTest::currentDataTag())
                 .toLower()
                 .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-")));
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

// What a row of the leftovers' test has beside the killed save's temporary file.
enum class Beside
{
    Nothing,
    NamedAlike,         // files of a download folder, a shared folder and the user's of that form
    KeptThroughOwnLink, // a kept file the user links to elsewhere, with a leftover beside it there
    OthersSavesLock     // another user's file at the name of the lock of the saves
};

// What another user left at the name of a program's lock, in the user's folder shared with a
// group.
enum class OthersLock
{
    Held,           // their own lock file, held by a process of theirs
    DeadUnopenable, // root's, held by nobody, which the user cannot open
    Fifo            // a FIFO of theirs
};

// Users of a folder shared with a group: the folder's owner and another member.
constexpr int User = 65534;
constexpr int Member = 65533;
constexpr int Users = 100;

// Each program by its executable and the name it goes by.
const QMap<QString, QStringList> &programs()
{
    static const QMap<QString, QStringList> known = {
        {QStringLiteral("corvalen"), {CORVALEN_BIN, QStringLiteral("Corvalen")}},
        {QStringLiteral("corvdb"), {CORVDB_BIN, QStringLiteral("corvdb")}},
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

// The folder and everything in it become the user's, and its group may write there (or, with
// the modes given, whoever they let).
bool giveFolder(const QString &folder, int uid, int gid, mode_t folderMode = 02770,
                mode_t fileMode = 0660)
{
    for (const QString &path : filesUnder(folder).keys() + QStringList{folder}) {
        if (::chown(QFile::encodeName(path).constData(), uid_t(uid), gid_t(gid)) != 0 ||
            ::chmod(QFile::encodeName(path).constData(), path == folder ? folderMode : fileMode) !=
                0)
            return false;
    }
    return true;
}

// The user's name, or the number where the user has none.
QString userName(int uid)
{
    const passwd *entry = ::getpwuid(uid_t(uid));
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// The program's command on the folder; corvdb listens on a socket beside it, in `beside`.
QStringList commandFor(const QString &program, const QString &home, const QString &beside)
{
    if (program == QLatin1String("corvnode"))
        return nodeCommand(home);
    QStringList command = {programs()[program].at(0), QStringLiteral("--home"), home};
    if (program == QLatin1String("corvdb"))
        command << QStringLiteral("--listen")
                << QStringLiteral("unix:path=") + beside + QStringLiteral("/corvdb.sock");
    return command;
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

// Every name under the folder, relative to it, with a file's bytes (a folder's as "<folder>"):
// what a run must leave as it was.
QMap<QString, QByteArray> namesUnder(const QString &folder)
{
    QMap<QString, QByteArray> names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        names.insert(QDir(folder).relativeFilePath(path),
                     it.fileInfo().isDir()            ? QByteArray("<folder>")
                     : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                      : QByteArray("?"));
    }
    return names;
}

// The programs copied where any user may run them: a checkout can lie in a folder only root
// may enter, and Corvalen looks for corvdb beside itself. The copy of the program, or empty.
QString copyPrograms(const QString &folder, const QString &program)
{
    if (!QDir().mkpath(folder))
        return {};
    for (const QString &binary : {programs()[program].at(0), QStringLiteral(CORVDB_BIN)}) {
        const QString copy = folder + u'/' + QFileInfo(binary).fileName();
        if (!QFile::exists(copy) && !QFile::copy(binary, copy))
            return {};
    }
    return folder + u'/' + QFileInfo(programs()[program].at(0)).fileName();
}

// The process a process started last: the program strace runs.
pid_t childOf(qint64 pid)
{
    const QList<qint64> children = childrenOf(pid);
    return children.isEmpty() ? 0 : pid_t(children.last());
}

// The settings a folder's owner keeps there, with a mark of whose they are.
bool writeOwnersSettings(const QString &program, const QString &folder, const QString &mark)
{
    if (program == QLatin1String("corvalen"))
        return prepareHome(folder) && writeIniValue(folder + QStringLiteral("/corvalen.ini"),
                                                    "Shared", "WebpageHeader", mark)
                                          .saved();
    if (program == QLatin1String("swatwing"))
        return writeIniValue(folder + QStringLiteral("/swatwing.ini"), "Preferences",
                             "CustomIETitle", mark)
            .saved();
    return writeIniValue(folder + QStringLiteral("/Tarnbell.ini"), "General", "MailProgram", mark)
        .saved();
}

// The temporary files under the folder, and in the folders right under it, that saves killed
// before their rename left.
QStringList unfinishedSaves(const QString &folder)
{
    static const QRegularExpression form(QStringLiteral("^\\..+\\.saving-[A-Za-z0-9]{6}$"));
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (form.match(it.fileName()).hasMatch())
            found.append(QDir(folder).relativeFilePath(path));
    }
    return found;
}

// A process of another user that takes the kernel's lock (flock) of the folder and of every
// file under it that it may open, and of each file made there later, and holds them until it is
// killed. It says how many it holds first.
const char OthersLocks[] = R"(
import fcntl, os, sys, time
held, told = {}, False
while True:
    for root, folders, files in os.walk(sys.argv[1]):
        for path in [root] + [os.path.join(root, name) for name in files]:
            try:
                status = os.stat(path, follow_symlinks=False)
                if (status.st_dev, status.st_ino) in held:
                    continue
                fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                held[(status.st_dev, status.st_ino)] = fd
            except OSError:
                pass
    if not told:
        print(len(held), flush=True)
        told = True
    time.sleep(0.05)
)";

// The environment for a program strace runs: LeakSanitizer cannot look at the threads of a
// traced process, so a sanitizer build's run ends without its leak check.
QProcessEnvironment traced(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    return environment;
}

// Starts the program on the folder as the user, on the display, from the copy of the programs
// any user may run, and waits until it runs there (the test node: until it listens). Empty when
// it runs, else what it did.
QString startAsUser(QProcess &started, const QString &program, const QString &binary,
                    const QString &home, const QString &beside, const TestDisplay &display, int uid,
                    int gid)
{
    QProcessEnvironment environment = onScreen(display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), beside + QStringLiteral("/config"));
    QStringList command = asUser(uid, gid) + commandFor(program, home, beside);
    command.replace(command.indexOf(programs()[program].at(0)), binary);
    if (program == QLatin1String("corvalen"))
        command << QStringLiteral("--bind") << QStringLiteral("127.0.0.1");
    started.setProcessEnvironment(environment);
    startCommand(started, command);
    if (!started.waitForStarted())
        return QStringLiteral("it does not start");
    const bool node = program == QLatin1String("corvnode");
    const QString sign = home + u'/' + runningSign(program);
    QString said;
    const bool running = QTest::qWaitFor(
        [&] {
            said += QString::fromUtf8(started.readAllStandardOutput());
            return (node ? said.contains(QLatin1String("listening")) : QFile::exists(sign)) ||
                   started.state() != QProcess::Running;
        },
        StartMs);
    if (running && started.state() == QProcess::Running)
        return {};
    started.kill();
    started.waitForFinished();
    return said + QString::fromUtf8(started.readAllStandardError());
}

// Asks the program to stop as its user would (the test node by its command). Empty when it
// ended in order with status 0, else what it said; its standard error is left to read.
QString stopInOrder(QProcess &started, const QString &program)
{
    if (program == QLatin1String("corvnode"))
        started.write("quit\n");
    else if (::kill(pid_t(started.processId()), SIGTERM) != 0)
        return QStringLiteral("it cannot be stopped");
    if (started.waitForFinished(30000) && started.exitStatus() == QProcess::NormalExit &&
        started.exitCode() == 0)
        return {};
    return QStringLiteral("it ended with %1: ").arg(started.exitCode()) +
           QString::fromUtf8(started.readAllStandardError());
}

QString settingsFileOf(const QString &program)
{
    if (program == QLatin1String("corvalen"))
        return QStringLiteral("corvalen.ini");
    return program == QLatin1String("swatwing") ? QStringLiteral("swatwing.ini")
                                                : QStringLiteral("Tarnbell.ini");
}

} // namespace

Q_DECLARE_METATYPE(Unusable)
Q_DECLARE_METATYPE(Beside)
Q_DECLARE_METATYPE(OthersLock)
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
    void anotherUsersLock_data();
    void anotherUsersLock();
    void othersLocksHoldNothingUp_data();
    void othersLocksHoldNothingUp();
    void startsRacingForADeadLock();
    void startHeldUpWhileTakingItsLock();
    void deadLockIsTakenOver_data();
    void deadLockIsTakenOver();
    void unusableFolderIsTold_data();
    void unusableFolderIsTold();
    void othersFolderIsRefused_data();
    void othersFolderIsRefused();
    void exchangedFolderIsNotUsed_data();
    void exchangedFolderIsNotUsed();
    void killedSaveLeavesNothingBehind_data();
    void killedSaveLeavesNothingBehind();
    void pageSaveUnderWayIsKept();
    void stopDuringTheStartsWait();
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

void tst_OneCopy::anotherUsersLock_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<OthersLock>("othersLock");
    QTest::addColumn<QString>("kind"); // of what stood there, as the start names it
    for (const char *program : {"corvalen", "corvnode", "swatwing", "tarnbell"}) {
        QTest::addRow("%s, another user's copy holds their lock", program)
            << program << OthersLock::Held << "a file";
        QTest::addRow("%s, root's dead lock the user cannot open", program)
            << program << OthersLock::DeadUnopenable << "a file";
        QTest::addRow("%s, another user's FIFO", program)
            << program << OthersLock::Fifo << "a FIFO";
    }
}

// The data folder is the user's, shared with a group whose members may write there (2775), and
// another user's run on it is refused: what another user left at the lock's name is no copy of
// the user's, held or not, whether the user may open it or not. The start replaces it by a lock
// of the user's own, names what it replaced and its owner, and runs.
void tst_OneCopy::anotherUsersLock()
{
    QFETCH(QString, program);
    QFETCH(OthersLock, othersLock);
    QFETCH(QString, kind);
    if (::geteuid() != 0)
        QSKIP("files and processes of two users are made as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString binary = copyPrograms(dir.filePath(QStringLiteral("programs")), program);
    QVERIFY(!binary.isEmpty());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(seedSettings(program, home));
    QVERIFY(giveFolder(home, User, Users, 02775, 0664));
    const QString lock = lockIn(home, program);
    const QByteArray lockPath = QFile::encodeName(lock);
    int owner = Member;
    QProcess other;
    const auto otherGoes = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    if (othersLock == OthersLock::Fifo) {
        QVERIFY(::mkfifo(lockPath.constData(), 0644) == 0);
    } else {
        QVERIFY(writeLock(lock, endedProcessId(), program));
        owner = othersLock == OthersLock::DeadUnopenable ? 0 : Member;
        QVERIFY(::chmod(lockPath.constData(), othersLock == OthersLock::Held ? 0644 : 0600) == 0);
    }
    QVERIFY(::chown(lockPath.constData(), uid_t(owner), owner == 0 ? 0 : Users) == 0);
    if (othersLock == OthersLock::Held) {
        startCommand(other, asUser(Member, Users) +
                                QStringList{QStringLiteral("flock"), QStringLiteral("--no-fork"),
                                            lock, QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("echo held; exec sleep 300")});
        QVERIFY(other.waitForReadyRead(StartMs));
    }

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcess started;
    const QString notRunning =
        startAsUser(started, program, binary, home, dir.path(), display, User, Users);
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
    struct stat made = {};
    QVERIFY(::lstat(lockPath.constData(), &made) == 0);
    QVERIFY(S_ISREG(made.st_mode));
    QCOMPARE(int(made.st_uid), User);
    const QString unstopped = stopInOrder(started, program);
    QVERIFY2(unstopped.isEmpty(), qPrintable(unstopped));
    const QString said = QString::fromUtf8(started.readAllStandardError());
    QVERIFY2(said.contains(lock + QStringLiteral(" was ") + kind + QStringLiteral(" of user ") +
                           userName(owner) +
                           QStringLiteral(", not your lock file: replaced by your own")),
             qPrintable(said));
    QVERIFY(!QFile::exists(lock));
}

void tst_OneCopy::othersLocksHoldNothingUp_data()
{
    QTest::addColumn<QString>("program");
    for (const char *program : {"corvnode", "corvalen", "swatwing", "tarnbell"})
        QTest::addRow("%s", program) << program;
}

// Another user who may read the user's data folder (0755, as a start makes it with the usual
// umask) takes the kernel's lock of the folder and of every file in it they may open, while the
// program starts, runs and stops: none of it waits for them. The program's own lock files are
// the user's alone (0600 with the umask 022), so that nobody else can hold them.
void tst_OneCopy::othersLocksHoldNothingUp()
{
    QFETCH(QString, program);
    if (::geteuid() != 0)
        QSKIP("files of two users are made as root");
    const mode_t umaskBefore = ::umask(022);
    const auto umaskBack = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString binary = copyPrograms(dir.filePath(QStringLiteral("programs")), program);
    QVERIFY(!binary.isEmpty());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(seedSettings(program, home));
    QVERIFY(giveFolder(home, User, User, 0755, 0644));

    QProcess others;
    startCommand(others, asUser(Member, Member) +
                             QStringList{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                                         QString::fromLatin1(OthersLocks), home});
    const auto othersGo = qScopeGuard([&others] {
        others.kill();
        others.waitForFinished();
    });
    QVERIFY(others.waitForReadyRead(StartMs));
    QVERIFY2(others.readLine().toInt() >= 2, "the other user holds the folder and its settings");

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcess started;
    const QString notRunning =
        startAsUser(started, program, binary, home, dir.path(), display, User, User);
    QVERIFY2(notRunning.isEmpty(), qPrintable(notRunning));
    const auto modeOf = [](const QString &path) {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 07777)
                   : -1;
    };
    QCOMPARE(modeOf(lockIn(home, program)), 0600);

    QElapsedTimer stopping;
    stopping.start();
    const QString unstopped = stopInOrder(started, program);
    qInfo("stopped in %lld ms", stopping.elapsed());
    QVERIFY2(unstopped.isEmpty(), qPrintable(unstopped));
    // Its exit save waited for nobody: the lock of its saves is its own.
    QVERIFY2(stopping.elapsed() < SavesLock::WaitMs,
             qPrintable(QString::number(stopping.elapsed())));
    if (program == QLatin1String("swatwing"))
        QCOMPARE(readIniValue(home + QStringLiteral("/swatwing.ini"), "Preferences", "Smart", {}),
                 QStringLiteral("False"));
    QCOMPARE(modeOf(home + QStringLiteral("/.saves.lock")), 0600);
    QVERIFY(!QFile::exists(lockIn(home, program)));
}

// Starts at once on a folder whose lock a dead copy left: one takes it over and runs, and each
// other one sees it as a running copy, never as a dead one.
void tst_OneCopy::startsRacingForADeadLock()
{
    constexpr int Rounds = 30;
    constexpr int Starts = 4;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    const QString lock = home + QStringLiteral("/corvalen.lock");
    const QStringList node = nodeCommand(home);
    for (int round = 0; round < Rounds; ++round) {
        QVERIFY(writeLock(lock, endedProcessId(), QStringLiteral("corvnode")));
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < Starts; ++i) {
            auto start = std::make_unique<QProcess>();
            startCommand(*start, node);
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
    const QProcessEnvironment environment = traced(QProcessEnvironment::systemEnvironment());
    for (int round = 0; round < Rounds; ++round) {
        QProcess slow;
        slow.setProcessEnvironment(environment);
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
    // The test node has no windows: it only says so.
    if (program != QLatin1String("corvnode")) {
        const QString unanswered = answerBox(display, started, refusalScreenshot());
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

void tst_OneCopy::othersFolderIsRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("runner");
    QTest::addColumn<int>("owner"); // of the data folder, or of the folder it is made in
    QTest::addColumn<bool>("made");
    for (const char *program : {"corvalen", "corvdb", "corvnode", "swatwing", "tarnbell"}) {
        QTest::addRow("%s, root's run on a user's folder", program)
            << program << QStringList() << 0 << 65534 << false;
        QTest::addRow("%s, a user's run on another user's folder", program)
            << program << QStringList() << 65534 << 65533 << false;
        QTest::addRow("%s, root's run on a folder it makes in a user's folder", program)
            << program << QStringList() << 0 << 65534 << true;
    }
    const QStringList forceClose = {QStringLiteral("/forceclose")};
    QTest::newRow("swatwing /forceclose, root's run on a user's folder")
        << "swatwing" << forceClose << 0 << 65534 << false;
    QTest::newRow("swatwing /forceclose, a user's run on another user's folder")
        << "swatwing" << forceClose << 65534 << 65533 << false;
}

// A program runs only on a data folder of the running user's own: on another user's, root's run
// included, it names the folder's owner and ends with status 1 before it reads or writes
// anything there, whatever the settings there name and however open the folder is. A folder
// the start makes is its own.
void tst_OneCopy::othersFolderIsRefused()
{
    QFETCH(QString, program);
    QFETCH(QStringList, switches);
    QFETCH(int, runner);
    QFETCH(int, owner);
    QFETCH(bool, made);
    if (::geteuid() != 0)
        QSKIP("processes and folders of other users are made as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(seedSettings(program, folder));
    // What the folder's owner would have a run share and start: a folder only root may read.
    const QString secret = dir.filePath(QStringLiteral("secret"));
    QVERIFY(QDir().mkpath(secret));
    QVERIFY(writeIniValue(folder + QStringLiteral("/corvalen.ini"), "Shared", "SharedDirectories",
                          secret)
                .saved());
    QVERIFY(writeIniValue(folder + QStringLiteral("/Tarnbell.ini"), "General", "MailProgram",
                          QStringLiteral("touch ") + secret + QStringLiteral("/started"))
                .saved());
    // Every user may read and write there: only the owner check keeps a run out.
    QVERIFY(giveFolder(folder, owner, owner, 0777, 0666));
    const QString home = made ? folder + QStringLiteral("/made") : folder;
    const QMap<QString, QByteArray> before = filesUnder(dir.path());

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcessEnvironment environment = onScreen(display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QProcess started;
    started.setProcessEnvironment(environment);
    startCommand(started, (runner ? asUser(runner, runner) : QStringList()) +
                              commandFor(program, home, dir.path()) + switches);
    QVERIFY(started.waitForStarted());
    const bool corvdb = program == QLatin1String("corvdb");
    if (made) {
        // Running: it holds its lock there; corvdb, which keeps none, says it is ready.
        const QString lock = lockIn(home, program);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return (corvdb ? started.canReadLine() : QFile::exists(lock)) ||
                                started.state() != QProcess::Running;
                     },
                     StartMs) &&
                     started.state() == QProcess::Running,
                 qPrintable(QString::fromUtf8(started.readAllStandardError())));
        QCOMPARE(QFileInfo(home).ownerId(), uint(runner));
        // How a copy ends is the other tests' matter.
        started.kill();
        QVERIFY(started.waitForFinished(30000));
        return;
    }
    if (program != QLatin1String("corvnode") && !corvdb) {
        const QString unanswered = answerBox(display, started, refusalScreenshot());
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered));
    }
    QVERIFY(started.waitForFinished(30000));
    const QString said = QString::fromUtf8(started.readAllStandardError());
    const QString name = programs()[program].at(1);
    QVERIFY2(said.contains(QStringLiteral("%1: the data folder %2 belongs to %3: run %1 as that "
                                          "user\n")
                               .arg(name, home, userName(owner))),
             qPrintable(said));
    QCOMPARE(started.exitStatus(), QProcess::NormalExit);
    QCOMPARE(started.exitCode(), 1);
    QCOMPARE(filesUnder(dir.path()), before);
}

void tst_OneCopy::exchangedFolderIsNotUsed_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("heldAtTheLock"); // else exchanged while it runs
    for (const char *program : {"corvalen", "swatwing", "tarnbell"}) {
        QTest::addRow("%s, exchanged while its start is held at the lock", program)
            << program << true;
        QTest::addRow("%s, exchanged while it runs", program) << program << false;
    }
}

// The user's data folder in a folder another user may write in too: that user exchanges a
// folder of theirs, which the user could write in, with the user's (renameat2 with
// RENAME_EXCHANGE), while the start is held at its lock or while the program runs. The run goes
// on in the folder it checked, wherever that now is: the other user's folder is left as it
// was, nothing added, and the user's settings never take the other user's. Corvalen's library
// server writes its page in the user's folder too.
void tst_OneCopy::exchangedFolderIsNotUsed()
{
    QFETCH(QString, program);
    QFETCH(bool, heldAtTheLock);
    if (::geteuid() != 0)
        QSKIP("folders of two users are made as root");
    constexpr int User = 65534;
    constexpr int Other = 65533;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString binary = copyPrograms(dir.filePath(QStringLiteral("programs")), program);
    QVERIFY(!binary.isEmpty());
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString home = shared + QStringLiteral("/home");
    const QString theirs = shared + QStringLiteral("/theirs");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(theirs));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
    QVERIFY(writeOwnersSettings(program, home, QStringLiteral("the user's")));
    QVERIFY(writeOwnersSettings(program, theirs, QStringLiteral("the other user's")));
    QVERIFY(giveFolder(home, User, User, 0700, 0600));
    // Theirs the user may write in: a run that took it for its own would.
    QVERIFY(giveFolder(theirs, Other, Other, 0777, 0666));
    const QMap<QString, QByteArray> theirsBefore = namesUnder(theirs);

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcessEnvironment environment = onScreen(display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QStringList command = asUser(User, User) + QStringList{binary, QStringLiteral("--home"), home};
    if (program == QLatin1String("corvalen"))
        command << QStringLiteral("--bind") << QStringLiteral("127.0.0.1");
    const QString lock = lockIn(home, program);
    if (heldAtTheLock) {
        // strace holds the start up as it takes the lock it made.
        command =
            QStringList{
                QStringLiteral("strace"), QStringLiteral("-qq"),
                QStringLiteral("-o"),     QStringLiteral("/dev/null"),
                QStringLiteral("-P"),     lock,
                QStringLiteral("-e"),     QStringLiteral("trace=flock"),
                QStringLiteral("-e"),     QStringLiteral("inject=flock:delay_enter=3000000")} +
            command;
        environment = traced(environment);
    }
    QProcess started;
    started.setProcessEnvironment(environment);
    startCommand(started, command);
    QVERIFY(started.waitForStarted());
    const auto exchange = [&] {
        return ::renameat2(AT_FDCWD, QFile::encodeName(home).constData(), AT_FDCWD,
                           QFile::encodeName(theirs).constData(), RENAME_EXCHANGE) == 0;
    };
    // Where the user's folder is once exchanged.
    const QString usersNow = theirs;
    const QString theirsNow = home;
    if (heldAtTheLock) {
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(lock); }, StartMs));
        QVERIFY(exchange());
    }
    const QString sign = runningSign(program);
    const QString signAt = (heldAtTheLock ? usersNow : home) + u'/' + sign;
    QVERIFY2(QTest::qWaitFor(
                 [&] { return QFile::exists(signAt) || started.state() != QProcess::Running; },
                 StartMs) &&
                 started.state() == QProcess::Running,
             qPrintable(QString::fromUtf8(started.readAllStandardError())));
    if (!heldAtTheLock)
        QVERIFY(exchange());
    QTest::qWait(500);
    const pid_t running = heldAtTheLock ? childOf(started.processId()) : started.processId();
    QVERIFY(running > 0);
    QCOMPARE(::kill(running, SIGTERM), 0);
    const bool ended = started.waitForFinished(30000);
    const QString said = QString::fromUtf8(started.readAllStandardError());
    QVERIFY2(ended, qPrintable(said));
    QVERIFY2(started.exitStatus() == QProcess::NormalExit && started.exitCode() == 0,
             qPrintable(said));

    QCOMPARE(namesUnder(theirsNow), theirsBefore);
    const IniFile settings(usersNow + u'/' + settingsFileOf(program));
    QVERIFY(settings.lines().join(u'\n').contains(QLatin1String("the user's")));
    QVERIFY(!settings.lines().join(u'\n').contains(QLatin1String("the other user's")));
    QVERIFY(QFile::exists(usersNow + u'/' + sign));
    QVERIFY(!QFile::exists(lockIn(usersNow, program)));
}

void tst_OneCopy::killedSaveLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Beside>("beside");
    for (const char *program : {"corvalen", "swatwing", "tarnbell"})
        QTest::addRow("%s", program) << program << Beside::Nothing;
    QTest::newRow("corvalen, a download, a shared file and the user's file named alike")
        << "corvalen" << Beside::NamedAlike;
    QTest::newRow("tarnbell, secrets.ini through the user's own link")
        << "tarnbell" << Beside::KeptThroughOwnLink;
    QTest::newRow("corvalen, another user's file at the saves' lock")
        << "corvalen" << Beside::OthersSavesLock;
}

// A save killed before its rename leaves its temporary file, a whole copy of what it saved; the
// next start, holding the lock, takes away those of the files it keeps, where it saves them
// (beside what the user's own link leads to), and nothing else: a file of a download or a
// shared folder, or the user's own, that looks like one stays, and so does a user's file named
// like one of an older form. Another user's file at the name of the saves' lock, in a folder
// shared with a group, is replaced by the user's own lock, and named.
void tst_OneCopy::killedSaveLeavesNothingBehind()
{
    QFETCH(QString, program);
    QFETCH(Beside, beside);
    if (beside == Beside::OthersSavesLock && ::geteuid() != 0)
        QSKIP("a file of another user is made as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(seedSettings(program, home));
    QStringList kept = {QStringLiteral("notes.txt.ABC123")};
    QStringList leftBeside; // what a killed save left beside a kept file out of the folder
    if (beside == Beside::NamedAlike) {
        QVERIFY(writeIniValue(home + QStringLiteral("/corvalen.ini"), "Downloads",
                              "DownloadsDirectory", home + QStringLiteral("/downloads")));
        QVERIFY(writeIniValue(home + QStringLiteral("/corvalen.ini"), "Shared", "SharedDirectories",
                              home + QStringLiteral("/shared")));
        kept << QStringLiteral("downloads/.mix.saving-abc123")
             << QStringLiteral("shared/.song.mp3.saving-Xyz789")
             << QStringLiteral(".x.saving-foobar");
    } else if (beside == Beside::KeptThroughOwnLink) {
        // A dotfile manager's: the user's secrets live elsewhere, linked into the folder.
        const QString dotfiles = dir.filePath(QStringLiteral("dotfiles"));
        QVERIFY(QDir().mkpath(dotfiles));
        QVERIFY(
            writeIniValue(dotfiles + QStringLiteral("/secrets.ini"), "MailBox0", "Password", "pw"));
        QVERIFY(QFile::link(dotfiles + QStringLiteral("/secrets.ini"),
                            home + QStringLiteral("/secrets.ini")));
        leftBeside << dotfiles + QStringLiteral("/.secrets.ini.saving-q1W2e3");
        kept << QStringLiteral("../dotfiles/.notes.ini.saving-q1W2e3");
    }
    for (const QString &name : leftBeside + kept) {
        const QString path = QDir(home).filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeLock(path, 1, QStringLiteral("the user's ") + name));
    }

    TestDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QProcessEnvironment environment = onScreen(display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QStringList command = {programs()[program].at(0), QStringLiteral("--home"), home};
    if (program == QLatin1String("corvalen"))
        command << QStringLiteral("--bind") << QStringLiteral("127.0.0.1");
    const QString sign = home + u'/' + runningSign(program);
    const auto untilRunning = [&](QProcess &process) {
        return QTest::qWaitFor(
            [&] { return QFile::exists(sign) || process.state() != QProcess::Running; }, StartMs);
    };
    const auto leftovers = [&] {
        QStringList found = unfinishedSaves(home);
        for (const QString &name : kept)
            found.removeOne(QDir::cleanPath(name));
        return found;
    };
    {
        // strace kills the program as it renames the first file it saved into place: at its
        // start, else at its end.
        QProcess killed;
        killed.setProcessEnvironment(traced(environment));
        startCommand(killed, QStringList{QStringLiteral("strace"), QStringLiteral("-qq"),
                                         QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                         QStringLiteral("-P"), home, QStringLiteral("-e"),
                                         QStringLiteral("trace=rename,renameat,renameat2"),
                                         QStringLiteral("-e"),
                                         QStringLiteral("inject=rename,renameat,renameat2:"
                                                        "signal=KILL:when=1")} +
                                 command);
        QVERIFY(killed.waitForStarted());
        QVERIFY(untilRunning(killed));
        if (killed.state() == QProcess::Running) {
            QCOMPARE(::kill(childOf(killed.processId()), SIGTERM), 0);
            QVERIFY(killed.waitForFinished(30000));
        }
    }
    QVERIFY2(!leftovers().isEmpty(), "no save was killed");
    const QString savesLock = home + QStringLiteral("/.saves.lock");
    if (beside == Beside::OthersSavesLock) {
        QVERIFY(::chown(QFile::encodeName(home).constData(), uid_t(-1), Users) == 0);
        QVERIFY(QFile::setPermissions(home, QFile::permissions(home) | QFile::WriteGroup |
                                                QFile::ExeGroup | QFile::ReadGroup));
        QVERIFY(QFile::remove(savesLock));
        QVERIFY(writeLock(savesLock, 1, QStringLiteral("theirs")));
        QVERIFY(::chown(QFile::encodeName(savesLock).constData(), Member, Users) == 0);
    }

    QFile::remove(sign);
    QProcess clean;
    clean.setProcessEnvironment(environment);
    startCommand(clean, command);
    QVERIFY(clean.waitForStarted());
    QVERIFY(untilRunning(clean));
    QVERIFY(stop(clean));
    QCOMPARE(leftovers(), QStringList());
    if (beside == Beside::OthersSavesLock) {
        const QString said = QString::fromUtf8(clean.readAllStandardError());
        QVERIFY2(said.contains(savesLock + QStringLiteral(" was a file of user ") +
                               userName(Member) +
                               QStringLiteral(", not your lock file: replaced by your own")),
                 qPrintable(said));
        QCOMPARE(QFileInfo(savesLock).ownerId(), ::geteuid());
    }
    for (const QString &name : leftBeside)
        QVERIFY2(!QFile::exists(name), qPrintable(name));
    for (const QString &name : kept) {
        QFile file(QDir(home).filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY(file.readAll().contains("the user's " + name.toUtf8()));
    }
}

// The library server of a copy that was killed lives on a moment and may be saving its page: a
// new copy's start, which takes away what killed saves left, leaves that save's temporary file
// to it. strace holds the renames in the folder a while, the server's first save of its page
// among them; the copy is killed and a new one starts meanwhile; the rename then goes through,
// and the page is whole.
void tst_OneCopy::pageSaveUnderWayIsKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    const QString straceLog = dir.filePath(QStringLiteral("strace.log"));
    QProcess killed;
    killed.setProcessEnvironment(traced(QProcessEnvironment::systemEnvironment()));
    startCommand(killed,
                 {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                  QStringLiteral("-o"), straceLog, QStringLiteral("-P"), home, QStringLiteral("-e"),
                  QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                  QStringLiteral("inject=rename,renameat,renameat2:delay_enter=5000000"),
                  QStringLiteral(CORVALEN_BIN), QStringLiteral("--home"), home,
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    QVERIFY(killed.waitForStarted());
    const auto leftByThePage = [&home] {
        return unfinishedSaves(home).filter(QStringLiteral(".MyWebpage.html.saving-"));
    };
    QVERIFY(QTest::qWaitFor([&] { return !leftByThePage().isEmpty(); }, StartMs));
    QCOMPARE(::kill(childOf(killed.processId()), SIGKILL), 0);

    QProcess again;
    QVERIFY(startUp(again, home));
    const auto log = [&straceLog] {
        QFile file(straceLog);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The outcome of the page's rename, as strace tells it (on a later line when another traced
    // process made a call meanwhile); empty until it came.
    const auto pageRenamed = [&log] {
        QByteArray process;
        for (const QByteArray &line : log().split('\n')) {
            if (process.isEmpty() && line.contains("\"MyWebpage.html\""))
                process = line.left(line.indexOf(' ') + 1);
            if (!process.isEmpty() && line.startsWith(process) && line.contains(" = "))
                return line.mid(line.lastIndexOf(" = "));
        }
        return QByteArray();
    };
    QVERIFY2(QTest::qWaitFor([&] { return !pageRenamed().isEmpty(); }, StartMs), log().constData());
    QVERIFY2(pageRenamed().startsWith(" = 0"), log().constData());
    QVERIFY(stop(again));
    // strace lets the old server go on to its end.
    killed.terminate();
    killed.waitForFinished(30000);
    QCOMPARE(unfinishedSaves(home), QStringList());
    QFile page(home + QStringLiteral("/MyWebpage.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().endsWith("</html>\r\n"));
}

// Another process of the user's holds the lock of the saves (held up in a save): the start waits
// for it, says so on its first line, and a stop during that wait ends it in order.
void tst_OneCopy::stopDuringTheStartsWait()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(prepareHome(home));
    const QString savesLock = home + QStringLiteral("/.saves.lock");
    QVERIFY(writeLock(savesLock, 1, QStringLiteral("held")));
    QVERIFY(QFile::setPermissions(savesLock, QFile::ReadOwner | QFile::WriteOwner));
    QProcess holder;
    startCommand(holder, {QStringLiteral("flock"), QStringLiteral("--no-fork"), savesLock,
                          QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("echo held; exec sleep 300")});
    const auto holderGoes = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    QVERIFY(holder.waitForReadyRead(StartMs));

    // Qt says nothing of its own first.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess corvalen;
    corvalen.setProcessEnvironment(environment);
    corvalen.start(
        QStringLiteral(CORVALEN_BIN),
        {QStringLiteral("--home"), home, QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    QVERIFY(corvalen.waitForStarted());
    const QString waiting = QStringLiteral("waiting for another process of yours, which is saving "
                                           "in %1 (it holds %2)")
                                .arg(home, savesLock);
    QString said;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     said += QString::fromUtf8(corvalen.readAllStandardError());
                     return said.contains(u'\n') || corvalen.state() != QProcess::Running;
                 },
                 StartMs),
             "it says nothing");
    QCOMPARE(said.section(u'\n', 0, 0), waiting);
    QVERIFY(QFile::exists(home + QStringLiteral("/corvalen.lock")));
    QVERIFY(stop(corvalen));
    QCOMPARE(QString::fromUtf8(corvalen.readAllStandardOutput()).trimmed(),
             QStringLiteral("Corvalen stopped"));
    QVERIFY(!QFile::exists(home + QStringLiteral("/corvalen.lock")));
}

QTEST_GUILESS_MAIN(tst_OneCopy)
#include "tst_onecopy.moc"
