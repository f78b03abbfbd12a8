// The upload server on a real socket pool: raw peers on loopback ask for files and pages and
// get exactly the answer's bytes, followed by an orderly close; the records, limits, the pump
// under the rate gate, the time-outs, the ending rules and pushes.

#include "cstat.h"
#include "cupload.h"
#include "cuploadmanager.h"
#include "globals.h"
#include "poolfixture.h"
#include "sharedfiles.h"
#include "smalldisk.h"
#include "tickcount.h"
#include "uploadpages.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TransferWaitMs = 20000;
const QByteArray Servent = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");

// The library's table as rows of files on disk; row 0 is the page of shared files.
class RowsLibrary : public SharedFiles
{
public:
    void add(const QString &name, const QString &folder, bool available = true)
    {
        cFile file;
        file.setFileID(qint32(m_rows.size()));
        file.setFileName(name);
        file.setFilePath(folder + QLatin1Char('/'));
        file.setFileSize(double(QFileInfo(folder + QLatin1Char('/') + name).size()));
        file.setFileAvailable(available);
        m_rows.append(file);
    }
    bool CheckItemNumber(qint32 row) override { return row < m_rows.size(); }
    std::optional<cFile> Item(qint32 row) override
    {
        if (row < 0 || row >= m_rows.size())
            return std::nullopt;
        return m_rows[row];
    }
    qint32 GetFileIDByName(const QString &name) override
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].fileName().compare(name, Qt::CaseInsensitive) == 0)
                return qint32(i);
        }
        return -1;
    }

private:
    QList<cFile> m_rows;
};

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray get(const QByteArray &target, const QByteArray &headers = {})
{
    return "GET " + target + " HTTP/1.0\r\n" + headers + "\r\n";
}

} // namespace

class tst_UploadManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void servesTheRange_data();
    void servesTheRange();
    void refusals_data();
    void refusals();
    void limits_data();
    void limits();
    void nothingGetsOut_data();
    void nothingGetsOut();
    void gateHoldsThePump();
    void laterBytesAreDropped();
    void fileCutShortEndsIncomplete();
    void peerThatStopsReadingTimesOut();
    void logOffWritesNothing();
    void fullDiskLogsWholeLinesOrNone();
    void endingRules_data();
    void endingRules();
    void bestUploadSpeed_data();
    void bestUploadSpeed();
    void recordsShareNamesAndKeys();
    void lights();
    void pushServesTheFile();
    void pushIgnored_data();
    void pushIgnored();
    void webPageOnPushConnection();

private:
    QString sharedPath(const QString &name) const { return m_shared + QLatin1Char('/') + name; }
    std::unique_ptr<ScriptedPeer> ask(const QByteArray &request,
                                      const QString &from = QStringLiteral("127.0.0.1"));
    // The whole answer once the server has closed; "not closed" on time-out.
    QByteArray fetch(const QByteArray &request, const QString &from = QStringLiteral("127.0.0.1"));
    cUpload *last() const { return m_uploads->Item(m_uploads->count()); }
    QStringList logLines() const;

    QTemporaryDir m_dir;
    QString m_home;
    QString m_shared;
    QString m_outside;
    std::unique_ptr<PoolFixture> m_net;
    RowsLibrary m_library;
    std::unique_ptr<cUploadManager> m_uploads;
};

void tst_UploadManager::init()
{
    m_net = std::make_unique<PoolFixture>();
    m_home = m_dir.filePath(QStringLiteral("home%1").arg(QRandomGenerator::global()->generate()));
    m_shared = m_home + QStringLiteral("/shared");
    m_outside = m_home + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(m_shared) && QDir().mkpath(m_outside));
    writeFile(m_home + QStringLiteral("/MyWebpage.html"), "<html>shared files</html>");
    writeFile(sharedPath(QStringLiteral("song.mp3")), pattern(5000));
    writeFile(sharedPath(QStringLiteral("a b.mp3")), pattern(3000));
    writeFile(sharedPath(QStringLiteral("one.bin")), "x");
    writeFile(sharedPath(QStringLiteral("empty.txt")), QByteArray());
    writeFile(sharedPath(QStringLiteral("README")), pattern(2049));
    writeFile(sharedPath(QStringLiteral("k1024.bin")), pattern(1024));
    writeFile(sharedPath(QStringLiteral("k1025.bin")), pattern(1025));
    writeFile(m_outside + QStringLiteral("/secret.txt"), "SECRET");

    m_library = RowsLibrary();
    m_library.add(QStringLiteral("MyWebpage.html"), m_home);
    for (const char *name :
         {"song.mp3", "a b.mp3", "one.bin", "empty.txt", "README", "k1024.bin", "k1025.bin"})
        m_library.add(QLatin1String(name), m_shared);

    Globals &g = globals();
    g.ProgramFolder = m_home;
    g.SharedDirectories = m_shared;
    g.LogUploads = true;
    m_uploads = std::make_unique<cUploadManager>(*m_net->pool);
    m_uploads->setLibrary(&m_library);
    m_uploads->InitializeUploadStuff(false, 4, 2, 1000000, false, true);
    m_net->pool->setUploadReceiver(m_uploads.get());
}

