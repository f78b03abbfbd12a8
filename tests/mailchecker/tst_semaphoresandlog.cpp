/*
 * Checks the semaphore files exchanged with the mail server and the receive log. The semaphore
 * tests drive cMDaemon by hand: a request is followed by single ticks, and after these the state,
 * the files in the folder and the number of checkCycleWanted signals are compared. The log tests
 * check the text of a record by itself, then the file: when it is written, who may read it, and
 * what is left of it when the disk is full. A fixed clock keeps expected bytes constant where
 * whole records are compared.
 */
#include "cmdaemon.h"
#include "creceivelog.h"
#include "smalldisk.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the file or empties an existing one before writing. A failed check in here leaves only
// this helper: the test is marked as failed, but its caller runs on.
void touch(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives a text of its own, so that a missing log is not mistaken for
// an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("not readable");
}

} // namespace

class TestSemaphoresAndLog : public QObject
{
    Q_OBJECT

private slots:
    // Walks one request through its states. The first tick after Request() writes PROCNOW.SEM,
    // even though ONLINE.SEM is there; later ticks stay in Waiting while either busy file exists.
    // The first tick that finds neither returns to Idle and emits the signal, exactly once.
    void requestWaitsUntilTheServerIsIdle()
    {
        QTemporaryDir dir;
        cMDaemon mdaemon;
        mdaemon.setMDaemonPath(dir.path());
        QSignalSpy cycles(&mdaemon, &cMDaemon::checkCycleWanted);

        mdaemon.MDaemonTick(); // idle: nothing
        QCOMPARE(mdaemon.MDaemonState(), qint16(cMDaemon::Idle));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("PROCNOW.SEM"))));

        touch(dir.filePath(QStringLiteral("ONLINE.SEM")));
        mdaemon.Request();
        mdaemon.MDaemonTick();
        QCOMPARE(mdaemon.MDaemonState(), qint16(cMDaemon::Waiting));
        QFile semaphore(dir.filePath(QStringLiteral("PROCNOW.SEM")));
        QVERIFY(semaphore.open(QIODevice::ReadOnly));
        QCOMPARE(semaphore.readAll(), QByteArray("Process Now\r\n"));

        mdaemon.MDaemonTick(); // ONLINE.SEM: busy
        QCOMPARE(mdaemon.MDaemonState(), qint16(cMDaemon::Waiting));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("ONLINE.SEM"))));
        touch(dir.filePath(QStringLiteral("PREDIAL.SEM")));
        mdaemon.MDaemonTick(); // PREDIAL.SEM: busy
        // Covers both busy ticks: neither semaphore may let the cycle start early.
        QCOMPARE(cycles.count(), 0);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("PREDIAL.SEM"))));
        mdaemon.MDaemonTick();
        QCOMPARE(mdaemon.MDaemonState(), qint16(cMDaemon::Idle));
        QCOMPARE(cycles.count(), 1);
    }

    // With no folder set there is nowhere to write and no busy file to look for, so the second
    // tick already starts the cycle. The check on the root folder catches a path joined from an
    // empty folder and the file name.
    void emptyFolderWritesNothingAndStartsAtTheNextTick()
    {
        cMDaemon mdaemon;
        QSignalSpy cycles(&mdaemon, &cMDaemon::checkCycleWanted);
        mdaemon.Request();
        mdaemon.MDaemonTick();
        QCOMPARE(mdaemon.MDaemonState(), qint16(cMDaemon::Waiting));
        QVERIFY(!QFile::exists(QStringLiteral("/PROCNOW.SEM")));
        mdaemon.MDaemonTick();
        QCOMPARE(cycles.count(), 1);
    }

    // The semaphore cannot be written here. That must not hold the request in Waiting, or mail
    // would never be checked while the folder is away.
    void missingFolderStillMovesOn()
    {
        cMDaemon mdaemon;
        mdaemon.setMDaemonPath(QStringLiteral("/nonexistent/tarnbell/mailserver"));
        QSignalSpy cycles(&mdaemon, &cMDaemon::checkCycleWanted);
        mdaemon.Request();
        mdaemon.MDaemonTick();
        mdaemon.MDaemonTick();
        QCOMPARE(cycles.count(), 1);
    }

    void logRecords_data()
    {
        QTest::addColumn<qint16>("state");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        const QDate day(2026, 3, 7);
        QTest::newRow("command") << qint16(3) << QDateTime(day, QTime(14, 5, 9))
                                 << QStringLiteral("USER u")
                                 << QByteArray("3,#2026-03-07 14:05:09#,\"USER u\"\r\n");
        // At exactly midnight the time is left out and only the date stands between the # signs.
        // The next row shows that one second later the full time is back.
        QTest::newRow("midnight") << qint16(0) << QDateTime(day, QTime(0, 0)) << QStringLiteral("x")
                                  << QByteArray("0,#2026-03-07#,\"x\"\r\n");
        QTest::newRow("a second after midnight")
            << qint16(0) << QDateTime(day, QTime(0, 0, 1)) << QStringLiteral("x")
            << QByteArray("0,#2026-03-07 00:00:01#,\"x\"\r\n");
        // Quotes and line ends go into the record as they are. One record can therefore span
        // several lines, and a quote inside it does not mark its end.
        QTest::newRow("nothing escaped")
            << qint16(7) << QDateTime(day, QTime(9, 0)) << QStringLiteral("+OK\r\n1 \"a\"\r\n.\r\n")
            << QByteArray("7,#2026-03-07 09:00:00#,\"+OK\r\n1 \"a\"\r\n.\r\n\"\r\n");
    }
    void logRecords()
    {
        QFETCH(qint16, state);
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QTEST(cReceiveLog::record(state, when, text), "expected");
    }

    void logIsWrittenOnlyWhenOnAndOwnerOnly()
    {
        QTemporaryDir dir;
        cReceiveLog log(dir.filePath(QStringLiteral("receive.log")));
        // Midnight, so the expected records below carry the date alone.
        log.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(0, 0)); });
        log.WriteReceiveLog(2, QStringLiteral("off"));
        QVERIFY(!QFile::exists(log.path()));
        log.setEnabled(true);
        log.WriteReceiveLog(2, QStringLiteral("one"));
        log.WriteReceiveLog(3, QStringLiteral("two"));
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("2,#2026-01-02#,\"one\"\r\n3,#2026-01-02#,\"two\"\r\n"));
        // Qt reports the rights of the owner and of the current user separately. As the test owns
        // the file, both sets appear, and together they mean read and write for the owner and
        // nothing for group or others.
        QCOMPARE(QFile::permissions(log.path()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    // The file exists beforehand and others may read it, so rights set only on creation would not
    // be enough: writing a record has to narrow them.
    void widerLogIsNarrowed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("receive.log"));
        touch(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        cReceiveLog log(path);
        log.setEnabled(true);
        log.WriteReceiveLog(0, QStringLiteral("x"));
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void fullDiskLogsWholeRecordsOrNone()
    {
        // Without a folder the rest of the body does not run in this call; runTestOnIt() takes
        // over. Everything below can rely on the folder being set.
        const QString disk = SmallDisk::folder();
        if (disk.isEmpty())
            return SmallDisk::runTestOnIt();
        cReceiveLog log(disk + QStringLiteral("/receive.log"));
        log.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(0, 0)); });
        log.setEnabled(true);
        const QByteArray earlier = SmallDisk::linesShortOfAPage();
        touch(log.path(), earlier);
        QVERIFY(SmallDisk::fill(disk));
        const QString told =
            QStringLiteral("cannot append to %1: No space left on device").arg(log.path());
        // Told once for the two lost records.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(told));
        // Works together with the expected message above: that one absorbs a single warning, and
        // any further "cannot append" fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot append")));
        log.WriteReceiveLog(7, QStringLiteral("+OK 2 messages\r\n1 120\r\n2 80\r\n.\r\n"));
        // Much shorter than the record before, so it might fit where that one did not. It must be
        // lost as well, without a second warning, and the file must still hold just the earlier
        // bytes.
        log.WriteReceiveLog(7, QStringLiteral("QUIT"));
        QCOMPARE(readAll(log.path()), earlier);

        // With room again the next record follows the last whole one.
        QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
        log.WriteReceiveLog(0, QStringLiteral("+OK bye"));
        QCOMPARE(readAll(log.path()), earlier + "0,#2026-01-02#,\"+OK bye\"\r\n");

        // That record makes the next loss told again: a log removed meanwhile starts anew and
        // finds no room.
        QVERIFY(QFile::remove(log.path()));
        QVERIFY(SmallDisk::fill(disk));
        // An expected message that never comes fails the test, so this also proves that the
        // successful record made the log ready to warn again.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(told));
        log.WriteReceiveLog(3, QStringLiteral("USER u"));
    }
};

QTEST_GUILESS_MAIN(TestSemaphoresAndLog)
#include "tst_semaphoresandlog.moc"
