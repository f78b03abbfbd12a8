#include "inifile.h"
#include "programversion.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The program as a user starts it (on the platform the test runs with): it runs until asked
// to stop, then saves what it keeps.
class tst_Corvalen : public QObject
{
    Q_OBJECT

private slots:
    void runsUntilStoppedAndKeepsItsIdentity();
};

void tst_Corvalen::runsUntilStoppedAndKeepsItsIdentity()
{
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
        corvalen.start(CORVALEN_BIN, {"--home", home, "--bind", "127.0.0.1"});
        QVERIFY(corvalen.waitForStarted());
        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromUtf8(corvalen.readAllStandardOutput()))
                                     .contains("Scanning Shared"),
                                 30000);
        QVERIFY2(said.contains(ini), qPrintable(said));
        // Start-up's progress comes on standard output too.
        QVERIFY2(said.contains("Loading GUI") && said.contains("Not listening"), qPrintable(said));

        corvalen.terminate();
        QVERIFY(corvalen.waitForFinished(30000));
        QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
        QCOMPARE(corvalen.exitCode(), 0);
        said += QString::fromUtf8(corvalen.readAllStandardOutput());
        QVERIFY2(said.contains("Corvalen stopped"), qPrintable(said));
        QVERIFY(QFile::exists(home + "/hosts.txt"));

        const QString id = readIniValue(ini, "Network", "ClientID", "");
        QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch());
        if (run == 0)
            firstId = id;
        else
            QCOMPARE(id, firstId);
    }
}

QTEST_GUILESS_MAIN(tst_Corvalen)
#include "tst_corvalen.moc"
