// Scans and rescans of real folders by a real corvdb, seen through its socket.
#include "libraryfixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace LibraryFixture;

namespace {

// A file by the bytes of its path, which need not be text in any encoding.
bool writeLocalFile(const QByteArray &path, qint64 size)
{
    // O_TRUNC makes a second call replace the content, which is size times the letter x.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray bytes(size, 'x');
    // A short write counts as failure. The close comes first in the return expression so that the
    // descriptor is released even then.
    const bool written = ::write(fd, bytes.constData(), size_t(size)) == size;
    return ::close(fd) == 0 && written;
}

} // namespace

// Qt Test runs the slots in the order declared, and most of them share one corvdb, one m_top and
// the rows left by earlier slots. The exact counts and sizes checked first hold until
// deletedFileKeepsItsRow; later slots read the count before they change anything. The last three
// slots start a corvdb of their own.
class tst_Scan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstScanCountsTheSharedFiles();
    void onlyExactExtensionsAreShared_data();
    void onlyExactExtensionsAreShared();
    void hitRecordBytes_data();
    void hitRecordBytes();
    void mp3FromLameIsDescribed();
    void pathsKeepTheirCase();
    void nameThatIsNotUtf8IsNotOffered();
    void webPageIsRowZero();
    void deletedFileKeepsItsRow();
    void sizeChangeRewritesTheRow();
    void newFileOfLaterScan();
    void untellableMp3HitCarriesNoDescription();
    void downloadsAndWithdrawals();
    void downloadOutsideTheSharedFolders_data();
    void downloadOutsideTheSharedFolders();

    void noDirectoryGivesThePageAlone();
    void unwritablePageIsAnsweredWhole();
    void scanServesCallsAndDefersChanges();

private:
    QString path(const QString &relative) const { return m_top.filePath(relative); }
    // Starts corvdb on home, which must outlive the proxy; the callers declare the folder before
    // the proxy, so it is destroyed after it.
    bool startFresh(cFileDBProxy &proxy, QTemporaryDir &home);

    QTemporaryDir m_home;
    QTemporaryDir m_top;
    QTemporaryDir m_outside;
    cFileDBProxy m_proxy;
    // Comes from m_proxy and is not deleted here; null until initTestCase has started corvdb.
    cFileDBInterface *m_db = nullptr;
    // Result of the first scan, kept for firstScanCountsTheSharedFiles; -1 means that no scan has
    // run.
    int m_firstCount = -1;
};

bool tst_Scan::startFresh(cFileDBProxy &proxy, QTemporaryDir &home)
{
    return home.isValid() && proxy.start(QStringLiteral(CORVDB_BIN), home.path());
}

void tst_Scan::initTestCase()
{
    QVERIFY(m_home.isValid() && m_top.isValid() && m_outside.isValid());
    QVERIFY(writeFile(path("a.txt"), 1000));
    // From here to notes.docx come files a scan must leave out: an empty one, and names whose
    // extension is missing, blank, unlisted or only resembles a listed one.
    QVERIFY(writeFile(path("empty.txt"), 0));
    QVERIFY(writeFile(path("x."), 5));
    QVERIFY(writeFile(path("c"), 5));
    QVERIFY(writeFile(path("p3"), 5));
    QVERIFY(writeFile(path("data.bin"), 5));
    QVERIFY(writeFile(path("notes.docx"), 5));
    QVERIFY(writeFile(path("Mixed/Case/Song.TXT"), 77));
    // The size changes in sizeChangeRewritesTheRow, so hitRecordBytes, which expects 12345, has to
    // run before it.
    QVERIFY(writeFile(path("nested/deeper/deepest/n.txt"), 12345));
    QVERIFY(writeMp3Frame(path("xx.mp3"), 1000000));
    QVERIFY2(!makeMp3(path("tones.mp3")).isEmpty(), "python3 and lame make the MP3");
    QVERIFY(writeFile(m_outside.filePath("outside.txt"), 10));
    // Links: to a shared file, to a file outside, to the folder itself, and a loop.
    QVERIFY(QFile::link(path("a.txt"), path("link.txt")));
    // The link has the name of its target, so a lookup of outside.txt would find it if the scan
    // shared files from outside the folder.
    QVERIFY(QFile::link(m_outside.filePath("outside.txt"), path("outside.txt")));
    // Following this link would lead back into the folder without end or count its files again.
    QVERIFY(QFile::link(m_top.path(), path("nested/loop")));
    QVERIFY(QFile::link(path("self.txt"), path("self.txt")));
    // Names in Latin-1, of a file and of a folder with a file in it.
    const QByteArray top = QFile::encodeName(m_top.path());
    // These go through the system calls because a QString path could not carry the lone bytes.
    // Each hex escape ends at a character that is no hex digit; a letter from a to f right after
    // it would be taken into the escape.
    QVERIFY(writeLocalFile(top + "/latin1 caf\xE9.txt", 200));
    QVERIFY(::mkdir(top + "/d\xE9j\xE0", 0755) == 0);
    QVERIFY(writeLocalFile(top + "/d\xE9j\xE0/inside.txt", 300));

    QVERIFY2(startFresh(m_proxy, m_home), qPrintable(m_proxy.errorString()));
    m_db = m_proxy.fileDB();
    // The count includes the web page, which takes row 0 ahead of the files found.
    m_firstCount = scan(m_proxy, {m_top.path()});
}