void tst_UploadManager::cleanup()
{
    m_net->pool->setUploadReceiver(nullptr);
    m_uploads.reset();
    m_net.reset();
}

std::unique_ptr<ScriptedPeer> tst_UploadManager::ask(const QByteArray &request, const QString &from)
{
    auto peer = std::make_unique<ScriptedPeer>(QHostAddress(from), QHostAddress::LocalHost,
                                               m_net->pool->listenPort());
    if (peer->waitConnected())
        peer->send(request);
    return peer;
}

QByteArray tst_UploadManager::fetch(const QByteArray &request, const QString &from)
{
    const auto peer = ask(request, from);
    return peer->waitClosed(TransferWaitMs) ? peer->received() : QByteArray("not closed");
}

QStringList tst_UploadManager::logLines() const
{
    QFile log(m_home + QStringLiteral("/logs/uploads.txt"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(log.readAll());
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void tst_UploadManager::servesTheRange_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("from"); // 0-based first byte
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("1024 from 1") << QByteArray("/get/6/k1024.bin") << QByteArray() << "k1024.bin"
                                 << qint64(0) << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("1025 from 1") << QByteArray("/get/7/k1025.bin") << QByteArray() << "k1025.bin"
                                 << qint64(0) << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("2049 from 1025")
        << QByteArray("/get/5/README") << QByteArray("Range: bytes=1024-\r\n") << "README"
        << qint64(1024) << QByteArray("HTTP/1.0 206 OK");
    QTest::newRow("last byte") << QByteArray("/get/1/song.mp3")
                               << QByteArray("Range: bytes=4999-\r\n") << "song.mp3" << qint64(4999)
                               << QByteArray("HTTP/1.0 206 OK");
    QTest::newRow("one-byte file") << QByteArray("/get/3/one.bin") << QByteArray() << "one.bin"
                                   << qint64(0) << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("stale index, escaped name")
        << QByteArray("/get/9/A%20B.mp3") << QByteArray() << "a b.mp3" << qint64(0)
        << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("raw blank") << QByteArray("/get/2/a b.mp3") << QByteArray() << "a b.mp3"
                               << qint64(0) << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("page link escapes") << QByteArray("/get/2/a%20b%2Emp3") << QByteArray()
                                       << "a b.mp3" << qint64(0) << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("page as a file")
        << QByteArray("/get/0/MyWebpage.html") << QByteArray() << "../MyWebpage.html" << qint64(0)
        << QByteArray("HTTP/1.0 200 OK");
}

void tst_UploadManager::servesTheRange()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, range);
    QFETCH(QString, file);
    QFETCH(qint64, from);
    QFETCH(QByteArray, status);

    QFile source(sharedPath(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QByteArray answer = fetch(get(target, range + "User-Agent: Tester 1.0\r\n"));
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QVERIFY2(headEnd > 0, answer.constData());
    const QByteArray head = answer.left(headEnd);
    QVERIFY(head.startsWith(status + "\r\nServer: Corvalen 1.0.5\r\n"));
    QVERIFY(head.contains("\r\nContent-Length: " + QByteArray::number(bytes.size() - from)));
    QVERIFY(head.contains("\r\nContent-Range: bytes " + QByteArray::number(from) + '-' +
                          QByteArray::number(bytes.size() - 1) + '/' +
                          QByteArray::number(bytes.size())));
    QCOMPARE(answer.mid(headEnd + 4), bytes.mid(from));

    cUpload *upload = last();
    QVERIFY(upload);
    QCOMPARE(upload->upStatus, cUpload::Complete);
    QCOMPARE(upload->upVersion, QStringLiteral("Tester 1.0"));
    QCOMPARE(m_uploads->transferringCount(), 0);
    const QStringList log = logLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().contains(QStringLiteral("\" %1 %2 - \"Tester 1.0 \"")
                                      .arg(from == 0 ? 200 : 206)
                                      .arg(bytes.size() - from)),
             qPrintable(log.first()));
    QVERIFY(log.first().startsWith(QStringLiteral("127.0.0.1 - - [")));
}

void tst_UploadManager::refusals_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("fileName");

    using UploadPages::Answer;
    QTest::newRow("not shared") << get("/get/3/nosuch.mp3") << QString() << int(Answer::NotFound)
                                << 1 << "nosuch.mp3";
    QTest::newRow("empty file") << get("/get/4/empty.txt") << QString() << int(Answer::NotFound)
                                << 1 << "empty.txt";
    QTest::newRow("start past the end")
        << get("/get/1/song.mp3", "Range: bytes=5000-\r\n") << QString()
        << int(Answer::RangeNotSatisfiable) << 14 << "song.mp3";
    QTest::newRow("lower-case version")
        << QByteArray("GET /get/1/song.mp3 http/1.0\r\n\r\n") << QString() << int(Answer::NotFound)
        << 1 << "bad request:get /get/1/song.mp3 http/1.0song.mp3 http";
    QTest::newRow("underscore escape")
        << get("/get/1/a%5fb.mp3") << QString() << int(Answer::NotFound) << 1 << "a%5fb.mp3";
    QTest::newRow("unavailable row")
        << get("/get/8/gone.mp3") << QString() << int(Answer::NotFound) << 1 << "gone.mp3";
    QTest::newRow("scanning, page")
        << get("/") << "scanning" << int(Answer::TotalFull) << 3 << "bad request:get / http/1.0";
    QTest::newRow("scanning, file")
        << get("/get/1/song.mp3") << "scanning" << int(Answer::TotalFull) << 3 << "song.mp3";
    QTest::newRow("web interface off")
        << get("/index.html") << "web off" << int(Answer::NoWebServer) << 0 << "Webpage Request";
    QTest::newRow("browser without referer")
        << get("/get/1/song.mp3", "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5)\r\n") << QString()
        << int(Answer::BrowserBlocked) << 6 << "song.mp3";
    QTest::newRow("browser, referer elsewhere, forced address")
        << get("/get/1/song.mp3",
               "User-Agent: Mozilla/5.0\r\nReferer: http://elsewhere.invalid/\r\n")
        << "forced" << int(Answer::BrowserBlocked) << 6 << "song.mp3";
}

