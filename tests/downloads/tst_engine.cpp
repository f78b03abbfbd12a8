/*
 * Runs the download manager against a scripted HTTP peer on the loopback address and checks the
 * requests it sends, the states a download passes through and the files it leaves. The usual path
 * is to add a download, take the peer and its request with nextRequest, send a reply head and
 * body, wait for a state and compare bytes on disk. The fixture resets the shared globals and the
 * time scale when it is built, so a test changes settings after that and before it adds the
 * download they should affect.
 */
#include "chunkinghttpserver.h"
#include "cinifile.h"
#include "downloadfixture.h"
#include "downloadsfile.h"
#include "heldfolder.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>

#include <cstdio>

#include <fcntl.h>

namespace {

// The length is that of the whole body. The Server line is what a download later shows as its
// downVersion.
QByteArray okHead(qint64 length)
{
    return "HTTP/1.0 200 OK\r\nServer: Scripted 1.0\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n";
}

// The last position in a range is inclusive, hence total - 1: a start of 490 in 1000 bytes gives
// "490-999/1000" and a Content-Length of 510.
QByteArray rangeHead(qint64 start, qint64 total)
{
    return "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) +
           '-' + QByteArray::number(total - 1) + '/' + QByteArray::number(total) +
           "\r\nContent-Length: " + QByteArray::number(total - start) + "\r\n\r\n";
}

// Reads the global at each call, so the result follows a test that changes the download folder,
// and it has a meaning just while a fixture is set up.
QString donePath(const QString &name)
{
    return globals().DownloadsDirectory + u'/' + name;
}

} // namespace

// Each check builds its fixture as a local, so the manager and its sockets are torn down even when
// a failed comparison returns early, and nothing is carried over to the next row.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void wholeFileInPieces();
    void exchangedDataFolder_data();
    void exchangedDataFolder();
    void foldersAboveTheDataFolder_data();
    void foldersAboveTheDataFolder();
    void chunkedRepliesGoOnAtOnce_data();
    void chunkedRepliesGoOnAtOnce();
    void resumeRequests_data();
    void resumeRequests();
    void refusedReplies_data();
    void refusedReplies();
    void unknownSizeEndsWithTheClose_data();
    void unknownSizeEndsWithTheClose();
    void resumeMismatch_data();
    void resumeMismatch();
    void resumeQuestionAnsweredLater();
    void stopReasons_data();
    void stopReasons();
    void queueAndLimit();
    void timeOuts();
    void stallWithoutData();
    void hostileNames_data();
    void hostileNames();
    void webLinks_data();
    void webLinks();
    void finalNames();
    void saveAndLoad();
    void shutdownStopsEverything();
    void settingsAndClearing();
};

void TestEngine::wholeFileInPieces()
{
    DownloadFixture f;
    const QByteArray content = pattern(100000);
    // The spy has to exist before the download is added, because adding already reports the first
    // two states.
    QSignalSpy statuses(f.manager.get(), &cDownloadManager::downloadStatusChanged);
    cDownload *d = f.add("Whole.bin", content.size());
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    QCOMPARE(request, QByteArray("GET /get/1/Whole.bin HTTP/1.0\r\nUser-Agent: Corvalen 1.0.5\r\n"
                                 "Referer: Gnutella\r\nConnection: Keep-Alive\r\n\r\n"));
    const QByteArray head = okHead(content.size());
    // The head is cut inside its status line, and the pause lets the first ten bytes arrive alone.
    // The rest comes joined to the first three body bytes, so the reader must gather a head over
    // several reads and keep what follows the blank line.
    peer->send(head.left(10));
    QTest::qWait(20);
    peer->send(head.mid(10) + content.left(3));
    QTRY_COMPARE_WITH_TIMEOUT(d->downCurrentSize, 3, WaitMs);
    // The name is copied now, since completion clears it; the copy is used to check that the file
    // itself is gone.
    const QString temp = d->downTempFileName;
    QVERIFY(temp.startsWith(globals().TempDirectory + u'/'));
    QVERIFY(QFile::exists(globals().ProgramFolder + QStringLiteral("/downloads.txt")));
    // More than the file: the rest is not written.
    peer->send(content.mid(3, 50000));
    // Three bytes, then 50000, then the last 49997 make up the 100000 expected; the junk behind
    // them must not reach the file.
    peer->send(content.mid(50003) + "trailing junk");
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QCOMPARE(fileBytes(donePath(QStringLiteral("Whole.bin"))), content);
    QVERIFY(!QFile::exists(temp));
    QVERIFY(d->downTempFileName.isEmpty());
    QCOMPARE(d->downVersion, QStringLiteral("Scripted 1.0"));
    // The count of running downloads is back to zero, and the finished one is counted separately.
    QCOMPARE(cStat::instance().DownloadCount, 0);
    QCOMPARE(cStat::instance().DownloadsComplete, 1);
    QList<int> seen;
    for (const QList<QVariant> &change : statuses)
        seen.append(change.at(1).toInt());
    // The full path in order: queued (4), connecting (0), the two steps of the exchange (2 and 3),
    // completed (6). A state skipped or reported twice fails here.
    QCOMPARE(seen, QList<int>({4, 0, 2, 3, 6}));
    // Completed downloads are not saved for the next run.
    QVERIFY(fileBytes(globals().ProgramFolder + QStringLiteral("/downloads.txt")).isEmpty());
}

void TestEngine::exchangedDataFolder_data()
{
    QTest::addColumn<bool>("doneInDataFolder");
    QTest::addColumn<bool>("heldThroughALink"); // the folders are stored by its real path
    QTest::newRow("download folder in the data folder") << true << false;
    QTest::newRow("download folder elsewhere") << false << false;
    QTest::newRow("folders stored under another spelling of the data folder") << true << true;
}