// The file inside the folder goes before the folder, since rmdir removes empty directories only.
// The results are not checked, so a file that was never made does no harm.
void tst_Scan::cleanupTestCase()
{
    m_proxy.disconnectFromServer();
    // QTemporaryDir finds no text to remove these by.
    const QByteArray top = QFile::encodeName(m_top.path());
    ::unlink(top + "/latin1 caf\xE9.txt");
    ::unlink(top + "/d\xE9j\xE0/inside.txt");
    ::rmdir(top + "/d\xE9j\xE0");
}

void tst_Scan::firstScanCountsTheSharedFiles()
{
    // The page, a.txt, link.txt, Song.TXT, n.txt, tones.mp3 and xx.mp3.
    QCOMPARE(m_firstCount, 7);
    // Rows are numbered from 0, so seven rows end at 6. FileIDMax is one past the last row, the
    // number the next new row will get.
    QCOMPARE(m_db->FileCount().value(), 7);
    QCOMPARE(m_db->FileIDMax().value(), 7);
    QCOMPARE(m_db->CheckItemNumber(6).value(), true);
    QCOMPARE(m_db->CheckItemNumber(7).value(), false);
    QVERIFY(!item(m_db, 7));
    QCOMPARE(m_db->availableFileCount(), 7.0);
}

// Each name is looked up in the table the first scan built. The fragment rows catch a search for
// the extension inside a list of extensions, where c or p3 would match part of a longer entry.
void tst_Scan::onlyExactExtensionsAreShared_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shared");
    QTest::newRow("txt") << "a.txt" << true;
    QTest::newRow("capital extension") << "Song.TXT" << true;
    QTest::newRow("link to a shared file") << "link.txt" << true;
    QTest::newRow("empty file") << "empty.txt" << false;
    QTest::newRow("ends in a dot") << "x." << false;
    QTest::newRow("no extension, fragment of doc") << "c" << false;
    QTest::newRow("no extension, fragment of mp3") << "p3" << false;
    QTest::newRow("extension not listed") << "data.bin" << false;
    QTest::newRow("longer than a listed one") << "notes.docx" << false;
    QTest::newRow("link to a file outside") << "outside.txt" << false;
    QTest::newRow("link to itself") << "self.txt" << false;
}

void tst_Scan::onlyExactExtensionsAreShared()
{
    QFETCH(QString, name);
    QFETCH(bool, shared);
    // A name not in the table gives -1, while 0 is a valid row.
    QCOMPARE(m_db->GetFileIDByName(name).value() >= 0, shared);
}

void tst_Scan::hitRecordBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<QByteArray>("description");
    // The length is that of the name and description plus ten bytes: 5 + 0 + 10 = 15 for a.txt, 6
    // + 18 + 10 = 34 for xx.mp3. Given as a plain number, it checks the record apart from what
    // hitRecord builds.
    QTest::addColumn<int>("length");
    QTest::newRow("a.txt of 1000 bytes") << "a.txt" << 1000u << QByteArray() << 15;
    // 1000000 x 8 / 128 is 62500 ms, shown as 1:02.
    QTest::newRow("mp3 of 1000000 bytes")
        << "xx.mp3" << 1000000u << QByteArray("128kbps 44kHz 1:02") << 34;
    QTest::newRow("in a nested folder") << "n.txt" << 12345u << QByteArray() << 15;
}