void tst_UploadManager::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, setting);
    QFETCH(int, answer);
    QFETCH(int, state);
    QFETCH(QString, fileName);

    m_library.add(QStringLiteral("gone.mp3"), m_shared, false);
    globals().LibraryScanning = setting == QLatin1String("scanning");
    if (setting == QLatin1String("web off"))
        m_uploads->setWebServerEnabled(false);
    if (setting == QLatin1String("forced"))
        globals().ForcedIP = QStringLiteral("10.1.2.3");
    const double sentBefore = cStat::instance().BytesSentUpload;

    // A range the 5000-byte song cannot serve is answered with a head alone.
    const QByteArray page = answer == int(UploadPages::Answer::RangeNotSatisfiable)
                                ? UploadPages::rangeRefusal(5000)
                                : UploadPages::page(UploadPages::Answer(answer));
    QCOMPARE(fetch(request), page);
    cUpload *upload = last();
    QVERIFY(upload);
    QCOMPARE(upload->upStatus, state);
    QCOMPARE(upload->upFilename, fileName);
    QCOMPARE(upload->upTotalSize, page.size());
    QVERIFY(!upload->upActiveCSocket);
    QCOMPARE(cStat::instance().BytesSentUpload - sentBefore, double(page.size()));
    QCOMPARE(cStat::instance().UploadsComplete, 0);
    const QStringList log = logLines();
    QCOMPARE(log.size(), 1);
    const int code = UploadPages::info(UploadPages::Answer(answer)).responseCode;
    QVERIFY2(log.first().contains(QStringLiteral("\" %1 %2 - \"").arg(code).arg(page.size())),
             qPrintable(log.first()));
}

void tst_UploadManager::limits_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("perHost");
    QTest::addColumn<QString>("secondFrom");
    QTest::addColumn<QByteArray>("secondTarget");
    QTest::addColumn<bool>("alwaysAllowed");
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("total reached") << 1 << 2 << "127.0.0.4" << QByteArray("/get/2/a b.mp3") << false
                                   << QByteArray("HTTP/1.0 503 Total Maximum Uploads Reached");
    QTest::newRow("total, always allowed") << 1 << 2 << "127.0.0.4" << QByteArray("/get/2/a b.mp3")
                                           << true << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("per host reached")
        << 4 << 1 << "127.0.0.3" << QByteArray("/get/2/a b.mp3") << false
        << QByteArray("HTTP/1.0 503 Maximum Uploads for YOU Reached");
    QTest::newRow("per host, other host") << 4 << 1 << "127.0.0.4" << QByteArray("/get/2/a b.mp3")
                                          << false << QByteArray("HTTP/1.0 200 OK");
    QTest::newRow("duplicate") << 4 << 2 << "127.0.0.3" << QByteArray("/get/1/SONG.mp3") << false
                               << QByteArray("HTTP/1.0 503 Duplicate Request");
}