// The data folder held as the start holds it, exchanged (renameat2 with RENAME_EXCHANGE) with
// another user's folder once the temporary file is made. The download goes on in the held
// folder, wherever that now is: the finished file is the bytes sent, and the other folder, with
// a file of the temporary file's name, is left as it was. That holds for folders stored under
// another path to the data folder too (an earlier run was given the real path, this one the
// user's link to it): the path is the data folder's by what it named when first used.
void TestEngine::exchangedDataFolder()
{
    QFETCH(bool, doneInDataFolder);
    QFETCH(bool, heldThroughALink);
    // Declared before the fixture and so destroyed after it: the data folder stays held until the
    // manager has shut down.
    const auto release = qScopeGuard([] { HeldFolder::release(); });
    DownloadFixture f;
    QTemporaryDir elsewhere;
    if (!doneInDataFolder)
        globals().DownloadsDirectory = elsewhere.path() + QStringLiteral("/done");
    const QString home = f.home.path();
    const QString held = heldThroughALink ? elsewhere.filePath(QStringLiteral("link")) : home;
    QVERIFY(!heldThroughALink || QFile::link(home, held));
    // The descriptor stands for the folder itself and not for its path, so it still leads there
    // after the exchange below. O_DIRECTORY makes the open fail for anything but a folder. The
    // hold must come before the first download touches the folder.
    HeldFolder::hold(
        held, ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray content = pattern(50000);
    QSignalSpy finished(f.manager.get(), &cDownloadManager::downloadFinished);
    cDownload *d = f.add("Held.bin", content.size());
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    // Three bytes are enough to have the temporary file made. The rest is kept back until the
    // folders are exchanged, so that writing, closing and moving all happen afterwards.
    peer->send(okHead(content.size()) + content.left(3));
    QTRY_COMPARE_WITH_TIMEOUT(d->downCurrentSize, 3, WaitMs);
    const QString temp = d->downTempFileName;
    QVERIFY(temp.startsWith(globals().TempDirectory + u'/'));
    const QString tempName = QFileInfo(temp).fileName();

    QTemporaryDir theirs;
    QVERIFY(QDir().mkpath(theirs.path() + QStringLiteral("/temp")));
    QVERIFY(QDir().mkpath(theirs.path() + QStringLiteral("/done")));
    // A file of the same name in the other folder shows a write that goes by path: it would land
    // here and change these bytes.
    writeFile(theirs.path() + QStringLiteral("/temp/") + tempName, "not the download");
    // Maps each path relative to the folder to its bytes, with a marker for folders. Relative keys
    // let the same tree be compared after it has moved to another path.
    const auto namesIn = [](const QString &folder) {
        QMap<QString, QByteArray> names;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            names.insert(QDir(folder).relativeFilePath(path),
                         it.fileInfo().isDir() ? QByteArray("<folder>") : fileBytes(path));
        }
        return names;
    };
    const QMap<QString, QByteArray> theirsBefore = namesIn(theirs.path());
    // Swaps the two names in one step, with no moment at which either is missing. From here the
    // path in home leads to the other folder, and the path of theirs leads to the user's.
    QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(home).constData(), AT_FDCWD,
                         QFile::encodeName(theirs.path()).constData(), RENAME_EXCHANGE),
             0);
    // Where the user's folder is now.
    const QString users = theirs.path();

    peer->send(content.mid(3));
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QVERIFY2(!d->bCantMoveFile, qPrintable(d->downInfo));
    // A download folder inside the data folder moved along with it and is looked for at its new
    // place; one elsewhere has stayed where it was.
    const QString done = doneInDataFolder ? users + QStringLiteral("/done/Held.bin")
                                          : donePath(QStringLiteral("Held.bin"));
    QCOMPARE(fileBytes(done), content);
    QVERIFY(!QFile::exists(users + QStringLiteral("/temp/") + tempName));
    // What is shown names the user's folders, not the way the system reached them.
    QCOMPARE(finished.size(), 1);
    const QString shown = finished.at(0).at(1).toString();
    // Inside the data folder the shown path is the stored one, though after the exchange that path
    // leads to the other folder. Elsewhere it is the path with its links resolved.
    QCOMPARE(shown, doneInDataFolder ? donePath(QStringLiteral("Held.bin"))
                                     : QFileInfo(done).canonicalFilePath());
    QVERIFY(d->downInfo.contains(QStringLiteral("Created temp file: ") + temp));
    // The path home now leads to the other folder, which must hold the same names and bytes as
    // before: no finished file, no changed temporary file and no saved list.
    QCOMPARE(namesIn(home), theirsBefore);
}

void TestEngine::foldersAboveTheDataFolder_data()
{
    QTest::addColumn<QString>("reached"); // "path", the user's "link", or "renamed" in the run
    QTest::addColumn<QString>("downloads");
    QTest::addColumn<QString>("temporary");
    const QString above = QStringLiteral("../dl");
    const QString tempAbove = QStringLiteral("../dltemp");
    const QString inside = QStringLiteral("done");
    const QString tempInside = QStringLiteral("temp");
    QTest::newRow("both above") << QStringLiteral("path") << above << tempAbove;
    QTest::newRow("download folder above, through the user's link")
        << QStringLiteral("link") << above << tempInside;
    QTest::newRow("temporary folder above, through the user's link")
        << QStringLiteral("link") << inside << tempAbove;
    QTest::newRow("download folder above, renamed in the run")
        << QStringLiteral("renamed") << above << tempInside;
    QTest::newRow("temporary folder above, renamed in the run")
        << QStringLiteral("renamed") << inside << tempAbove;
}