void tst_Scan::hitRecordBytes()
{
    QFETCH(QString, name);
    QFETCH(quint32, size);
    QFETCH(QByteArray, description);
    QFETCH(int, length);
    const int row = m_db->GetFileIDByName(name).value();
    // Row 0 is the web page and -1 means not found, so a shared file must be above both.
    QVERIFY(row > 0);
    const std::optional<cFile> file = item(m_db, row);
    QVERIFY(file);
    QCOMPARE(file->fileHitstring(), hitRecord(row, size, name.toUtf8(), description));
    QCOMPARE(file->fileHitstring().size(), length);
    QCOMPARE(file->fileSize(), double(size));
    QCOMPARE(file->fileInfo(), QString::fromLatin1(description));
    QVERIFY(file->fileAvailable());
}

void tst_Scan::mp3FromLameIsDescribed()
{
    const std::optional<cFile> file = itemNamed(m_db, QStringLiteral("tones.mp3"));
    QVERIFY(file);
    // The range leaves room for the silence the encoder adds and for the dropped part second.
    QVERIFY2(QRegularExpression(QStringLiteral("^128kbps 44kHz 0:0[2-4]$"))
                 .match(file->fileInfo())
                 .hasMatch(),
             qPrintable(file->fileInfo()));
    // The description stands last in the record and is closed by a zero byte.
    QVERIFY(file->fileHitstring().endsWith(file->fileInfo().toLatin1() + '\0'));
}

void tst_Scan::pathsKeepTheirCase()
{
    // The lookup ignores case, but the row gives back the name as it is on disk.
    const std::optional<cFile> file = itemNamed(m_db, QStringLiteral("song.txt"));
    QVERIFY(file);
    QCOMPARE(file->fileName(), QStringLiteral("Song.TXT"));
    // The expected path is built from the resolved folder, as the temporary folder may itself be
    // reached through a link. Paths end in a slash, so path and name can simply be joined.
    QCOMPARE(file->filePath(), canonical(m_top.path()) + QStringLiteral("Mixed/Case/"));
    QCOMPARE(itemNamed(m_db, QStringLiteral("n.txt"))->filePath(),
             canonical(m_top.path()) + QStringLiteral("nested/deeper/deepest/"));
}