void tst_UploadManager::limits()
{
    QFETCH(int, total);
    QFETCH(int, perHost);
    QFETCH(QString, secondFrom);
    QFETCH(QByteArray, secondTarget);
    QFETCH(bool, alwaysAllowed);
    QFETCH(QByteArray, status);

    m_uploads->setMaximumUploadsTotal(total);
    m_uploads->setMaximumUploadsPerHost(perHost);
    if (alwaysAllowed)
        globals().AlwaysAllowList.add(secondFrom);
    // The gate is closed: the first transfer sends its head and then waits.
    m_uploads->setMaximumUploadSpeed(0);
    const auto first = ask(get("/get/1/song.mp3"), QStringLiteral("127.0.0.3"));
    QVERIFY(first->waitFor("\r\n\r\n"));
    QCOMPARE(m_uploads->transferringCount(), 1);

    const auto second = ask(get(secondTarget), secondFrom);
    QVERIFY(second->waitFor("\r\n"));
    QVERIFY2(second->received().startsWith(status + "\r\n"), second->received().constData());
    m_uploads->setMaximumUploadSpeed(1000000);
    QVERIFY(first->waitClosed(TransferWaitMs));
    QVERIFY(second->waitClosed(TransferWaitMs));
    QCOMPARE(first->received().size() - first->received().indexOf("\r\n\r\n") - 4, 5000);
}

void tst_UploadManager::nothingGetsOut_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray notFound = UploadPages::page(UploadPages::Answer::NotFound);
    QTest::newRow("dot dot") << QByteArray("/get/1/../outside/secret.txt") << notFound;
    QTest::newRow("escaped slash")
        << QByteArray("/get/1/..%2f..%2foutside%2fsecret.txt") << notFound;
    QTest::newRow("escaped dots") << QByteArray("/get/1/%2e%2e%2fsecret.txt") << notFound;
    QTest::newRow("negative index") << QByteArray("/get/-1/secret.txt") << notFound;
    QTest::newRow("huge index") << QByteArray("/get/2147483647/secret.txt") << notFound;
    QTest::newRow("link re-pointed outside") << QByteArray("/get/9/link.mp3") << notFound;
    QTest::newRow("file swapped for a link") << QByteArray("/get/10/swapped.mp3") << notFound;
    QTest::newRow("folder swapped for a link") << QByteArray("/get/11/inner.mp3") << notFound;
    QTest::newRow("pipe") << QByteArray("/get/12/pipe.mp3") << notFound;
    QTest::newRow("page another user's link") << QByteArray("/get/0/MyWebpage.html") << notFound;
    QTest::newRow("etc passwd is the page")
        << QByteArray("/../../etc/passwd") << QByteArray("HTTP/1.0 200 OK");
}

void tst_UploadManager::nothingGetsOut()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, expected);

    const QString secret = m_outside + QStringLiteral("/secret.txt");
    // Rows 8 to 12: made while they were ordinary files, then changed under the library.
    m_library.add(QStringLiteral("gone.mp3"), m_shared, false);
    QVERIFY(QFile::link(sharedPath(QStringLiteral("song.mp3")), sharedPath("link.mp3")));
    m_library.add(QStringLiteral("link.mp3"), m_shared);
    QVERIFY(QFile::remove(sharedPath("link.mp3")));
    QVERIFY(QFile::link(secret, sharedPath("link.mp3")));
    writeFile(sharedPath("swapped.mp3"), "inside");
    m_library.add(QStringLiteral("swapped.mp3"), m_shared);
    QVERIFY(QFile::remove(sharedPath("swapped.mp3")));
    QVERIFY(QFile::link(secret, sharedPath("swapped.mp3")));
    QVERIFY(QDir().mkpath(sharedPath("sub")));
    writeFile(sharedPath("sub/inner.mp3"), "inside");
    m_library.add(QStringLiteral("inner.mp3"), sharedPath("sub"));
    QVERIFY(QDir(sharedPath("sub")).removeRecursively());
    writeFile(m_outside + QStringLiteral("/inner.mp3"), "SECRET");
    QVERIFY(QFile::link(m_outside, sharedPath("sub")));
    QCOMPARE(::mkfifo(QFile::encodeName(sharedPath("pipe.mp3")).constData(), 0600), 0);
    m_library.add(QStringLiteral("pipe.mp3"), m_shared);
    // The page's name in a group's data folder, taken by another member.
    if (target.startsWith("/get/0/")) {
        if (::geteuid() != 0)
            QSKIP("only root may give a link to another user");
        const QString page = m_home + QStringLiteral("/MyWebpage.html");
        QVERIFY(QFile::remove(page) && QFile::link(secret, page));
        QCOMPARE(::lchown(QFile::encodeName(page).constData(), 65534, 65534), 0);
    }

    const QByteArray answer = fetch(get(target));
    QVERIFY2(answer.startsWith(expected), answer.constData());
    QVERIFY(!answer.contains("SECRET"));
}

