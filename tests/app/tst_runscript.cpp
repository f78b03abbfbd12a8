#include "programruns.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int StartMs = 60000;
constexpr int StopMs = 60000;

// How the run is ended.
enum class Stop
{
    GroupTerm,      // SIGTERM to its process group: `timeout`, `kill -- -PGID`
    ScriptTerm,     // SIGTERM to the script's process alone
    TerminalHangUp, // the terminal it runs in closed
    TerminalCtrlC   // Ctrl+C typed in its terminal
};

// A process by its id and its start time, which tell it from a later one given the same id.
struct StartedProcess
{
    qint64 pid = 0;
    QByteArray startTime;
    QString name;
};

// The fields of /proc/PID/stat after the name (the state first); none without the process.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = fileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype nameEnd = stat.lastIndexOf(") ");
    return nameEnd < 0 ? QList<QByteArray>() : stat.mid(nameEnd + 2).trimmed().split(' ');
}

constexpr int StartTimeField = 19; // field 22 of the whole line

// Whether the process runs: not once it has ended, though not yet reaped.
bool runs(const StartedProcess &process)
{
    const QList<QByteArray> fields = statFields(process.pid);
    return fields.size() > StartTimeField && fields[0] != "Z" &&
           fields[StartTimeField] == process.startTime;
}

// The process and all the processes under it that run now.
QList<StartedProcess> processTree(qint64 pid)
{
    QList<StartedProcess> found;
    QList<qint64> pending = {pid};
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeFirst();
        const QList<QByteArray> fields = statFields(next);
        if (fields.size() <= StartTimeField || fields[0] == "Z")
            continue;
        const QString name =
            QString::fromUtf8(fileBytes(QStringLiteral("/proc/%1/comm").arg(next)).trimmed());
        found.append({next, fields[StartTimeField], name});
        pending += childrenOf(next);
    }
    return found;
}

QString described(const QList<StartedProcess> &processes)
{
    QStringList names;
    for (const StartedProcess &process : processes)
        names.append(QStringLiteral("%1 (%2)").arg(process.name).arg(process.pid));
    return names.join(QStringLiteral(", "));
}

bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
           file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup |
                               QFile::ExeOther);
}

} // namespace

Q_DECLARE_METATYPE(Stop)

// The README's command, scripts/run.sh, without a display: the program runs on a private Xvfb
// display, and however the run is ended the program stops in order (it saves, gives back its
// lock) while its display is still there; the display's processes end after it.
class tst_RunScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programStopsBeforeItsDisplay_data();
    void programStopsBeforeItsDisplay();

private:
    // A copy of the project's scripts, run where the programs of this build stand as built.
    QTemporaryDir m_fixture;
};

void tst_RunScript::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    const QString root = m_fixture.path();
    for (const char *folder : {"scripts", "build/bin", "stubs"})
        QVERIFY(QDir(root).mkpath(QLatin1String(folder)));
    // The scripts as they are in the source tree at the time of the run: run.sh and its helpers.
    const QDir scripts(QStringLiteral(CORV_SOURCE_DIR "/scripts"));
    for (const QString &name : scripts.entryList({QStringLiteral("*.sh")}, QDir::Files)) {
        if (name != QLatin1String("deps.sh"))
            QVERIFY(QFile::copy(scripts.filePath(name), root + QStringLiteral("/scripts/") + name));
    }
    // What run.sh would install and build is there already: deps.sh and cmake do nothing.
    QVERIFY(writeExecutable(root + QStringLiteral("/scripts/deps.sh"),
                            "#!/usr/bin/env bash\nexit 0\n"));
    QVERIFY(writeExecutable(root + QStringLiteral("/stubs/cmake"), "#!/bin/sh\nexit 0\n"));
    // Corvalen looks for corvdb beside itself.
    for (const char *binary : {CORVALEN_BIN, CORVDB_BIN, TARNBELL_BIN}) {
        const QString path = QFile::decodeName(binary);
        QVERIFY(
            QFile::link(path, root + QStringLiteral("/build/bin/") + QFileInfo(path).fileName()));
    }
}

void tst_RunScript::programStopsBeforeItsDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Stop>("stop");
    for (const char *program : {"corvalen", "tarnbell"}) {
        QTest::addRow("%s, SIGTERM to its process group", program) << program << Stop::GroupTerm;
        QTest::addRow("%s, its terminal hung up", program) << program << Stop::TerminalHangUp;
        QTest::addRow("%s, SIGTERM to the script alone", program) << program << Stop::ScriptTerm;
        QTest::addRow("%s, Ctrl+C in its terminal", program) << program << Stop::TerminalCtrlC;
    }
}