// A name that is not UTF-8 has no text a peer could ask for it by: neither the file nor what
// its folder holds is offered, in the table or on the page.
void tst_Scan::nameThatIsNotUtf8IsNotOffered()
{
    // The name inside.txt is plain ASCII, so it is missing because of its folder and not because
    // of itself.
    QCOMPARE(m_db->GetFileIDByName(QStringLiteral("inside.txt")).value(), -1);
    for (int row = 0; row < m_db->FileCount().value(); ++row) {
        const std::optional<cFile> file = item(m_db, row);
        QVERIFY(file);
        // Decoding bytes that are not UTF-8 leaves the replacement character in the text, so
        // finding one in a row betrays a name that should have been left out.
        QVERIFY2(!(file->filePath() + file->fileName()).contains(QChar::ReplacementCharacter),
                 qPrintable(file->filePath() + file->fileName()));
    }
    QFile page(m_home.filePath(QStringLiteral("MyWebpage.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray shown = page.readAll();
    // Searching for latin1 finds the name on the page however its odd byte was written.
    QVERIFY(!shown.contains("latin1") && !shown.contains("inside.txt"));
}

void tst_Scan::webPageIsRowZero()
{
    const std::optional<cFile> page = item(m_db, 0);
    QVERIFY(page);
    QCOMPARE(page->fileName(), QStringLiteral("MyWebpage.html"));
    QCOMPARE(page->filePath(), QDir(m_home.path()).absolutePath() + '/');
    QCOMPARE(page->fileInfo(), QStringLiteral("My Webpage"));
    // The size is read from disk now, so the page must not have been rewritten since the scan that
    // filled row 0.
    const qint64 length = QFileInfo(m_home.filePath("MyWebpage.html")).size();
    QVERIFY(length > 0);
    QCOMPARE(page->fileSize(), double(length));
    QCOMPARE(page->fileHitstring(), hitRecord(0, length, "MyWebpage.html", "My Webpage"));
    QCOMPARE(m_db->GetFileIDByName(QStringLiteral("MYWEBPAGE.HTML")).value(), 0);
}

// Rows are kept because their numbers are part of the records: a deleted file is marked
// unavailable, and when it returns it takes its old row again.
void tst_Scan::deletedFileKeepsItsRow()
{
    const int row = m_db->GetFileIDByName(QStringLiteral("a.txt")).value();
    const QByteArray record = item(m_db, row)->fileHitstring();
    QVERIFY(QFile::remove(path("a.txt")));
    const int count = m_db->FileCount().value();
    QCOMPARE(scan(m_proxy, {m_top.path()}), count);
    QCOMPARE(item(m_db, row)->fileAvailable(), false);
    QCOMPARE(item(m_db, row)->fileName(), QStringLiteral("a.txt"));
    // link.txt pointed to a.txt and now leads nowhere, so two of the seven are gone.
    QCOMPARE(m_db->availableFileCount(), 5.0); // a.txt and its link

    QVERIFY(writeFile(path("a.txt"), 1000));
    QCOMPARE(scan(m_proxy, {m_top.path()}), count);
    const std::optional<cFile> back = item(m_db, row);
    QVERIFY(back->fileAvailable());
    QCOMPARE(back->fileSize(), 1000.0);
    // Row, name and size are the same as before, so the whole record must match byte for byte.
    QCOMPARE(back->fileHitstring(), record);
    QCOMPARE(m_db->GetFileIDByName(QStringLiteral("a.txt")).value(), row);
}

// A changed size leaves the row number and the count alone; the size and the record are written
// anew.
void tst_Scan::sizeChangeRewritesTheRow()
{
    const int row = m_db->GetFileIDByName(QStringLiteral("n.txt")).value();
    const int count = m_db->FileCount().value();
    QVERIFY(writeFile(path("nested/deeper/deepest/n.txt"), 20000));
    QCOMPARE(scan(m_proxy, {m_top.path()}), count);
    const std::optional<cFile> file = item(m_db, row);
    QVERIFY(file->fileAvailable());
    QCOMPARE(file->fileSize(), 20000.0);
    QCOMPARE(file->fileHitstring(), hitRecord(row, 20000, "n.txt", ""));
}

void tst_Scan::newFileOfLaterScan()
{
    const int count = m_db->FileCount().value();
    QVERIFY(writeFile(path("Mixed/Later.Txt"), 33));
    QCOMPARE(scan(m_proxy, {m_top.path()}), count + 1);
    // The old count is the number of the new row, because rows start at 0 and are added at the
    // end.
    const std::optional<cFile> file = item(m_db, count);
    QVERIFY(file);
    QCOMPARE(file->fileName(), QStringLiteral("Later.Txt"));
    QCOMPARE(file->filePath(), canonical(m_top.path()) + QStringLiteral("Mixed/"));
}

// The row keeps Unknown as its information, but the record sent to others leaves the description
// empty.
void tst_Scan::untellableMp3HitCarriesNoDescription()
{
    // A free-format frame (bit-rate index 0): the rates cannot be told.
    QByteArray bytes("\xFF\xFB\x00\x00", 4);
    bytes.resize(20000, '\0');
    QFile free(path("free.mp3"));
    QVERIFY(free.open(QIODevice::WriteOnly) && free.write(bytes) == bytes.size());
    free.close();
    const int count = m_db->FileCount().value();
    QCOMPARE(scan(m_proxy, {m_top.path()}), count + 1);
    const std::optional<cFile> file = itemNamed(m_db, QStringLiteral("free.mp3"));
    QVERIFY(file);
    QCOMPARE(file->fileInfo(), QStringLiteral("Unknown"));
    QCOMPARE(file->fileHitstring(), hitRecord(quint32(count), 20000, "free.mp3", ""));
}

void tst_Scan::downloadsAndWithdrawals()
{
    // A scan passes over empty files, but a finished download is added whatever its size.
    QVERIFY(writeFile(path("downloads/got.txt"), 0));
    // The row the first addition will take; the second gets next + 1.
    const int next = m_db->FileIDMax().value();
    const QString folder = path("downloads");
    QCOMPARE(m_db->AddNewDownloadToShared(QStringLiteral("got.txt"), folder).value(), true);
    // The same file twice takes two rows; an empty one is added too.
    QCOMPARE(m_db->AddNewDownloadToShared(QStringLiteral("got.txt"), folder + '/').value(), true);
    QCOMPARE(m_db->FileIDMax().value(), next + 2);
    QCOMPARE(m_db->FileCount().value(), next + 2);
    QCOMPARE(item(m_db, next + 1)->fileHitstring(), hitRecord(next + 1, 0, "got.txt", ""));
    QCOMPARE(item(m_db, next)->filePath(), canonical(folder));

    // Neither got.bin nor absent.txt exists. The name ../a.txt leads to a file that is shared, and
    // is refused for the folder in it. None of the three may use up a row.
    QCOMPARE(m_db->AddNewDownloadToShared(QStringLiteral("got.bin"), folder).value(), false);
    QCOMPARE(m_db->AddNewDownloadToShared(QStringLiteral("absent.txt"), folder).value(), false);
    QCOMPARE(m_db->AddNewDownloadToShared(QStringLiteral("../a.txt"), folder).value(), false);
    QCOMPARE(m_db->FileIDMax().value(), next + 2);

    QDBusPendingReply<> removed = m_db->RemoveFileFromShared(next);
    removed.waitForFinished();
    QVERIFY(removed.isValid());
    // Withdrawing keeps the row and its number, as with a deleted file.
    QCOMPARE(item(m_db, next)->fileAvailable(), false);
    // next + 2 is one past the last row, which corvdb answers with an error instead of ignoring
    // it.
    QDBusPendingReply<> outside = m_db->RemoveFileFromShared(next + 2);
    outside.waitForFinished();
    QVERIFY(outside.isError());
}

// Apart from the relative folder, each row leads to a file that exists, so the refusal comes from
// where it lies or how it is named and not from its absence.
void tst_Scan::downloadOutsideTheSharedFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("folder not shared") << "outside.txt" << m_outside.path();
    QTest::newRow("link to a file outside") << "outside.txt" << m_top.path();
    // Both temporary folders have the same parent, so this path starts inside the shared folder
    // and resolves to m_outside.
    QTest::newRow("folder climbing out")
        << "outside.txt" << m_top.filePath("../" + QFileInfo(m_outside.path()).fileName());
    QTest::newRow("relative folder") << "a.txt"
                                     << "relative";
    QTest::newRow("name with a folder") << "../a.txt" << path("downloads");
}

void tst_Scan::downloadOutsideTheSharedFolders()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    // A refusal must leave the next row number as it was.
    const int next = m_db->FileIDMax().value();
    QCOMPARE(m_db->AddNewDownloadToShared(name, folder).value(), false);
    QCOMPARE(m_db->FileIDMax().value(), next);
}

void tst_Scan::noDirectoryGivesThePageAlone()
{
    QTemporaryDir home;
    cFileDBProxy proxy;
    QVERIFY2(startFresh(proxy, home), qPrintable(proxy.errorString()));
    QCOMPARE(proxy.fileDB()->AddNewDownloadToShared(QStringLiteral("a.txt"), m_top.path()).value(),
             false); // no page row yet
    // With no folder given, the scan still makes the page row, so the count is 1.
    QCOMPARE(scan(proxy, {}), 1);
    QCOMPARE(proxy.fileDB()->FileCount().value(), 1);
    QCOMPARE(proxy.fileDB()->GetMyLibrary().value().size(), 1);
    // A folder that does not exist adds nothing and raises nothing.
    QSignalSpy errors(&proxy, &cFileDBProxy::Error);
    // The spy starts after the first scan and records this one alone. Scanning again reuses the
    // page's row, so the count stays at 1.
    QCOMPARE(scan(proxy, {m_top.filePath("absent")}), 1);
    QCOMPARE(errors.size(), 0);
}

void tst_Scan::unwritablePageIsAnsweredWhole()
{
    QTemporaryDir base;
    // A folder inside base that corvdb creates itself can be removed under it, while base stays to
    // be cleaned up at the end.
    const QString home = base.filePath(QStringLiteral("home"));
    cFileDBProxy proxy;
    QVERIFY2(base.isValid() && proxy.start(QStringLiteral(CORVDB_BIN), home),
             qPrintable(proxy.errorString()));
    QVERIFY(QDir(home).removeRecursively()); // corvdb made it; now the page cannot be written
    QCOMPARE(scan(proxy, {}), 1);
    // With no page on disk the row is still made, and its record gives a size of 1.
    const QByteArray record = hitRecord(0, 1, "MyWebpage.html", "My Webpage");
    QCOMPARE(item(proxy.fileDB(), 0)->fileHitstring(), record);

    QSignalSpy hits(&proxy, &cFileDBProxy::SearchHit);
    // A result of 0 means that the query was taken; during a scan it is 1. The hit then arrives as
    // a signal and must carry the same record as the row.
    QCOMPARE(proxy.fileDB()->queueSearch("webpage", QByteArray(16, 'w'), 2).value(), 0);
    QVERIFY(hits.wait());
    QCOMPARE(hits.constFirst().at(1).toByteArray(), record);
    QCOMPARE(hits.constFirst().at(2).value<short>(), short(1));
}

void tst_Scan::scanServesCallsAndDefersChanges()
{
    QTemporaryDir home;
    QTemporaryDir tree;
    // The files go into 40 folders of 100, d0 to d39, enough for the scan to be still waiting or
    // running when the next calls arrive.
    for (int i = 0; i < 4000; ++i)
        QVERIFY(writeFile(tree.filePath(QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i)), 3));
    QVERIFY(writeFile(tree.filePath("late.txt"), 9));
    cFileDBProxy proxy;
    QVERIFY2(startFresh(proxy, home), qPrintable(proxy.errorString()));
    cFileDBInterface *db = proxy.fileDB();
    // This scan gives the page its row and ends before the ScanDone connection is made, so it does
    // not appear in order.
    QCOMPARE(scan(proxy, {}), 1);

    // Each call is waited for, so the folder is known before the scan is requested.
    db->AddDirectory(tree.path()).waitForFinished();
    QStringList order;
    connect(&proxy, &cFileDBProxy::ScanDone, this,
            [&](int count) { order << QStringLiteral("ScanDone %1").arg(count); });
    db->startScanning().waitForFinished();
    db->startScanning().waitForFinished(); // coalesced, or run once the first has ended
    // No query while a scan is waiting or running.
    QCOMPARE(db->queueSearch("f1", QByteArray(16, 'g'), 1).value(), 1);
    // The refused query must not be left in the queue either.
    QCOMPARE(db->QueueCount().value(), 0);
    // A download waits for the scan's end; its reply comes after ScanDone.
    QDBusPendingCallWatcher added(
        db->AddNewDownloadToShared(QStringLiteral("late.txt"), tree.path()));
    // The reply is recorded by a watcher rather than waited for, so that order shows whether it
    // came before or after ScanDone.
    connect(&added, &QDBusPendingCallWatcher::finished, this, [&] {
        QDBusPendingReply<bool> reply = added;
        order << QLatin1String(reply.value() ? "added" : "not added");
    });
    // The second request may come while the first scan still waits or once it runs; either
    // way the download is answered only after a scan's end.
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("added")), 60000);
    // 4000 files, late.txt and the page make 4002.
    QCOMPARE(order.constFirst(), QStringLiteral("ScanDone 4002"));
    // One or two ScanDone entries may come first, so the position is only bounded from below.
    QVERIFY(order.indexOf(QStringLiteral("added")) >= 1);
    // The scan already holds late.txt, and the download gives it a second row, one more than the
    // 4002.
    QCOMPARE(db->FileIDMax().value(), 4003);
    // Queries are taken again once no scan waits or runs.
    QTRY_COMPARE_WITH_TIMEOUT(db->queueSearch("f1", QByteArray(16, 'g'), 1).value(), 0, 60000);
}

// The application has no GUI but does have an event loop, which the spies and timed waits need.
QTEST_GUILESS_MAIN(tst_Scan)
#include "tst_scan.moc"