// Download and temporary folders given relative to the data folder and above it ("../dl", as a
// start joins them to it): their ".." leads out of the folder the start opened, by the path's
// text, also where the data folder is the user's link to a folder elsewhere (whose neighbours
// are left alone) or is renamed while the run goes on. The download is written and moved there
// whole, and nothing is left to fetch again.
void TestEngine::foldersAboveTheDataFolder()
{
    QFETCH(QString, reached);
    QFETCH(QString, downloads);
    QFETCH(QString, temporary);
    const auto release = qScopeGuard([] { HeldFolder::release(); });
    DownloadFixture f;
    Globals &g = globals();
    const QString disk = f.home.filePath(QStringLiteral("disk"));
    // For the link case the data folder's path is a link to disk/data, so a ".." after it can mean
    // two places: beside the link by the text, or beside the target when the system follows the
    // path.
    g.ProgramFolder = reached == QLatin1String("link") ? f.home.filePath(QStringLiteral("corv"))
                                                       : f.home.filePath(QStringLiteral("data"));
    if (reached == QLatin1String("link")) {
        // The link's target has neighbours of the names the settings give.
        for (const char *folder : {"data", "dl", "dltemp"})
            QVERIFY(QDir().mkpath(disk + u'/' + QLatin1String(folder)));
        QVERIFY(QFile::link(disk + QStringLiteral("/data"), g.ProgramFolder));
    } else {
        QVERIFY(QDir().mkpath(g.ProgramFolder));
    }
    // The join leaves the ".." in the path. With the link, "corv/../dl" must end as dl next to
    // corv, while opening that path directly would give disk/dl.
    g.DownloadsDirectory = QDir(g.ProgramFolder).filePath(downloads);
    g.TempDirectory = QDir(g.ProgramFolder).filePath(temporary);
    HeldFolder::hold(g.ProgramFolder, ::open(QFile::encodeName(g.ProgramFolder).constData(),
                                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString dataNow = g.ProgramFolder;
    // Renamed after the hold, with the globals still giving the old path. That path no longer
    // exists, so the data folder can be reached through the held descriptor alone.
    if (reached == QLatin1String("renamed")) {
        dataNow = f.home.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().rename(g.ProgramFolder, dataNow));
    }
    // Where each folder is now: above by the path's text, else in the data folder.
    const auto now = [&](const QString &folder) {
        return folder.startsWith(QLatin1String("../")) ? f.home.filePath(folder.mid(3))
                                                       : dataNow + u'/' + folder;
    };
    const QByteArray content = pattern(50000);
    cDownload *d = f.add("Above.bin", content.size());
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    peer->send(okHead(content.size()) + content);
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QVERIFY2(!d->bCantMoveFile, qPrintable(d->downInfo));
    const auto sha256 = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    QCOMPARE(sha256(fileBytes(now(downloads) + QStringLiteral("/Above.bin"))), sha256(content));
    // The finished file was moved out and no partial copy stayed behind.
    QCOMPARE(QDir(now(temporary)).entryList(QDir::Files), QStringList());
    QVERIFY(QFile::exists(dataNow + QStringLiteral("/downloads.txt")));
    QVERIFY(fileBytes(dataNow + QStringLiteral("/downloads.txt")).isEmpty());
    // The target's neighbours exist, so following the link by mistake would work without an error;
    // that they are still empty is what shows it did not happen.
    if (reached == QLatin1String("link")) {
        for (const char *folder : {"dl", "dltemp"})
            QCOMPARE(QDir(disk + u'/' + QLatin1String(folder)).entryList(QDir::Files),
                     QStringList());
    }
}

void TestEngine::chunkedRepliesGoOnAtOnce_data()
{
    QTest::addColumn<bool>("keepsConnections");
    QTest::addColumn<int>("connections");
    // The number of requests is the same in both rows. The server's way of ending a reply decides
    // whether the next request can use the same connection.
    QTest::newRow("HTTP/1.1: every request on the one connection") << true << 1;
    QTest::newRow("HTTP/1.0: a new connection for each request") << false << 6;
}

void TestEngine::chunkedRepliesGoOnAtOnce()
{
    QFETCH(bool, keepsConnections);
    QFETCH(int, connections);
    DownloadFixture f;
    // Real time: a reply that is waited on instead of ended takes a minute to be given up.
    TimeScale::setFactor(1);
    const QByteArray content = pattern(3000000);
    // The server gives at most 524288 bytes a reply. Five full replies make 2621440 bytes, and the
    // sixth brings the remaining 378560.
    ChunkingHttpServer server(content, 512 * 1024, keepsConnections);
    cDownload *d = f.add("chunked.bin", content.size(), {f.source(1, server.port())});
    QVERIFY(d);
    // Five seconds is far below the minute that waiting on one reply would cost, so a single such
    // wait already fails the test.
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), 5000);
    const auto sha256 = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    QCOMPARE(sha256(fileBytes(donePath(QStringLiteral("chunked.bin")))), sha256(content));
    // 512 KiB a reply: six requests, each for the rest.
    QCOMPARE(server.requests().size(), 6);
    QCOMPARE(server.connections(), connections);
}

void TestEngine::resumeRequests_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<QByteArray>("range");
    // A resume goes back ten bytes so that the overlap can be compared: 11 bytes held ask from 1,
    // 500 from 490 and 1000 from 990. With ten or fewer nothing is left to resume from, and a file
    // longer than the download cannot be part of it; both start over without a Range line. -1
    // stands for no temporary file.
    QTest::newRow("nothing held") << -1 << QByteArray();
    QTest::newRow("10 bytes: written over") << 10 << QByteArray();
    QTest::newRow("11 bytes") << 11 << QByteArray("Range: bytes=1-\r\n");
    QTest::newRow("half") << 500 << QByteArray("Range: bytes=490-\r\n");
    QTest::newRow("all of it") << 1000 << QByteArray("Range: bytes=990-\r\n");
    QTest::newRow("longer than the file: over") << 1200 << QByteArray();
}