void tst_RunScript::programStopsBeforeItsDisplay()
{
    QFETCH(QString, program);
    QFETCH(Stop, stop);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home) && seedSettings(program, home));
    // The output goes to files, read once the run has ended: a terminal hung up takes none.
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString err = dir.filePath(QStringLiteral("err.txt"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("PATH"), m_fixture.filePath(QStringLiteral("stubs")) + u':' +
                                                   environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QStringList command = {m_fixture.filePath(QStringLiteral("scripts/run.sh")), program,
                           QStringLiteral("--home"), home};
    if (program == QLatin1String("corvalen"))
        command << QStringLiteral("--bind") << QStringLiteral("127.0.0.1");

    QProcess run;
    run.setProcessEnvironment(environment);
    run.setStandardOutputFile(out);
    run.setStandardErrorFile(err);
    int terminal = -1; // the terminal's side the test holds, as a terminal window does
    const auto closeTerminal = qScopeGuard([&] {
        if (terminal >= 0)
            ::close(terminal);
    });
    if (stop == Stop::TerminalHangUp || stop == Stop::TerminalCtrlC) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
        char name[64];
        QCOMPARE(::ptsname_r(terminal, name, sizeof name), 0);
        // A shell leads the terminal's session and runs the command as its child; the command
        // reads from the terminal.
        command = QStringList{QStringLiteral("-c"), QStringLiteral("bash \"$0\" \"$@\"; exit $?")} +
                  command;
        run.setChildProcessModifier([device = QByteArray(name)] {
            ::setsid();
            const int fd = ::open(device.constData(), O_RDWR);
            ::ioctl(fd, TIOCSCTTY, 0);
            ::dup2(fd, STDIN_FILENO);
        });
    } else {
        // A job of its own, as a shell starts a command.
        run.setStandardInputFile(QProcess::nullDevice());
        run.setChildProcessModifier([] { ::setpgid(0, 0); });
    }
    run.start(QStringLiteral("bash"), command);
    QVERIFY(run.waitForStarted());
    QList<StartedProcess> started;
    // What still runs when the row ends early: the processes of this run, by their ids.
    const auto endAnyway = qScopeGuard([&] {
        if (run.state() != QProcess::NotRunning)
            started += processTree(run.processId());
        for (const StartedProcess &process : std::as_const(started)) {
            if (runs(process))
                ::kill(pid_t(process.pid), SIGKILL);
        }
        run.waitForFinished(30000);
    });

    const QString sign = home + u'/' + runningSign(program);
    const bool running = QTest::qWaitFor(
        [&] { return QFile::exists(sign) || run.state() != QProcess::Running; }, StartMs);
    QVERIFY2(running && run.state() == QProcess::Running, fileBytes(err).constData());
    started = processTree(run.processId());
    QStringList names;
    for (const StartedProcess &process : std::as_const(started))
        names.append(process.name);
    for (const QString &name :
         {QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"), program})
        QVERIFY2(names.contains(name), qPrintable(described(started)));

    const pid_t script = pid_t(run.processId()); // in the rows without a terminal
    switch (stop) {
    case Stop::GroupTerm:
        QCOMPARE(::kill(-script, SIGTERM), 0);
        break;
    case Stop::ScriptTerm:
        QCOMPARE(::kill(script, SIGTERM), 0);
        break;
    case Stop::TerminalHangUp:
        ::close(terminal);
        terminal = -1;
        break;
    case Stop::TerminalCtrlC:
        QCOMPARE(::write(terminal, "\x03", 1), ssize_t(1));
        break;
    }
    QList<StartedProcess> left;
    const bool ended = QTest::qWaitFor(
        [&] {
            left.clear();
            std::copy_if(started.cbegin(), started.cend(), std::back_inserter(left), runs);
            return left.isEmpty() && run.state() == QProcess::NotRunning;
        },
        StopMs);
    const QString errors = QString::fromUtf8(fileBytes(err));
    QVERIFY2(ended, qPrintable(QStringLiteral("still running: ") + described(left) +
                               QStringLiteral("\n") + errors));

    QVERIFY2(errors.contains(QLatin1String(" runs under Xvfb on :")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("X11 connection broke")), qPrintable(errors));
    if (program == QLatin1String("corvalen")) {
        const QByteArray said = fileBytes(out);
        QVERIFY2(said.contains("Corvalen stopped"), said.constData());
    }
    QVERIFY2(!QFile::exists(lockIn(home, program)), qPrintable(errors));
    // The shell a hang-up ends has no status of the run to give.
    if (stop != Stop::TerminalHangUp) {
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
    }
}

QTEST_GUILESS_MAIN(tst_RunScript)
#include "tst_runscript.moc"
