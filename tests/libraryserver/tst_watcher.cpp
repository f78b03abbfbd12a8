// The watch of shared folders by a real corvdb: changes on disk become a rescan,
// ScanDone and FilesChanged for the shared folder that holds them.
#include "libraryfixture.h"

#include <QTemporaryDir>

using namespace LibraryFixture;

namespace {
// One poll a second; a change is reported by the next poll.
constexpr int ReportTimeoutMs = 5000;
// How long a change made while the watch is suspended is waited for in vain.
constexpr int SilenceMs = 2500;
} // namespace

// Qt Test runs these slots in the order they are declared, and all of them share one proxy, one
// corvdb and the files under A and B. What one test creates or deletes stays for the next, so the
// tests compare row counts before and after a change instead of relying on fixed totals.
class tst_Watcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void changeIsRescannedAndReported_data();
    void changeIsRescannedAndReported();
    void suspendIsSilentAndResumeReportsOnce();
    void watchOffStopsTheWatcher();

private:
    QString inB(const QString &relative) const { return m_top.filePath("B/" + relative); }
    // Waits for the next FilesChanged; the events seen since the call, in order.
    QStringList nextReport();

    // Declared before m_proxy and so destroyed after it: the folders outlive the connection that
    // works on them.
    QTemporaryDir m_home;
    QTemporaryDir m_top;
    cFileDBProxy m_proxy;
    // Obtained from m_proxy once it has started; null until initTestCase has run.
    cFileDBInterface *m_db = nullptr;
};

void tst_Watcher::initTestCase()
{
    QVERIFY(m_home.isValid() && m_top.isValid());
    for (const char *name :
         {"A/one.txt", "B/renamed-from.txt", "B/deleted.txt", "B/grows.txt", "B/sub/deep/kept.txt"})
        QVERIFY(writeFile(m_top.filePath(QLatin1String(name)), 10));
    QVERIFY2(m_proxy.start(QStringLiteral(CORVDB_BIN), m_home.path()),
             qPrintable(m_proxy.errorString()));
    m_db = m_proxy.fileDB();
    m_db->setWatchMyDirectories(true); // before the folders, as the client does
    // A folder that does not exist disturbs nothing.
    QCOMPARE(scan(m_proxy, {m_top.filePath("A"), m_top.filePath("absent"), m_top.filePath("B")}),
             6);
}

void tst_Watcher::cleanupTestCase()
{
    m_proxy.disconnectFromServer();
}

// Call this right after the change on disk. If no FilesChanged comes before the timeout, it
// returns what was seen so far, and the caller's comparison fails showing those events.
QStringList tst_Watcher::nextReport()
{
    QStringList events;
    const auto scanDone = connect(&m_proxy, &cFileDBProxy::ScanDone, this, [&](int count) {
        events << QStringLiteral("ScanDone %1").arg(count);
    });
    QSignalSpy changed(&m_proxy, &cFileDBProxy::FilesChanged);
    const auto filesChanged =
        connect(&m_proxy, &cFileDBProxy::FilesChanged, this,
                [&](const QString &dir) { events << QStringLiteral("FilesChanged ") + dir; });
    // The spy ends this wait on FilesChanged, but the lambda connected after it still runs within
    // the same emission, so the event is in the list when wait returns.
    changed.wait(ReportTimeoutMs);
    // The lambdas hold a reference to the local list while their context object lives on, so they
    // must be disconnected before returning.
    disconnect(scanDone);
    disconnect(filesChanged);
    return events;
}

void tst_Watcher::changeIsRescannedAndReported_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("gone");      // name no longer available
    QTest::addColumn<QString>("available"); // name available afterwards
    // Bytes to write for create and grow. A rename keeps the 10 bytes written by initTestCase, and
    // the deleted case never reads the value.
    QTest::addColumn<int>("size");
    QTest::newRow("created deep down") << "create"
                                       << ""
                                       << "new.txt" << 21;
    QTest::newRow("renamed") << "rename"
                             << "renamed-from.txt"
                             << "renamed-to.txt" << 10;
    QTest::newRow("deleted") << "delete"
                             << "deleted.txt"
                             << "" << 0;
    QTest::newRow("grown") << "grow"
                           << ""
                           << "grows.txt" << 4000;
}