void TestEngine::resumeRequests()
{
    QFETCH(int, held);
    QFETCH(QByteArray, range);
    DownloadFixture f;
    const QByteArray content = pattern(1000);
    QString temp;
    if (held >= 0) {
        QByteArray old = content.left(held);
        if (held > content.size())
            old += QByteArray(held - content.size(), 'z');
        // Up to ten bytes are filled with 'z', which differs from the content, so the finished
        // file matches only if they were written over. The 1200 byte file ends in 200 such bytes
        // that must not survive either.
        temp = f.tempFile(held > 10 ? old : QByteArray(held, 'z'));
    }
    f.manager->AddDownloadFromLastSession("r.bin", temp, content.size(), {f.source(4)});
    f.manager->FloodDownloads();
    cDownload *d = f.manager->download(HitKey("r.bin", content.size()));
    QVERIFY(d);
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    QCOMPARE(request, "GET /get/4/r.bin HTTP/1.0\r\nUser-Agent: Corvalen 1.0.5\r\nReferer: "
                      "Gnutella\r\nConnection: Keep-Alive\r\n" +
                          range + "\r\n");
    // Matches the request: 500 bytes held give a start of 490, and the reply then carries the
    // content from there on.
    const qint64 start = range.isEmpty() ? 0 : held - 10;
    QCOMPARE(d->downStartSize, start);
    peer->send((range.isEmpty() ? okHead(content.size()) : rangeHead(start, content.size())) +
               content.mid(start));
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QCOMPARE(fileBytes(donePath(QStringLiteral("r.bin"))), content);
    // The ten overlapping bytes were equal in each resumed row, so nobody had to be asked.
    QVERIFY(f.questions.isEmpty());
}

void TestEngine::refusedReplies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("log");

    QTest::newRow("404") << QByteArray("HTTP/1.0 404 Not Found\r\n\r\n") << false
                         << int(cDownload::StatusNotShared)
                         << QStringLiteral("They could not find this file");
    QTest::newRow("503") << QByteArray("HTTP/1.0 503 Busy\r\n\r\n") << false
                         << int(cDownload::StatusBusy) << QStringLiteral("maximum uploads");
    QTest::newRow("500") << QByteArray("HTTP/1.0 500 Oops\r\n\r\n") << false
                         << int(cDownload::StatusNotShared)
                         << QStringLiteral("Unknown Response Code:500");
    // The request asks for bytes from 490, but a 200 reply starts at 0. Appending it would spoil
    // the file, so the source counts as one that cannot resume.
    QTest::newRow("whole file to a resume")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n") << true
        << int(cDownload::StatusNoResume) << QStringLiteral("Asked for:490 and received:0");
    // With an asterisk for the total there is no size to compare with the download's own, and the
    // head is refused.
    QTest::newRow("asterisk") << QByteArray(
                                     "HTTP/1.0 206 OK\r\nContent-Range: bytes 490-999/*\r\n\r\n")
                              << true << int(cDownload::StatusNotShared)
                              << QStringLiteral("could not be read");
    QTest::newRow("other size") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 999\r\n\r\n")
                                << false << int(cDownload::StatusNotShared)
                                << QStringLiteral("Reply size did not match");
    // No blank line ends this head, so the reader has to give up at a limit instead of gathering
    // bytes without end.
    QTest::newRow("head too long")
        << QByteArray("HTTP/1.0 200 OK\r\n") + QByteArray(5100, 'x') << false
        << int(cDownload::StatusNotShared) << QStringLiteral("without a proper header");
}

void TestEngine::refusedReplies()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, resume);
    QFETCH(int, status);
    QFETCH(QString, log);
    DownloadFixture f;
    const QByteArray content = pattern(1000);
    const QString temp = resume ? f.tempFile(content.left(500)) : QString();
    f.manager->AddDownloadFromLastSession("x.bin", temp, content.size(), {f.source()});
    f.manager->FloodDownloads();
    cDownload *d = f.manager->download(HitKey("x.bin", 1000));
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    // Body bytes follow the refused head in the same send, so there is something to be written by
    // mistake; the checks below show that none of it was.
    peer->send(head + content);
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), status, WaitMs);
    QVERIFY2(d->downInfo.contains(log), qPrintable(d->downInfo));
    // A refusal also ends the connection from our side; the peer has not closed it.
    QVERIFY(peer->waitClosed(WaitMs));
    // Nothing of the body was written.
    if (resume)
        QCOMPARE(fileBytes(temp), content.left(500));
    else
        QVERIFY(d->downTempFileName.isEmpty());
    QCOMPARE(cStat::instance().DownloadCount, 0);
}

void TestEngine::unknownSizeEndsWithTheClose_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("orderly close completes") << false;
    QTest::newRow("reset stays incomplete") << true;
}

void TestEngine::unknownSizeEndsWithTheClose()
{
    QFETCH(bool, reset);
    DownloadFixture f;
    cDownloadServer link;
    // A web link carries the full URL as its address; the port stands in its own field as well,
    // and the index marks the kind of source.
    link.dlsIP = QStringLiteral("http://127.0.0.1:%1/dir/page.html").arg(f.http.port());
    link.dlsPort = f.http.port();
    link.dlsFileID = cDownloadServer::WebLinkFileID;
    cDownload *d = f.add("page.html", -1, {link});
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    QVERIFY(request.startsWith("GET /dir/page.html HTTP/1.0\r\nHost: 127.0.0.1:"));
    QVERIFY(request.contains("Referer: corvalen.invalid\r\n"));
    const QByteArray content = pattern(20000);
    // Without a Content-Length the end of the file is marked by the close alone, so the download
    // cannot finish while the connection is open.
    peer->send("HTTP/1.0 200 OK\r\n\r\n" + content);
    // All bytes must have been taken in before the connection is ended, because a reset may
    // discard data that was not read yet.
    QTRY_COMPARE_WITH_TIMEOUT(d->downCurrentSize, content.size(), WaitMs);
    QCOMPARE(d->downTotalSize, -1);
    if (reset)
        peer->resetConnection();
    else
        peer->closeConnection();
    if (reset) {
        // After a reset nothing tells whether more was to come. The bytes are kept in the
        // temporary file, but the download is not called complete.
        QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusIncomplete), WaitMs);
        QCOMPARE(fileBytes(d->downTempFileName), content);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
        QCOMPARE(fileBytes(donePath(QStringLiteral("page.html"))), content);
    }
}