void tst_UploadManager::gateHoldsThePump()
{
    m_uploads->setMaximumUploadSpeed(0);
    const auto peer = ask(get("/get/1/song.mp3"));
    QVERIFY(peer->waitFor("\r\n\r\n"));
    cUpload *upload = last();
    QVERIFY(upload);
    // The head's send has completed and the pump found the gate closed.
    QTRY_VERIFY(!m_net->pool->Sockets(upload->upSocketNumber)->SendingData);
    QCoreApplication::processEvents();
    QCOMPARE(upload->upCurrentPosition, 1);
    QVERIFY(peer->received().endsWith("\r\n\r\n"));
    QCOMPARE(upload->upStatus, cUpload::Sending);

    m_uploads->setMaximumUploadSpeed(1000000);
    QVERIFY(peer->waitClosed(TransferWaitMs));
    QVERIFY(peer->received().endsWith(pattern(5000)));
    QCOMPARE(upload->upStatus, cUpload::Complete);
}

void tst_UploadManager::laterBytesAreDropped()
{
    m_uploads->setMaximumUploadSpeed(200);
    writeFile(sharedPath("big.bin"), pattern(200000));
    m_library.add(QStringLiteral("big.bin"), m_shared);
    const auto peer = ask(get("/get/8/big.bin"));
    QVERIFY(peer->waitForBytes(20000));
    // A second request and more than a header's worth of noise while the file flows.
    peer->send(get("/get/1/song.mp3"));
    peer->send(QByteArray(20000, 'z'));
    QVERIFY(peer->waitClosed(TransferWaitMs));
    QVERIFY(peer->received().endsWith(pattern(200000)));
    QCOMPARE(m_uploads->count(), 1);
    QCOMPARE(last()->upStatus, cUpload::Complete);
}

void tst_UploadManager::fileCutShortEndsIncomplete()
{
    m_uploads->setMaximumUploadSpeed(20);
    writeFile(sharedPath("long.bin"), pattern(100000));
    m_library.add(QStringLiteral("long.bin"), m_shared);
    const auto peer = ask(get("/get/8/long.bin"));
    QVERIFY(peer->waitForBytes(3000));
    QVERIFY(QFile::resize(sharedPath("long.bin"), 4096));
    QVERIFY(peer->waitClosed(TransferWaitMs));
    cUpload *upload = last();
    QCOMPARE(upload->upStatus, cUpload::Incomplete);
    const qsizetype body = peer->received().size() - peer->received().indexOf("\r\n\r\n") - 4;
    QCOMPARE(body, qsizetype(upload->upCurrentPosition - 1));
    QVERIFY(logLines().first().contains(QStringLiteral("\" 200 %1 - ").arg(body)));
}

void tst_UploadManager::peerThatStopsReadingTimesOut()
{
    writeFile(sharedPath("huge.bin"), pattern(48 * 1024 * 1024));
    m_library.add(QStringLiteral("huge.bin"), m_shared);
    const auto peer = ask(get("/get/8/huge.bin"));
    QVERIFY(peer->waitFor("\r\n\r\n"));
    peer->stopReading();
    // Scaled, the stall limit is 5 s; everything that waits at the peer is no progress.
    cUpload *upload = last();
    QTRY_COMPARE_WITH_TIMEOUT(upload->upStatus, cUpload::Incomplete, TransferWaitMs * 2);
    QVERIFY(upload->upInfo.contains(QStringLiteral("took nothing for too long")));
}

void tst_UploadManager::logOffWritesNothing()
{
    globals().LogUploads = false;
    QVERIFY(fetch(get("/get/1/song.mp3")).endsWith(pattern(5000)));
    QCOMPARE(fetch(get("/get/1/nosuch.mp3")), UploadPages::page(UploadPages::Answer::NotFound));
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/logs")));
}