void tst_Watcher::changeIsRescannedAndReported()
{
    QFETCH(QString, change);
    QFETCH(QString, gone);
    QFETCH(QString, available);
    QFETCH(int, size);
    // Taken before the disk is touched, because the check below is on the difference.
    const int rowsBefore = m_db->FileCount().value();
    if (change == QLatin1String("create"))
        QVERIFY(writeFile(inB("sub/deep/new.txt"), size));
    else if (change == QLatin1String("rename"))
        QVERIFY(QFile::rename(inB(gone), inB(available)));
    else if (change == QLatin1String("delete"))
        QVERIFY(QFile::remove(inB(gone)));
    else
        QVERIFY(writeFile(inB(available), size));

    const QStringList events = nextReport();
    const int rowsAfter = m_db->FileCount().value();
    // Rows are never dropped. Starting from 6, a create or a rename gives 7, while a delete or a
    // growth stays at 6. A rename thus leaves the old name's row in place and adds one for the new
    // name.
    QCOMPARE(rowsAfter,
             rowsBefore + (change == QLatin1String("create") || change == QLatin1String("rename")));
    // The shared folder, not the subfolder that changed.
    QCOMPARE(events,
             (QStringList{QStringLiteral("ScanDone %1").arg(rowsAfter),
                          QStringLiteral("FilesChanged ") + canonical(m_top.filePath("B"))}));
    // The old row must still be found by name, now marked unavailable.
    if (!gone.isEmpty())
        QCOMPARE(itemNamed(m_db, gone)->fileAvailable(), false);
    if (!available.isEmpty()) {
        const std::optional<cFile> file = itemNamed(m_db, available);
        QVERIFY(file && file->fileAvailable());
        QCOMPARE(file->fileSize(), double(size));
    }
}

void tst_Watcher::suspendIsSilentAndResumeReportsOnce()
{
    // Waiting for the reply makes sure the suspension is in force before the files are written.
    QDBusPendingReply<> suspended = m_db->WatchSuspend(true);
    suspended.waitForFinished();
    QVERIFY(suspended.isValid());
    QSignalSpy changed(&m_proxy, &cFileDBProxy::FilesChanged);
    QVERIFY(writeFile(inB("while-suspended-1.txt"), 5));
    // A second change in another folder below B: both must merge into the single report expected
    // after resuming.
    QVERIFY(writeFile(m_top.filePath("B/sub/while-suspended-2.txt"), 5));
    QVERIFY(!changed.wait(SilenceMs));

    m_db->WatchSuspend(false).waitForFinished();
    QVERIFY(changed.wait(ReportTimeoutMs));
    QCOMPARE(changed.constFirst().at(0).toString(), canonical(m_top.filePath("B")));
    QVERIFY(!changed.wait(SilenceMs)); // once
    QCOMPARE(changed.size(), 1);
    QVERIFY(itemNamed(m_db, QStringLiteral("while-suspended-2.txt"))->fileAvailable());
}

void tst_Watcher::watchOffStopsTheWatcher()
{
    m_db->setWatchMyDirectories(false);
    // With no watcher running, suspending is answered by a named D-Bus error. That refused request
    // must not silence the watcher started next.
    QDBusPendingReply<> reply = m_db->WatchSuspend(true);
    reply.waitForFinished();
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().name(), QString::fromLatin1(CorvDB::ErrorNoWatcher));
    // On again: a fresh watch of the listed folders.
    m_db->setWatchMyDirectories(true);
    QSignalSpy changed(&m_proxy, &cFileDBProxy::FilesChanged);
    QVERIFY(writeFile(m_top.filePath("A/two.txt"), 5));
    QVERIFY(changed.wait(ReportTimeoutMs));
    QCOMPARE(changed.constFirst().at(0).toString(), canonical(m_top.filePath("A")));
}

QTEST_GUILESS_MAIN(tst_Watcher)
#include "tst_watcher.moc"