void TestEngine::resumeMismatch_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("abort") << int(Prompt::Answer::Abort);
    QTest::newRow("retry") << int(Prompt::Answer::Retry);
    QTest::newRow("ignore") << int(Prompt::Answer::Ignore);
}

void TestEngine::resumeMismatch()
{
    QFETCH(int, answer);
    DownloadFixture f;
    // With an answer set the fixture's asker replies at once, inside the call that asks. It must
    // be set before the peer sends the overlap.
    f.answer = Prompt::Answer(answer);
    const QByteArray content = pattern(1000);
    QByteArray old = content.left(500);
    // With 500 bytes held, positions 490 to 499 are sent again and compared; 495 lies inside them.
    // A wrong byte before 490 would go unnoticed.
    old[495] = 'X';
    const QString temp = f.tempFile(old);
    f.manager->AddDownloadFromLastSession("m.bin", temp, content.size(), {f.source()});
    f.manager->FloodDownloads();
    cDownload *d = f.manager->download(HitKey("m.bin", 1000));
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    QVERIFY(request.contains("Range: bytes=490-\r\n"));
    // The compare waits for all ten bytes.
    peer->send(rangeHead(490, 1000) + content.mid(490, 4));
    QTest::qWait(100);
    QVERIFY(f.questions.isEmpty());
    peer->send(content.mid(494));
    QTRY_COMPARE_WITH_TIMEOUT(f.questions.size(), 1, WaitMs);
    QCOMPARE(f.questions[0].title, QStringLiteral("Download Resume Problem - m.bin"));
    QCOMPARE(f.questions[0].buttons, Prompt::Buttons::AbortRetryIgnore);
    // Abort gives up the resume and leaves the old file. Retry sends the same request again and
    // has written nothing so far. Ignore goes on from 490, so the peer's bytes replace the wrong
    // one and the finished file is the full content.
    switch (Prompt::Answer(answer)) {
    case Prompt::Answer::Abort:
        QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusNoResume), WaitMs);
        QCOMPARE(fileBytes(temp), old);
        break;
    case Prompt::Answer::Retry: {
        QByteArray again;
        auto second = f.nextRequest(&again);
        QVERIFY(second);
        QCOMPARE(again, request);
        QCOMPARE(fileBytes(temp), old);
        break;
    }
    default:
        QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
        QCOMPARE(fileBytes(donePath(QStringLiteral("m.bin"))), content);
        break;
    }
}

void TestEngine::resumeQuestionAnsweredLater()
{
    DownloadFixture f;
    const QByteArray content = pattern(400000);
    QByteArray old = content.left(1000);
    // The last position of the overlap, which runs from 990 to 999.
    old[999] = 'X';
    const QString temp = f.tempFile(old);
    f.manager->AddDownloadFromLastSession("later.bin", temp, content.size(), {f.source()});
    f.manager->FloodDownloads();
    cDownload *d = f.manager->download(HitKey("later.bin", content.size()));
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    peer->send(rangeHead(990, content.size()) + content.mid(990));
    // No answer is set, so the asker stores the reply function, and the question stays open until
    // the test calls it.
    QTRY_VERIFY_WITH_TIMEOUT(f.pending, WaitMs);
    QTest::qWait(200);
    // While the question is open the socket reads nothing more and nothing is written.
    QCOMPARE(d->downCurrentSize, 990);
    QCOMPARE(fileBytes(temp), old);
    // The peer has already sent everything, so the data has to wait in the connection: reading on
    // would gather it in memory for as long as the question is open.
    QVERIFY(f.pool->Sock(d->downSocketNumber)->readPaused());
    // The answer continues the paused transfer: writing starts at 990, over the overlap, and the
    // socket is read again.
    f.pending(Prompt::Answer::Ignore);
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QCOMPARE(fileBytes(donePath(QStringLiteral("later.bin"))), content);
}

void TestEngine::stopReasons_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sources");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("serversAfter");

    QTest::newRow("0 connecting") << 0 << 1 << false << 0 << 8 << 1;
    // A download waiting for a push keeps that state when a connecting attempt is reported as
    // ended, since the push can still be answered.
    QTest::newRow("0 sent push stays") << 0 << 1 << false << 1 << 1 << 1;
    QTest::newRow("1 one source") << 1 << 1 << false << 0 << 10 << 1;
    QTest::newRow("1 auto-retry") << 1 << 1 << true << 0 << 11 << 1;
    // With a second source at hand the download goes on to that one, so it is connecting again and
    // still has both.
    QTest::newRow("2 two sources switch") << 2 << 2 << false << 3 << 0 << 2;
    QTest::newRow("4 no resume") << 4 << 1 << false << 3 << 12 << 1;
    QTest::newRow("6 queued") << 6 << 1 << false << 4 << 7 << 1;
    // An abort does not undo a finished download.
    QTest::newRow("6 completed") << 6 << 1 << false << 6 << 6 << 1;
    // With auto-retry the download goes back to the queue, where the limit of 0 keeps it; without
    // it the failed state 8 stays, as in the next row.
    QTest::newRow("8 auto-retry queues") << 8 << 1 << true << 1 << 4 << 1;
    QTest::newRow("8 stays") << 8 << 1 << false << 1 << 8 << 1;
    QTest::newRow("10 busy") << 10 << 1 << false << 3 << 5 << 1;
    // Codes 11 and 12 both move on to another source, but 11 also drops the one that failed: three
    // become two here and stay three in the next row.
    QTest::newRow("11 three sources drop") << 11 << 3 << false << 3 << 0 << 2;
    QTest::newRow("12 three sources keep") << 12 << 3 << false << 3 << 0 << 3;
    QTest::newRow("13") << 13 << 1 << false << 3 << 12 << 1;
    QTest::newRow("15 firewalled") << 15 << 1 << false << 0 << 10 << 1;
    QTest::newRow("16 disk full") << 16 << 1 << false << 3 << 10 << 1;
    // A code without a rule of its own leaves the status as it was.
    QTest::newRow("other code") << 42 << 1 << false << 3 << 3 << 1;
}