void tst_UploadManager::fullDiskLogsWholeLinesOrNone()
{
    const QString disk = SmallDisk::folder();
    if (disk.isEmpty())
        return SmallDisk::runTestOnIt();
    globals().ProgramFolder = disk;
    QVERIFY(QDir(disk).mkdir(QStringLiteral("logs")));
    const QString log = disk + QStringLiteral("/logs/uploads.txt");
    const QByteArray earlier = SmallDisk::linesShortOfAPage();
    writeFile(log, earlier);
    QVERIFY(SmallDisk::fill(disk));
    const QString told = QStringLiteral("cannot append to %1: No space left on device").arg(log);
    // Told once for the two lost lines.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(told));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot append")));
    QVERIFY(fetch(get("/get/3/one.bin")).endsWith("\r\n\r\nx"));
    QVERIFY(fetch(get("/get/3/one.bin")).endsWith("\r\n\r\nx"));
    QFile bytes(log);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    QCOMPARE(bytes.readAll(), earlier);

    // With room again the next line follows the last whole one.
    QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
    QVERIFY(fetch(get("/get/3/one.bin")).endsWith("\r\n\r\nx"));
    QVERIFY(bytes.seek(0));
    const QByteArray now = bytes.readAll();
    QVERIFY(now.startsWith(earlier));
    QVERIFY(now.mid(earlier.size()).startsWith("127.0.0.1 - - ["));
    QCOMPARE(now.count("\r\n"), earlier.count("\r\n") + 1);
    QVERIFY(now.endsWith(" 200 1 - \" \"\r\n"));

    // That line makes the next loss told again: a log removed meanwhile (as the log tools'
    // reset does) starts anew and finds no room.
    QVERIFY(QFile::remove(log));
    QVERIFY(SmallDisk::fill(disk));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(told));
    QVERIFY(fetch(get("/get/3/one.bin")).endsWith("\r\n\r\nx"));
}

void tst_UploadManager::endingRules_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("finalState");
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("logged"); // -1: no line
    QTest::addColumn<int>("remove");

    QTest::newRow("every byte went")
        << 10 << 200 << qint64(5001) << qint64(5000) << "a.mp3" << 13 << 1 << 5000 << 0;
    QTest::newRow("range, every byte")
        << 10 << 206 << qint64(5001) << qint64(5000) << "a.mp3" << 13 << 1 << 5000 << 0;
    QTest::newRow("last byte not gone")
        << 10 << 200 << qint64(5000) << qint64(5000) << "a.mp3" << 12 << 0 << 4999 << 0;
    QTest::newRow("empty total") << 10 << 200 << qint64(1) << qint64(0) << "a.mp3" << 12 << 0 << 0
                                 << 0;
    QTest::newRow("page of shared files")
        << 10 << 200 << qint64(101) << qint64(100) << "MYWEBPAGE.HTML" << 13 << 0 << 100 << 0;
    QTest::newRow("push connecting")
        << 7 << 0 << qint64(1) << qint64(5000) << "a.mp3" << 9 << 0 << -1 << 1;
    QTest::newRow("accepted, no head")
        << 8 << 0 << qint64(1) << qint64(5000) << "a.mp3" << 9 << 0 << -1 << 1;
    QTest::newRow("refusal") << 1 << 404 << qint64(300) << qint64(300) << "a.mp3" << 1 << 0 << 300
                             << 1;
    QTest::newRow("browser block")
        << 6 << 200 << qint64(300) << qint64(300) << "a.mp3" << 6 << 0 << 300 << 1;
    QTest::newRow("browser block on a push")
        << 6 << 200 << qint64(300) << qint64(5000) << "a.mp3" << 6 << 0 << 300 << 1;
}

void tst_UploadManager::endingRules()
{
    QFETCH(int, state);
    QFETCH(int, code);
    QFETCH(qint64, position);
    QFETCH(qint64, total);
    QFETCH(QString, name);
    QFETCH(int, finalState);
    QFETCH(int, completed);
    QFETCH(int, logged);
    QFETCH(int, remove);

    const qint64 start = state == 10 ? 1 : position;
    cUpload *upload =
        m_uploads->AddNewUploadToList(name, QStringLiteral("made"), -1, QStringLiteral("10.0.0.1"),
                                      state, total, QStringLiteral("Tester"), start);
    upload->upCurrentPosition = position;
    upload->upResponseCode = qint16(code);
    upload->upRequest = "GET /get/1/a.mp3 HTTP/1.0";
    QTest::qSleep(3); // a page sent within a few milliseconds
    m_uploads->KillAnUpload(upload->key());
    m_uploads->KillAnUpload(upload->key()); // a second end changes nothing

    QCOMPARE(upload->upStatus, finalState);
    QVERIFY(!upload->upActiveCSocket);
    QCOMPARE(upload->upRemove, qint16(remove));
    // A refusal sent no file: no speed is made up from its page.
    if (finalState <= cUpload::BrowserBlocked)
        QCOMPARE(upload->AveSpeed, 0.0f);
    QCOMPARE(cStat::instance().UploadsComplete, completed);
    const QStringList log = logLines();
    QCOMPARE(log.size(), logged < 0 ? 0 : 1);
    if (logged >= 0)
        QVERIFY2(
            log.first().contains(QStringLiteral("\" %1 %2 - \"Tester \"").arg(code).arg(logged)),
            qPrintable(log.first()));
}

