#include "inifile.h"
#include "programversion.h"
#include "testdisplay.h"

#include <QProcess>
#include <QRegularExpression>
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
    QTest::addColumn<bool>("wholeGroup");
    QTest::newRow("SIGTERM to the program") << false;
    // Ctrl+C in a terminal: SIGINT to every process of the job it started.
    QTest::newRow("SIGINT to its process group") << true;
}

void tst_Corvalen::runsUntilStoppedAndKeepsItsIdentity()
{
    QFETCH(bool, wholeGroup);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath("home");
    const QString ini = home + "/corvalen.ini";
    QVERIFY(QDir().mkpath(home));
    // No listening port: the test opens nothing but the program's own library socket. A
    // settings file of this version: no setup wizard.
    QVERIFY(writeIniValue(ini, "Network", "Port", "0"));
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
        QVERIFY2(said.contains("Loading GUI") && said.contains("Not listening"), qPrintable(said));

        if (wholeGroup)
            QCOMPARE(::kill(-pid_t(corvalen.processId()), SIGINT), 0);
        else
            corvalen.terminate();
        QVERIFY(corvalen.waitForFinished(30000));
        QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
        QCOMPARE(corvalen.exitCode(), 0);
        said += QString::fromUtf8(corvalen.readAllStandardOutput());
        QVERIFY2(said.contains("Corvalen stopped"), qPrintable(said));
        // The library server's end on the way out is no death.
        const QString errors = QString::fromUtf8(corvalen.readAllStandardError());
        QVERIFY2(!errors.contains(QRegularExpression("corvdb (crashed|ended)")),
                 qPrintable(errors));
        QVERIFY(QFile::exists(home + "/hosts.txt"));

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