void TestEngine::stopReasons()
{
    QFETCH(int, code);
    QFETCH(int, sources);
    QFETCH(bool, retry);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, serversAfter);
    DownloadFixture f;
    f.manager->setAutoRetryFailed(retry);
    // No free place means that adding does not connect, so each row can choose the state it starts
    // from.
    f.manager->setMaximumDownloadsTotal(0);
    QList<cDownloadServer> list;
    for (int i = 1; i <= sources; ++i)
        list.append(f.source(i));
    cDownload *d = f.add("s.bin", 10, list);
    QCOMPARE(d->downServerCount, sources);
    if (before != cDownload::StatusQueued) {
        f.manager->StartQueuedDownload(*d); // forced: connects to the scripted peer
        // Sets the state by hand after the connection was begun, so a row can stand in the middle
        // of a transfer without playing one through.
        d->setDownStatus(before);
    }
    f.manager->KillADownload(d->downKey, code, QStringLiteral("test"));
    QCOMPARE(d->downStatus(), after);
    QCOMPARE(d->downServerCount, serversAfter);
    // A switch or the queue starts the log afresh.
    QVERIFY(d->downInfo.contains(QStringLiteral("Connection Killed: test")) ||
            d->downInfo.contains(QStringLiteral("Switched servers:")) ||
            d->downInfo.contains(QStringLiteral("Queued to position")));
    // Code 15 ends in the same status number as code 1; the text is what tells the user the
    // reason.
    if (code == 15)
        QCOMPARE(d->GetStatus(), QStringLiteral("Firewalled"));
    // The socket is let go even in the rows where the status does not change; a download that
    // switched source may already have its next one.
    if (after != cDownload::StatusConnecting)
        QCOMPARE(d->downSocketNumber, -1);
}

void TestEngine::queueAndLimit()
{
    DownloadFixture f;
    f.manager->setMaximumDownloadsTotal(0);
    // With nothing running the light shows 4; it turns to 1 and blinks once the first download
    // connects.
    QCOMPARE(f.manager->lightColour(), 4);
    cDownload *a = f.add("a", 1);
    cDownload *b = f.add("b", 1);
    cDownload *c = f.add("c", 1);
    QCOMPARE(f.manager->QueueCount(), 3);
    QCOMPARE(QList<int>({a->QueuePosition, b->QueuePosition, c->QueuePosition}),
             QList<int>({1, 2, 3}));
    QCOMPARE(c->GetStatus(), QStringLiteral("Queued: 3 of 3"));
    // The same file again only adds its source.
    f.add("A", 1, {f.source(2)});
    QCOMPARE(a->downServerCount, 2);
    // Source 2 is known already, so this call adds source 3 alone.
    f.add("a", 1, {f.source(2), f.source(3)});
    QCOMPARE(a->downServerCount, 3);
    QCOMPARE(f.manager->downloads().size(), 3);
    // Raising the limit starts the head of the queue at once, and the others move up by one place.
    f.manager->setMaximumDownloadsTotal(1);
    QCOMPARE(a->downStatus(), int(cDownload::StatusConnecting));
    QCOMPARE(b->QueuePosition, 1);
    QCOMPARE(c->QueuePosition, 2);
    QCOMPARE(f.manager->lightColour(), 1);
    QVERIFY(f.manager->lightBlinking());
    // The key is the name followed by the size, here "a" and 1.
    QVERIFY(f.manager->CheckForDownload(QStringLiteral("a1")));
    QVERIFY(!f.manager->CheckForDownload(QStringLiteral("z1")));
}

void TestEngine::timeOuts()
{
    DownloadFixture f;
    // Handshake: the peer takes the request and never answers.
    cDownload *d = f.add("t.bin", 10);
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    // The peer has sent nothing, so this can end through the time-out alone. The misspelt word in
    // the log text has to match the program's.
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusTimedOut), WaitMs);
    QVERIFY(d->downInfo.contains(QStringLiteral("Handshake timed out, Download Stoppped")));
    QVERIFY(peer->waitClosed(WaitMs));
    // Push: nobody connects back.
    globals().TryPushes = true;
    globals().PushTime = 2;
    cDownloadServer pushed = f.source(7);
    pushed.dlsPushFlag = true;
    cDownload *p = f.add("p.bin", 10, {pushed});
    // A source marked for push is not connected to: the request goes out while the download is
    // added, so the state is there at once.
    QCOMPARE(p->downStatus(), int(cDownload::StatusSentPush));
    QCOMPARE(p->downPushCount, 1);
    QTRY_COMPARE_WITH_TIMEOUT(p->downStatus(), int(cDownload::StatusTimedOut), WaitMs);
    QVERIFY(p->downInfo.contains(QStringLiteral("Push Not Answered, Download Stoppped")));
    // Pushes switched off, or no identifier to push to.
    globals().TryPushes = false;
    cDownload *off = f.add("off.bin", 10, {pushed});
    // The source needs a push and pushes are off, so the attempt ends while it is added, with no
    // waiting.
    QCOMPARE(off->GetStatus(), QStringLiteral("Firewalled"));
    globals().TryPushes = true;
    // An identifier that is not hex cannot be put into a push request. That ends as incomplete,
    // not as firewalled.
    pushed.dlsClientID = QStringLiteral("not hex");
    cDownload *noId = f.add("noid.bin", 10, {pushed});
    QCOMPARE(noId->downStatus(), int(cDownload::StatusIncomplete));
    // None of the four failed attempts is still counted as running, whichever way it ended.
    QCOMPARE(cStat::instance().DownloadCount, 0);
}

