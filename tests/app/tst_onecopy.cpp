#include "inifile.h"
#include "programversion.h"
#include "testdisplay.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

bool stop(QProcess &corvalen)
{
    corvalen.terminate();
    return corvalen.waitForFinished(30000) && corvalen.exitStatus() == QProcess::NormalExit &&
           corvalen.exitCode() == 0;
}

} // namespace

// One running copy per data folder: a second start, of the client or of the test node, leaves
// the folder as the running copy keeps it; a copy that was killed does not keep it.
class tst_OneCopy : public QObject
{
    Q_OBJECT

private slots:
    void secondStartOnHeldFolderWritesNothing();
    void killedCopysLockIsTakenOver();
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
    QProcessEnvironment env = display.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(CORVALEN_BIN), {QStringLiteral("--home"), home});
    QVERIFY(second.waitForStarted());
    // Its box is its own window, shown by the window manager (a title names no process).
    quint32 box = 0;
    const auto shownOrEnded = [&] {
        box = display.managedWindowOf(second.processId());
        return box || second.state() != QProcess::Running;
    };
    if (!QTest::qWaitFor(shownOrEnded, StartMs) || !box)
        QFAIL(qPrintable(second.state() == QProcess::Running
                             ? QStringLiteral("the second copy shows no box")
                             : QStringLiteral("the second copy ended with %1 before its box: %2")
                                   .arg(second.exitCode())
                                   .arg(QString::fromUtf8(second.readAllStandardError()))));
    QVERIFY(display.activate(box, StartMs));
    // Enter as a keyboard gives it, to the focused box. The box closes on the press: a key
    // sent to its window would name a window gone by the release.
    QProcess answer;
    answer.setProcessEnvironment(display.environment());
    answer.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(answer.waitForFinished(StartMs));
    QCOMPARE(answer.exitCode(), 0);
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
    {
        QProcess killed;
        QVERIFY(startUp(killed, home));
        killed.kill();
        QVERIFY(killed.waitForFinished(30000));
    }
    QVERIFY(QFile::exists(home + QStringLiteral("/corvalen.lock")));
    QProcess again;
    QVERIFY(startUp(again, home));
    QVERIFY(stop(again));
    QVERIFY(!QFile::exists(home + QStringLiteral("/corvalen.lock")));
}

QTEST_GUILESS_MAIN(tst_OneCopy)
#include "tst_onecopy.moc"
