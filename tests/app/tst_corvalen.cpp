#include "inifile.h"
#include "nodenetwork.h"
#include "programversion.h"
#include "testdisplay.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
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

QTEST_GUILESS_MAIN(tst_Corvalen)
#include "tst_corvalen.moc"