void TestEngine::stallWithoutData()
{
    DownloadFixture f;
    cDownload *d = f.add("stall.bin", 100);
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    peer->send(okHead(100));
    // The good head alone makes this state, before any data. Waiting for it makes sure that the
    // stall time runs and not the handshake's.
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusDownloading), WaitMs);
    // Not a byte after the good reply: after the stall time the attempt starts again.
    auto second = f.nextRequest(&request);
    QVERIFY(second);
    // The text gives the unscaled time. The real wait must be shorter, as nextRequest gives up
    // after 15 seconds.
    QVERIFY(d->downInfo.contains(QStringLiteral("No Data Received in 60 seconds.")));
}

void TestEngine::hostileNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("local");
    // Each slash becomes an underscore, so the name can no longer lead to another folder; the dots
    // may stay.
    QTest::newRow("climbing") << QByteArray("../../x") << QStringLiteral(".._.._x");
    QTest::newRow("absolute") << QByteArray("/etc/passwd") << QStringLiteral("_etc_passwd");
    // An empty local name stands for refusal. ".." is a folder and cannot be made a file name, and
    // a line break would add a line to the request.
    QTest::newRow("dot dot") << QByteArray("..") << QString();
    QTest::newRow("header injection") << QByteArray("a\r\nHost: x") << QString();
    // 300 characters are cut to 200 with the ending kept: 196 times 'n' and ".bin".
    QTest::newRow("300 bytes") << QByteArray(296, 'n') + ".bin" << QString(196, u'n') + ".bin";
}

void TestEngine::hostileNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, local);
    DownloadFixture f;
    const QString sentinel = f.home.path() + QStringLiteral("/x");
    writeFile(sentinel, "sentinel");
    cDownload *d = f.add(name, 5);
    if (local.isEmpty()) {
        QVERIFY(!d);
        QCOMPARE(f.manager->downloads().size(), 0);
        return;
    }
    QVERIFY(d);
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    // The peer is asked by the name it gave, slashes included; the change applies to the file on
    // disk alone.
    QVERIFY(request.startsWith("GET /get/1/" + name + " HTTP/1.0\r\n"));
    peer->send(okHead(5) + "abcde");
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QCOMPARE(fileBytes(donePath(local)), QByteArray("abcde"));
    // Hidden files are listed too, because a name that starts with a dot would otherwise be
    // missed.
    QCOMPARE(QDir(globals().DownloadsDirectory).entryList(QDir::Files | QDir::Hidden),
             QStringList{local});
    QCOMPARE(fileBytes(sentinel), QByteArray("sentinel"));
}

void TestEngine::webLinks_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << "http://"
                           << "/files/a.bin" << true;
    QTest::newRow("scheme in capitals") << "HTTP://"
                                        << "/Files/A.bin" << true;
    // The path goes into the request line, where the line breaks would end it and make the rest a
    // header of its own.
    QTest::newRow("header injection") << "http://"
                                      << "/a\r\nX-Evil: 1\r\n/b.bin" << false;
    QTest::newRow("NUL") << "http://" << QStringLiteral("/a%1/b.bin").arg(QChar()) << false;
}

void TestEngine::webLinks()
{
    QFETCH(QString, scheme);
    QFETCH(QString, path);
    QFETCH(bool, taken);
    DownloadFixture f;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(f.http.port());
    cDownloadServer link = f.source(cDownloadServer::WebLinkFileID);
    link.dlsIP = scheme + host + path;
    // The fixture's helper fills in an identifier, which a web link does not have.
    link.dlsClientID.clear();
    cDownload *d = f.add("b.bin", -1, {link});
    QCOMPARE(d != nullptr, taken);
    if (!d)
        return;
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    // The request holds the path alone, with its case kept, and the Host line names the port too.
    QVERIFY2(
        request.startsWith("GET " + path.toUtf8() + " HTTP/1.0\r\nHost: " + host.toUtf8() + "\r\n"),
        request.constData());
}

void TestEngine::finalNames()
{
    DownloadFixture f;
    QDir().mkpath(globals().DownloadsDirectory);
    // The name is taken before the download ends, so the new file must step aside: the number goes
    // in before the ending.
    writeFile(donePath(QStringLiteral("song.mp3")), "old");
    cDownload *d = f.add("song.mp3", 3);
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    peer->send(okHead(3) + "new");
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), int(cDownload::StatusCompleted), WaitMs);
    QCOMPARE(fileBytes(donePath(QStringLiteral("song[1].mp3"))), QByteArray("new"));
    QCOMPARE(d->downFilename, QByteArray("song[1].mp3"));
    // The key keeps the first name, "song.mp3" followed by the size 3, although the file name has
    // changed; lookups by key go on working.
    QCOMPARE(d->downKey, QStringLiteral("song.mp33"));
    QCOMPARE(fileBytes(donePath(QStringLiteral("song.mp3"))), QByteArray("old"));
}