void tst_UploadManager::bestUploadSpeed_data()
{
    QTest::addColumn<qint32>("best");
    QTest::addColumn<qint64>("bytesPerMs");
    QTest::addColumn<qint32>("after");
    QTest::newRow("raised") << 0 << qint64(100) << 800;
    QTest::newRow("10000 is not kept") << 0 << qint64(1250) << 0;
    QTest::newRow("equal is not raised") << 800 << qint64(100) << 800;
    QTest::newRow("lower is not kept") << 9000 << qint64(100) << 9000;
}

void tst_UploadManager::bestUploadSpeed()
{
    QFETCH(qint32, best);
    QFETCH(qint64, bytesPerMs);
    QFETCH(qint32, after);

    globals().BestUploadSpeed = best;
    QSignalSpy reported(m_uploads.get(), &cUploadManager::reportedSpeedChanged);
    // Started about 11 days ago: rounding to whole bytes per millisecond then hides up to
    // 400 s of the test's own run time, however loaded the machine (at 100 s it was 40 ms).
    const qint64 age = 1000000000;
    const qint64 size = bytesPerMs * age;
    cUpload *upload = m_uploads->AddNewUploadToList(
        QStringLiteral("a.mp3"), QString(), -1, QStringLiteral("10.0.0.1"), 10, size, QString(), 1);
    upload->upTime = GetTickCount() - quint32(age);
    upload->upCurrentPosition = size + 1;
    upload->upResponseCode = 200;
    m_uploads->KillAnUpload(upload->key());
    QCOMPARE(upload->upStatus, cUpload::Complete);
    QCOMPARE(globals().BestUploadSpeed, after);
    QCOMPARE(reported.size(), after != best ? 1 : 0);
}

void tst_UploadManager::recordsShareNamesAndKeys()
{
    cSocket *socket = m_net->pool->Sockets(m_net->pool->GetNewSocket());
    socket->mvarListKey = QStringLiteral("song.mp3812");
    cUpload *first =
        m_uploads->AddNewUploadToList(QStringLiteral("song.mp3"), QString(), socket->mvarSockIndex,
                                      QStringLiteral("10.0.0.1"), 8, 5000, QString(), 1);
    QCOMPARE(first->key(), QStringLiteral("song.mp3812"));
    // The same key in another letter case is taken too.
    socket->mvarListKey = QStringLiteral("SONG.mp3812");
    cUpload *second =
        m_uploads->AddNewUploadToList(QStringLiteral("song.mp3"), QString(), socket->mvarSockIndex,
                                      QStringLiteral("10.0.0.1"), 8, 5000, QString(), 1);
    QVERIFY(second->key().startsWith(QStringLiteral("SONG.mp3812")));
    QVERIFY(second->key() != QStringLiteral("SONG.mp3812"));
    QCOMPARE(socket->mvarListKey, second->key());
    QCOMPARE(m_uploads->record(second->key()), second);
    QCOMPARE(m_uploads->SortVal(1), 2);

    // A name is taken over only once its lookup has finished.
    m_uploads->setHostName(first->key(), QStringLiteral("host.example.de"));
    QVERIFY(first->upLocationID > 0);
    socket->mvarListKey = QStringLiteral("other");
    cUpload *third =
        m_uploads->AddNewUploadToList(QStringLiteral("b.mp3"), QString(), socket->mvarSockIndex,
                                      QStringLiteral("10.0.0.1"), 8, 5, QString(), 1);
    QCOMPARE(third->upHostAddress, QStringLiteral("host.example.de"));
    QCOMPARE(third->upLocationID, first->upLocationID);
    QCOMPARE(third->upIP, QStringLiteral("10.0.0.1"));
    socket->mvarListKey = QStringLiteral("fourth");
    cUpload *fourth =
        m_uploads->AddNewUploadToList(QStringLiteral("b.mp3"), QString(), socket->mvarSockIndex,
                                      QStringLiteral("10.0.0.2"), 8, 5, QString(), 1);
    QCOMPARE(fourth->upHostAddress, QStringLiteral("10.0.0.2"));
}