void TestEngine::saveAndLoad()
{
    QTemporaryDir keep;
    QByteArray saved;
    QString temp;
    {
        DownloadFixture f;
        f.manager->setMaximumDownloadsTotal(0);
        // As in a real run the file's name ends in the download's name, here with a semicolon
        // inside. Its 16 bytes are the size expected after loading.
        temp = f.tempFile("0123456789abcdef", QStringLiteral("12n;1.bin"));
        f.manager->AddDownloadFromLastSession("n;1.bin", temp, 100, {f.source(1), f.source(2)});
        // Covers what the first entry does not: a byte that is not valid UTF-8, an unknown size
        // and no temporary file yet.
        f.add("plain \xff.bin", -1, {f.source(3)});
        f.manager->SaveDownloadsForNextSession();
        saved = fileBytes(globals().ProgramFolder + QStringLiteral("/downloads.txt"));
        QVERIFY(saved.contains("File=n;1.bin;" + temp.toUtf8() + ";100\r\n"));
        QVERIFY(saved.contains("File=plain \xff.bin;;-1\r\n"));
        // Loading it again gives the same downloads.
        DownloadFixture g;
        writeFile(globals().ProgramFolder + QStringLiteral("/downloads.txt"), saved);
        // The saved entry names a file in the first fixture's folder, so the temporary folder is
        // set back to that one before loading.
        globals().TempDirectory = QFileInfo(temp).absolutePath();
        g.manager->setMaximumDownloadsTotal(0);
        g.manager->LoadDownloadsFromLastSession();
        QCOMPARE(g.manager->downloads().size(), 2);
        cDownload *first = g.manager->downloads().at(0);
        QCOMPARE(first->downFilename, QByteArray("n;1.bin"));
        QCOMPARE(first->downTempFileName, temp);
        // The size held is not in the saved text; it comes from the length of the temporary file.
        QCOMPARE(first->downCurrentSize, 16);
        QCOMPARE(first->downServerCount, 2);
        QCOMPARE(first->downStatus(), int(cDownload::StatusQueued));
        QCOMPARE(g.manager->downloads().at(1)->downFilename, QByteArray("plain \xff.bin"));
        g.manager->SaveDownloadsForNextSession();
        // The same bytes once more: order, sources and the raw name came through unchanged.
        QCOMPARE(fileBytes(globals().ProgramFolder + QStringLiteral("/downloads.txt")), saved);
    }
}

void TestEngine::shutdownStopsEverything()
{
    DownloadFixture f;
    cDownload *d = f.add("run.bin", 1000);
    cDownload *queued = nullptr;
    QByteArray request;
    auto peer = f.nextRequest(&request);
    QVERIFY(peer);
    peer->send(okHead(1000) + pattern(100));
    QTRY_COMPARE_WITH_TIMEOUT(d->downCurrentSize, 100, WaitMs);
    // One download is running, so a limit of 1 leaves no place and the next one has to queue.
    f.manager->setMaximumDownloadsTotal(1);
    queued = f.add("wait.bin", 5);
    QCOMPARE(queued->downStatus(), int(cDownload::StatusQueued));
    f.manager->shutdown();
    QVERIFY(d->downInfo.contains(QStringLiteral("Corvalen was shutdown")));
    // The running download becomes incomplete, while the waiting one keeps its state; both are in
    // the list saved by the shutdown.
    QCOMPARE(d->downStatus(), int(cDownload::StatusIncomplete));
    QCOMPARE(queued->downStatus(), int(cDownload::StatusQueued));
    QVERIFY(peer->waitClosed(WaitMs));
    const QList<DownloadsFile::Entry> entries =
        DownloadsFile::read(fileBytes(globals().ProgramFolder + QStringLiteral("/downloads.txt")));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].tempFileName, d->downTempFileName);
    // The bytes received so far stay on disk under the name in the saved list, so the next run can
    // resume them.
    QCOMPARE(fileBytes(d->downTempFileName), pattern(100));
}

void TestEngine::settingsAndClearing()
{
    DownloadFixture f;
    cIniFile &settings = cIniFile::instance();
    // Points the settings at a file in the fixture's temporary folder; they are one shared object,
    // and writing them must not reach another file.
    settings.Ini_File = cIniFile::iniPathFor(globals().ProgramFolder);
    globals().MaximumTotalDownloads = 0;
    f.manager->initializeFromSettings();
    QCOMPARE(f.manager->lightColour(), 4);
    f.manager->setAutoRetryFailed(true);
    f.manager->setMaximumDownloadsPerHost(3);
    f.manager->setMaximumDownloadSpeed(55);
    f.manager->setAutoClearFailed(true);
    cDownload *done = f.add("done.bin", 3);
    cDownload *aborted = f.add("aborted.bin", 3);
    cDownload *waiting = f.add("waiting.bin", 3);
    // Set by hand: with a limit of 0 nothing connects, and clearing looks at the state.
    done->setDownStatus(cDownload::StatusCompleted);
    aborted->downTempFileName = f.tempFile("abc", QStringLiteral("5aborted.bin"));
    f.manager->KillADownload(aborted->downKey, 6, QStringLiteral("You aborted the download"));
    QCOMPARE(aborted->downStatus(), int(cDownload::StatusAborted));
    // Copied before the clearing, after which the download's object must not be used any more.
    const QString abortedTemp = aborted->downTempFileName;
    // Switching auto-clear on clears at once: completed, and aborted with their files.
    f.manager->setAutoClearCompleted(true);
    QCOMPARE(f.manager->downloads(), QList<cDownload *>{waiting});
    QVERIFY(!QFile::exists(abortedTemp));
    // Third in the queue at first, it is now the one left and has moved to the front.
    QCOMPARE(waiting->QueuePosition, 1);
    f.manager->setMaximumDownloadsTotal(0);
    settings.Write_Ini_File();
    f.manager->ClearAllDownloads();
    QVERIFY(f.manager->downloads().isEmpty());
    QCOMPARE(f.manager->QueueCount(), 0);
    const QByteArray ini = fileBytes(settings.Ini_File);
    // The values come from the setters called above, which pass them on to the settings; switches
    // are stored as the word True.
    for (const char *line :
         {"MaximumTotalDownloads=0", "MaximumPerHostDownloads=3", "ClearCompletedDownloads=True",
          "MaximumDownloadSpeed=55", "RetryFailedDownloads=True", "ClearFailedDownloads=True"})
        QVERIFY2(ini.contains(line), line);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