void tst_UploadManager::lights()
{
    QSignalSpy light(m_uploads.get(), &cUploadManager::lightChanged);
    m_uploads->setMaximumUploadsTotal(0);
    QCOMPARE(light.takeLast(), (QList<QVariant>{4, 0}));
    m_uploads->setMaximumUploadsTotal(2);
    QCOMPARE(light.takeLast(), (QList<QVariant>{0, 0}));
    m_uploads->setMaximumUploadSpeed(0);
    const auto first = ask(get("/get/1/song.mp3"), QStringLiteral("127.0.0.3"));
    QVERIFY(first->waitFor("\r\n\r\n"));
    m_uploads->setMaximumUploadsPerHost(0);
    QCOMPARE(light.takeLast(), (QList<QVariant>{1, 0}));
    m_uploads->setMaximumUploadsTotal(1);
    QCOMPARE(light.takeLast(), (QList<QVariant>{2, 0}));
    const int before = int(light.size());
    m_uploads->setWebServerEnabled(false);
    m_uploads->setAutoClearComplete(true);
    QCOMPARE(light.size(), before);
}

void tst_UploadManager::pushServesTheFile()
{
    ScriptedServer requester;
    QSignalSpy states(m_uploads.get(), &cUploadManager::stateChanged);
    const double sentBefore = cStat::instance().BytesSentUpload;
    m_uploads->PushReceived(2, QStringLiteral("127.0.0.1"), requester.port(), Servent);
    const auto peer = requester.waitForPeer();
    QVERIFY(peer);
    const QByteArray giv = "GIV 2:0102030405060708090A0B0C0D0E0F10/a b.mp3\n\n";
    QVERIFY(peer->waitForBytes(giv.size()));
    QCOMPARE(peer->received(), giv);
    cUpload *upload = last();
    QVERIFY2(upload->upStatus == cUpload::Accepted, qPrintable(upload->upInfo));
    QVERIFY(upload->upInfo.contains(QStringLiteral("Push received and connection opened")));
    QVERIFY(upload->upInfo.contains(QStringLiteral("Connected, sent GIV request:\r\n") +
                                    QString::fromLatin1(giv)));
    QCOMPARE(cStat::instance().BytesSentUpload - sentBefore, double(giv.size()));

    // Per host 1: the push's own record is not counted against its request.
    m_uploads->setMaximumUploadsPerHost(1);
    peer->send(get("/get/2/a%20b.mp3", "User-Agent: Tester\r\n"));
    QVERIFY(peer->waitClosed(TransferWaitMs));
    QVERIFY(peer->received().endsWith(pattern(3000)));
    QList<int> seen;
    for (const QList<QVariant> &change : states)
        seen.append(change.at(1).toInt());
    QCOMPARE(seen, (QList<int>{7, 8, 8, 10, 13}));
    QCOMPARE(m_uploads->count(), 1);
}

void tst_UploadManager::pushIgnored_data()
{
    QTest::addColumn<qint32>("index");
    QTest::addColumn<QString>("kind");
    QTest::newRow("index past the last row") << 99 << QString();
    QTest::newRow("negative index") << -1 << QString();
    QTest::newRow("blocked address") << 2 << "blocked";
    QTest::newRow("line break in the name") << 8 << "line break";
    QTest::newRow("already uploading it") << 2 << "duplicate";
    QTest::newRow("pushes at the total limit") << 1 << "full";
}

void tst_UploadManager::pushIgnored()
{
    QFETCH(qint32, index);
    QFETCH(QString, kind);

    ScriptedServer requester;
    const QString address = QStringLiteral("127.0.0.1");
    writeFile(sharedPath("odd\r\nname.mp3"), "x");
    m_library.add(QStringLiteral("odd\r\nname.mp3"), m_shared);
    if (kind == QLatin1String("blocked"))
        globals().BlockedIPList.add(address);
    if (kind == QLatin1String("duplicate") || kind == QLatin1String("full")) {
        m_uploads->setMaximumUploadsTotal(1);
        m_uploads->PushReceived(2, address, requester.port(), Servent);
        QVERIFY(requester.waitForPeer());
    }
    const int before = m_uploads->count();
    m_uploads->PushReceived(index, address, requester.port(), Servent);
    QCOMPARE(m_uploads->count(), before);
}

void tst_UploadManager::webPageOnPushConnection()
{
    ScriptedServer requester;
    QSignalSpy states(m_uploads.get(), &cUploadManager::stateChanged);
    m_uploads->PushReceived(1, QStringLiteral("127.0.0.1"), requester.port(), Servent);
    const auto peer = requester.waitForPeer();
    QVERIFY(peer && peer->waitFor("\n\n"));
    cUpload *push = last();
    peer->send(get("/"));
    QVERIFY(peer->waitClosed(TransferWaitMs));
    QVERIFY(peer->received().endsWith("<html>shared files</html>"));
    QCOMPARE(push->upStatus, cUpload::EndedBeforeTransfer);
    QCOMPARE(m_uploads->count(), 2);
    QCOMPARE(last()->upStatus, cUpload::Complete);
    QCOMPARE(cStat::instance().UploadsComplete, 0);
}

QTEST_GUILESS_MAIN(tst_UploadManager)
#include "tst_uploadmanager.moc"
