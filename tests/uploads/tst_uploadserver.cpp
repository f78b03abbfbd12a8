// corvnode shares a folder on 127.0.0.2 and real clients fetch from it: curl, wget, chromium
// and raw python peers. The answers are compared byte for byte with the files and pages.

#include "nodenetwork.h"
#include "scriptedpeer.h"
#include "uploadpages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Address = QStringLiteral("127.0.0.2");
constexpr int LibraryWaitMs = 30000;
constexpr int ToolWaitMs = 60000;
constexpr qint64 BigSize = 20 * 1024 * 1024;

// Byte i is 'A' plus (i * 13 + i / 509) % 26. The first term merely alternates between 0 and 13,
// so the i / 509 term is needed to tell distant parts apart: offsets 0 and 1 give A and N, offsets
// 510 and 509 give B and O. The text repeats after 6617 bytes, which is longer than the 5000-byte
// song. A shorter pattern is a prefix of a longer one, so comparisons rely on the length as well.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('A' + (i * 13 + i / 509) % 26);
    return bytes;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as the word "unreadable", so it does not pass for an
    // empty one when the expected bytes are empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening for writing truncates an older file of that name. The comparison also catches a
    // short write and an error, which gives -1.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ToolResult
{
    int exitCode = -1;
    QByteArray out;
};

// Runs a program to its end without an event loop and captures its standard output; its errors go
// to the test's own error stream. A program that cannot start, crashes or runs too long gives exit
// code -1, so comparing with 0 covers those cases too.
ToolResult run(const QString &program, const QStringList &arguments, int timeoutMs = ToolWaitMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    ToolResult result;
    // The time-out applies to the start and to the run separately. After a kill the second wait
    // collects the process before QProcess is destroyed.
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

} // namespace

// Most cases share the one node that initTestCase starts, and Qt Test runs the slots in the order
// they are declared. That order matters: logLinesHaveTheLayout counts on the requests earlier
// cases left in the log. Cases that need other settings or move the data folder start a node of
// their own.
class tst_UploadServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void curlGetsTheFileAndTheHead();
    void curlRangeAndRawName();
    void curlRanges_data();
    void curlRanges();
    void wgetWholeAndContinued();
    void browsersAreBlockedWithoutReferer();
    void traversalGetsNothing();
    void pageRendersInChromium();
    void pageServedAfterTheFolderIsRenamed();
    void sharedFileInTheDataFolder_data();
    void sharedFileInTheDataFolder();
    void peerSendingWhileDownloading();
    void peerThatStopsReadingEndsIncomplete();
    void logLinesHaveTheLayout();
    void perHostLimitByAddress();

private:
    QString url(const QString &target) const
    {
        // The three texts go in through one arg call, which replaces the places in a single pass.
        // Chained calls would take the %2 in a target such as "..%2f" for a place to fill and
        // spoil the traversal requests.
        return QStringLiteral("http://%1:%2%3").arg(Address, m_port, target);
    }
    // Starts a node sharing the folder (m_shared unless given) with the upload settings; its
    // port, or an empty text.
    QString startNode(NodeProcess &node, const QString &home, const QStringList &uploadSettings,
                      const QString &shared = {});
    ToolResult curl(const QStringList &arguments);

    // The data folder of the shared node: its settings are written here before the start, and its
    // upload log is read from here.
    QTemporaryDir m_home;
    QTemporaryDir m_shared;
    // What the clients write. The cases reuse the names head and out, so a case whose client may
    // write nothing has to remove the old file first.
    QTemporaryDir m_work;
    QString m_port;
    std::unique_ptr<NodeProcess> m_node;
    // The bytes of song.mp3 and, below, of big.bin stay in memory as the expected answers; the
    // files on disk are written from them once.
    QByteArray m_song;
    QByteArray m_big;
};

QString tst_UploadServer::startNode(NodeProcess &node, const QString &home,
                                    const QStringList &uploadSettings, const QString &shared)
{
    // The [Uploads] heading comes last so that the settings of the caller, joined one to a line,
    // fall under it. An empty list leaves the section empty.
    const QString settings = QStringLiteral("[General GUI]\nGetHostnames=False\n"
                                            "[Network]\nLANEnvironment=True\n"
                                            "[Hosts]\nAutoConnect=False\n"
                                            "[Shared]\nShareAllFileTypes=True\n"
                                            "[Uploads]\n") +
                             uploadSettings.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!writeFile(home + QStringLiteral("/corvalen.ini"), settings.toUtf8()))
        return {};
    // The leading colons pick the free function; without them the member of the same name would
    // hide it.
    const QString port =
        ::startNode(node, home, Address,
                    {QStringLiteral("--share"), shared.isEmpty() ? m_shared.path() : shared});
    // A port is not enough: the requests that follow name shared files, so the node has to report
    // the library scan as well. Either failure gives an empty text, which callers must check
    // before they build an address.
    if (port.isEmpty() ||
        waitLine(node, QStringLiteral("library scanned \\d+"), LibraryWaitMs).isEmpty())
        return {};
    return port;
}

ToolResult tst_UploadServer::curl(const QStringList &arguments)
{
    // HTTP/1.0 is what the log case expects in the request line. The other two options drop the
    // progress meter but keep error messages.
    return run(QStringLiteral("curl"), QStringList{QStringLiteral("--http1.0"),
                                                   QStringLiteral("-s"), QStringLiteral("-S")} +
                                           arguments);
}

void tst_UploadServer::initTestCase()
{
    // The node's intervals run at a twentieth; a stalled peer is dropped after 5 s, as soon as
    // its time-outs go.
    qputenv("CORV_TIME_SCALE", "0.05");
    m_song = pattern(5000);
    m_big = pattern(BigSize);
    // The numbers in the later request paths agree with the order of these files: 1 for song.mp3,
    // 2 for "a b.mp3" and 5 for big.bin. Adding or reordering files means checking those paths
    // again.
    QVERIFY(writeFile(m_shared.filePath(QStringLiteral("song.mp3")), m_song));
    QVERIFY(writeFile(m_shared.filePath(QStringLiteral("a b.mp3")), pattern(3000)));
    QVERIFY(writeFile(m_shared.filePath(QStringLiteral("one.bin")), "1"));
    QVERIFY(writeFile(m_shared.filePath(QStringLiteral("empty.txt")), QByteArray()));
    QVERIFY(writeFile(m_shared.filePath(QStringLiteral("big.bin")), m_big));
    m_node = std::make_unique<NodeProcess>(QStringLiteral(CORVNODE_BIN));
    m_port = startNode(
        *m_node, m_home.path(),
        {QStringLiteral("MaximumUploadSpeed=2000000"), QStringLiteral("MaximumTotalUploads=8")});
    QVERIFY(!m_port.isEmpty());
}

void tst_UploadServer::cleanupTestCase()
{
    // The node is released here, while its data folder and shared folder still exist; the
    // temporary folders go with the test object.
    m_node.reset();
}

void tst_UploadServer::curlGetsTheFileAndTheHead()
{
    const QString head = m_work.filePath(QStringLiteral("head"));
    const QString out = m_work.filePath(QStringLiteral("out"));
    QCOMPARE(curl({QStringLiteral("-D"), head, QStringLiteral("-o"), out,
                   url(QStringLiteral("/get/1/song.mp3"))})
                 .exitCode,
             0);
    // The whole head is compared, so the order of the fields and the closing empty line count too.
    // A plain request also gets a Content-Range, whose end is inclusive: 5000 bytes are 0-4999.
    QCOMPARE(readFile(head), QByteArray("HTTP/1.0 200 OK\r\nServer: Corvalen 1.0.5\r\n"
                                        "Content-type: audio/x-mpeg\r\nContent-Length: 5000\r\n"
                                        "Content-Range: bytes 0-4999/5000\r\n\r\n"));
    QCOMPARE(sha256(readFile(out)), sha256(m_song));
    // State 13 is awaited after a complete download, while the peer that stops reading is expected
    // to reach 12. The digits after the name are left open by the pattern.
    QVERIFY(!waitLine(*m_node, QStringLiteral("upload state 13 song\\.mp3\\d+")).isEmpty());
}

void tst_UploadServer::curlRangeAndRawName()
{
    const QString head = m_work.filePath(QStringLiteral("head"));
    const QString out = m_work.filePath(QStringLiteral("out"));
    // An open range from 1000 leaves 5000 - 1000 = 4000 bytes, the offsets 1000 to 4999.
    QCOMPARE(curl({QStringLiteral("-r"), QStringLiteral("1000-"), QStringLiteral("-D"), head,
                   QStringLiteral("-o"), out, url(QStringLiteral("/get/1/song.mp3"))})
                 .exitCode,
             0);
    const QByteArray received = readFile(head);
    QVERIFY(received.startsWith("HTTP/1.0 206 OK\r\n"));
    QVERIFY(received.contains("\r\nContent-Range: bytes 1000-4999/5000\r\n"));
    QCOMPARE(readFile(out), m_song.mid(1000));

    // The target goes out as written, with a bare space inside the name, so the request line has
    // one space more than usual and the server must still find the whole name. The address itself
    // carries no path.
    QCOMPARE(curl({QStringLiteral("--request-target"), QStringLiteral("/get/2/a b.mp3"),
                   QStringLiteral("-o"), out, url(QString())})
                 .exitCode,
             0);
    QCOMPARE(readFile(out), pattern(3000));
}

// Each row gives the Range value as sent, the status, the Content-Range and the body. The expected
// Content-Length is taken from the body, so a row cannot contradict itself there.
void tst_UploadServer::curlRanges_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("first hundred") << "bytes=0-99" << QByteArray("206 OK")
                                   << QByteArray("bytes 0-99/5000") << m_song.left(100);
    QTest::newRow("second hundred") << "bytes=100-199" << QByteArray("206 OK")
                                    << QByteArray("bytes 100-199/5000") << m_song.mid(100, 100);
    // The end is cut to the last byte: 9999 becomes 4999, which leaves 100 bytes from 4900 on.
    QTest::newRow("end behind the file") << "bytes=4900-9999" << QByteArray("206 OK")
                                         << QByteArray("bytes 4900-4999/5000") << m_song.mid(4900);
    QTest::newRow("a list answered as its first")
        << "bytes=10-19,30-39" << QByteArray("206 OK") << QByteArray("bytes 10-19/5000")
        << m_song.mid(10, 10);
    // Offsets count from 0, so 5000 is already one past the last byte. The answer then names just
    // the size, with a star in place of the range.
    QTest::newRow("start behind the file")
        << "bytes=5000-5999" << QByteArray("416 Requested Range Not Satisfiable")
        << QByteArray("bytes */5000") << QByteArray();
    // A peer that has the whole file asks from its size on: nothing is left to send.
    QTest::newRow("open from the size")
        << "bytes=5000-" << QByteArray("416 Requested Range Not Satisfiable")
        << QByteArray("bytes */5000") << QByteArray();
    QTest::newRow("open far behind the file")
        << "bytes=200000-" << QByteArray("416 Requested Range Not Satisfiable")
        << QByteArray("bytes */5000") << QByteArray();
    // A value without a start counts from the end: 5000 - 100 = 4900 is the first byte sent.
    QTest::newRow("last hundred") << "bytes=-100" << QByteArray("206 OK")
                                  << QByteArray("bytes 4900-4999/5000") << m_song.right(100);
    // Asking for more than there is starts at 0 and sends the whole file, yet still as 206 because
    // the range was valid.
    QTest::newRow("last more than the file")
        << "bytes=-9999" << QByteArray("206 OK") << QByteArray("bytes 0-4999/5000") << m_song;
    QTest::newRow("last none") << "bytes=-0" << QByteArray("416 Requested Range Not Satisfiable")
                               << QByteArray("bytes */5000") << QByteArray();
    // A reversed range is treated as if no Range had been sent, hence 200 and the full body,
    // unlike the 416 of a valid range with nothing in it.
    QTest::newRow("end before the start is ignored")
        << "bytes=50-40" << QByteArray("200 OK") << QByteArray("bytes 0-4999/5000") << m_song;
}

void tst_UploadServer::curlRanges()
{
    QFETCH(QString, range);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(QByteArray, body);
    const QString head = m_work.filePath(QStringLiteral("head"));
    const QString out = m_work.filePath(QStringLiteral("out"));
    QFile::remove(out); // curl writes no file for an empty body
    // The row holds the complete header value including "bytes=", which curl's own range option
    // would add by itself. Without its fail option curl also exits with 0 on a 416, so the exit
    // code tells of the transfer and the head has to show the status.
    QCOMPARE(curl({QStringLiteral("-H"), QStringLiteral("Range: ") + range, QStringLiteral("-D"),
                   head, QStringLiteral("-o"), out, url(QStringLiteral("/get/1/song.mp3"))})
                 .exitCode,
             0);
    const QByteArray received = readFile(head);
    QVERIFY2(received.startsWith("HTTP/1.0 " + status + "\r\n"), received.constData());
    QVERIFY2(received.contains("\r\nContent-Range: " + contentRange + "\r\n"),
             received.constData());
    // A refused range must announce a length of 0; the row with the list announces 10, the size of
    // its first range alone.
    QVERIFY2(received.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"),
             received.constData());
    // A missing file counts as an empty body here, since readFile would return its "unreadable"
    // text instead.
    QCOMPARE(QFile::exists(out) ? readFile(out) : QByteArray(), body);
}

void tst_UploadServer::wgetWholeAndContinued()
{
    const QString whole = m_work.filePath(QStringLiteral("whole.bin"));
    QCOMPARE(run(QStringLiteral("wget"), {QStringLiteral("-q"), QStringLiteral("-O"), whole,
                                          url(QStringLiteral("/get/5/big.bin"))})
                 .exitCode,
             0);
    // Comparing digests keeps a failure message short; the bodies are 20 MiB.
    QCOMPARE(sha256(readFile(whole)), sha256(m_big));

    const QString partial = m_work.filePath(QStringLiteral("song.mp3"));
    // The first 1000 bytes are already there, so wget asks for the rest and appends it. The digest
    // fits only if the server sends exactly the bytes 1000 to 4999.
    QVERIFY(writeFile(partial, m_song.left(1000)));
    QCOMPARE(run(QStringLiteral("wget"),
                 {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("-O"), partial,
                  url(QStringLiteral("/get/1/song.mp3"))})
                 .exitCode,
             0);
    QCOMPARE(sha256(readFile(partial)), sha256(m_song));
}

void tst_UploadServer::browsersAreBlockedWithoutReferer()
{
    const QString agent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.5)");
    // The head is printed along with the body, so the comparison covers the complete answer, which
    // is what UploadPages::page returns.
    const ToolResult blocked = curl({QStringLiteral("-i"), QStringLiteral("-A"), agent,
                                     url(QStringLiteral("/get/1/song.mp3"))});
    QCOMPARE(blocked.out, UploadPages::page(UploadPages::Answer::BrowserBlocked));
    // The same agent with a Referer gets the file, which shows that the missing Referer, not the
    // agent alone, caused the refusal.
    const ToolResult served =
        curl({QStringLiteral("-A"), agent, QStringLiteral("-e"),
              QStringLiteral("http://127.0.0.1/"), url(QStringLiteral("/get/1/song.mp3"))});
    QCOMPARE(served.out, m_song);
}

void tst_UploadServer::traversalGetsNothing()
{
    const QByteArray notFound = UploadPages::page(UploadPages::Answer::NotFound);
    // The targets try encoded slashes, encoded dots, a negative number and plain dots. Without the
    // path-as-is option curl would resolve dot segments itself and the server would not see them.
    for (const char *target : {"/get/1/..%2f..%2f..%2fetc%2fpasswd", "/get/1/%2e%2e%2fbig.bin",
                               "/get/-1/passwd", "/get/1/../../etc/passwd"}) {
        const ToolResult answer = curl(
            {QStringLiteral("-i"), QStringLiteral("--path-as-is"), url(QLatin1String(target))});
        QCOMPARE(answer.out, notFound);
    }
    // Outside /get the answer is the web page rather than the not-found page. The text "root:"
    // would give away the contents of the passwd file.
    const ToolResult page =
        curl({QStringLiteral("--path-as-is"), url(QStringLiteral("/../../etc/passwd"))});
    QVERIFY(page.out.contains("Corvalen Web Interface"));
    QVERIFY(!page.out.contains("root:"));
}

void tst_UploadServer::pageRendersInChromium()
{
    const ToolResult page = curl({url(QStringLiteral("/"))});
    QVERIFY(page.out.contains("get/1/song.mp3") || page.out.contains("/song.mp3"));
    QTemporaryDir profile;
    // The picture is kept beside the test program and outlives the run. An older one is removed
    // first, so the size check below cannot pass on a leftover; a missing file has size 0.
    const QString shot =
        QCoreApplication::applicationDirPath() + QStringLiteral("/uploads_webpage.png");
    QFile::remove(shot);
    // A fresh profile folder keeps the run apart from the user's own browser, and the time-out is
    // twice the usual one.
    const ToolResult chromium =
        run(QStringLiteral("chromium"),
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
             QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
             QStringLiteral("--disable-background-networking"),
             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
             // Chromium looks up its own services even so: no name leaves the machine.
             QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE ") + Address,
             QStringLiteral("--user-data-dir=") + profile.path(),
             QStringLiteral("--screenshot=") + shot, url(QStringLiteral("/"))},
            120000);
    QCOMPARE(chromium.exitCode, 0);
    QVERIFY(QFileInfo(shot).size() > 1000);
}

// The user renames the data folder while the node runs: the page of shared files is read through
// the folder the start opened, wherever it is now, and served as before.
void tst_UploadServer::pageServedAfterTheFolderIsRenamed()
{
    // The data folder lies one level down so that it can be renamed; the temporary parent still
    // removes it under the new name.
    QTemporaryDir parent;
    const QString home = parent.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    const QString port = startNode(node, home, {});
    QVERIFY(!port.isEmpty());
    const QString renamed = parent.filePath(QStringLiteral("renamed"));
    QVERIFY(QDir().rename(home, renamed));
    // The expected page is read from the new place. The check for song.mp3 keeps the "unreadable"
    // text from being taken as the page.
    const QByteArray page = readFile(renamed + QStringLiteral("/MyWebpage.html"));
    QVERIFY(page.contains("song.mp3"));
    const QString head = m_work.filePath(QStringLiteral("head"));
    const QString out = m_work.filePath(QStringLiteral("out"));
    // All three targets must give the same bytes, number 0 standing for the page here. The address
    // is built by hand because url() uses the port of the shared node.
    for (const char *target : {"/", "/MyWebpage.html", "/get/0/MyWebpage.html"}) {
        QCOMPARE(curl({QStringLiteral("-D"), head, QStringLiteral("-o"), out,
                       QStringLiteral("http://%1:%2%3").arg(Address, port, QLatin1String(target))})
                     .exitCode,
                 0);
        QVERIFY2(readFile(head).startsWith("HTTP/1.0 200 OK\r\n"), target);
        QCOMPARE(readFile(out), page);
    }
}

void tst_UploadServer::sharedFileInTheDataFolder_data()
{
    QTest::addColumn<bool>("exchanged"); // else renamed by the user
    QTest::newRow("renamed by the user") << false;
    QTest::newRow("exchanged by another user") << true;
}

// A folder shared inside the data folder, whose parent another user may write in too. The data
// folder is renamed by the user while the node runs, or exchanged (renameat2 with
// RENAME_EXCHANGE) by the other user for a folder of theirs with a file of the same name. The
// shared file is read through the folder the start opened, wherever it is now: served with its
// own bytes, never with the other user's.
void tst_UploadServer::sharedFileInTheDataFolder()
{
    QFETCH(bool, exchanged);
    // Giving files to another user needs root, so this row is skipped otherwise; the row with the
    // plain rename runs for everyone.
    if (exchanged && ::geteuid() != 0)
        QSKIP("another user's folder is made as root");
    constexpr uid_t OtherUser = 65534;
    QTemporaryDir parent;
    // QTemporaryDir makes its folder accessible to the owner alone; this opens it to the other
    // user as the scenario requires.
    QVERIFY(::chmod(QFile::encodeName(parent.path()).constData(), 0777) == 0);
    const QString home = parent.filePath(QStringLiteral("home"));
    const QString shared = home + QStringLiteral("/shared");
    QVERIFY(QDir().mkpath(shared));
    const QByteArray note = pattern(5000);
    QVERIFY(writeFile(shared + QStringLiteral("/sharednote.txt"), note));
    const QString theirs = parent.filePath(QStringLiteral("theirs"));
    // The other note differs in length and in content, 11000 times x against 5000 bytes of
    // pattern, so the two cannot be confused.
    const QByteArray theirNote(11000, 'x');
    if (exchanged) {
        QVERIFY(QDir().mkpath(theirs + QStringLiteral("/shared")));
        QVERIFY(writeFile(theirs + QStringLiteral("/shared/sharednote.txt"), theirNote));
        // chown changes one entry at a time, so the folder itself (the empty name), its subfolder
        // and the file are each named.
        for (const char *name : {"", "/shared", "/shared/sharednote.txt"})
            QCOMPARE(::chown(QFile::encodeName(theirs + QLatin1String(name)).constData(), OtherUser,
                             OtherUser),
                     0);
    }
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    const QString port = startNode(node, home, {}, shared);
    QVERIFY(!port.isEmpty());
    // The exchange swaps both names in one step. Afterwards the path the node was started with
    // leads to the other user's tree, and the node's own folder lies under the name theirs.
    if (exchanged)
        QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(home).constData(), AT_FDCWD,
                             QFile::encodeName(theirs).constData(), RENAME_EXCHANGE),
                 0);
    else
        QVERIFY(QDir().rename(home, parent.filePath(QStringLiteral("renamed"))));
    const QString head = m_work.filePath(QStringLiteral("head"));
    const QString out = m_work.filePath(QStringLiteral("out"));
    // An earlier case may have left a file here, which must not be taken for this answer.
    QFile::remove(out);
    QCOMPARE(curl({QStringLiteral("-D"), head, QStringLiteral("-o"), out,
                   QStringLiteral("http://%1:%2/get/1/sharednote.txt").arg(Address, port)})
                 .exitCode,
             0);
    QVERIFY(readFile(out) != theirNote);
    QVERIFY(readFile(head).startsWith("HTTP/1.0 200 OK\r\n"));
    QCOMPARE(sha256(readFile(out)), sha256(note));
}

void tst_UploadServer::peerSendingWhileDownloading()
{
    // Sends a request, then noise while it reads; counts what came and how the stream ended.
    const QString script =
        QStringLiteral(
            "import socket,sys\n"
            "s=socket.create_connection(('%1',%2))\n"
            "s.sendall(b'GET /get/5/big.bin HTTP/1.0\\r\\nUser-Agent: Noisy\\r\\n\\r\\n')\n"
            "data=bytearray()\n"
            "while True:\n"
            "  chunk=s.recv(65536)\n"
            "  if not chunk: break\n"
            "  data+=chunk\n"
            "  if len(data)<4000000: s.sendall(b'x'*1000)\n"
            "import hashlib\n"
            "body=data[data.index(b'\\r\\n\\r\\n')+4:]\n"
            "print(len(body), hashlib.sha256(body).hexdigest())\n")
            .arg(Address, m_port);
    // The peer sends 1000 bytes after each chunk until 4,000,000 bytes have come. As a chunk holds
    // at most 65536 bytes, that is at least 61 sends. If the node closed with such bytes unread,
    // the connection could be reset and the script would fail in recv with a nonzero exit code.
    const ToolResult result = run(python(), {QStringLiteral("-c"), script});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.trimmed(), QByteArray::number(BigSize) + ' ' + sha256(m_big));
}

void tst_UploadServer::peerThatStopsReadingEndsIncomplete()
{
    const QString script =
        QStringLiteral("import socket,sys\n"
                       "s=socket.create_connection(('%1',%2))\n"
                       "s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)\n"
                       "s.sendall(b'GET /get/5/big.bin HTTP/1.0\\r\\n\\r\\n')\n"
                       "print('asked', flush=True)\n"
                       "sys.stdin.readline()\n")
            .arg(Address, m_port);
    QProcess peer;
    peer.start(python(), {QStringLiteral("-c"), script});
    // The word "asked" shows that the request is out; the script flushes it because output to a
    // pipe is buffered. It then waits on its input without reading the socket, so the connection
    // stays open and the upload cannot end by the peer closing it.
    QVERIFY(peer.waitForReadyRead(ToolWaitMs));
    QVERIFY(
        !waitLine(*m_node, QStringLiteral("upload state 12 big\\.bin\\d+"), ToolWaitMs).isEmpty());
    // The newline ends the script's wait. It is sent after the state has been seen, so the peer's
    // exit cannot be what ended the upload.
    peer.write("\n");
    QVERIFY(peer.waitForFinished(ToolWaitMs));
}

void tst_UploadServer::logLinesHaveTheLayout()
{
    const QString logFile = m_home.filePath(QStringLiteral("logs/uploads.txt"));
    // The file is read anew at each call because the node writes to it meanwhile. A file not there
    // yet gives one line that does not match the request.
    const auto logLines = [&logFile] {
        return QString::fromUtf8(readFile(logFile))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    // Status 200 with 5000 bytes and curl's name leaves out the range requests and the wget
    // downloads of the same file.
    const QString request = QStringLiteral("\"GET /get/1/song.mp3 HTTP/1.0\" 200 5000 - \"Curl/");
    const auto requestsLogged = [&] {
        const QStringList lines = logLines();
        return std::count_if(lines.cbegin(), lines.cend(),
                             [&request](const QString &line) { return line.contains(request); });
    };
    // Earlier cases fetched the same file, and their uploads can still be logged after this one.
    const auto before = requestsLogged();
    curl({QStringLiteral("-o"), QStringLiteral("/dev/null"),
          url(QStringLiteral("/get/1/song.mp3"))});
    QTRY_COMPARE_WITH_TIMEOUT(requestsLogged(), before + 1, ToolWaitMs);
    const QStringList lines = logLines();
    // The agent is followed by a space before the closing quote, and the zone is written as -0000.
    const QRegularExpression layout(QStringLiteral(
        "^127\\.0\\.0\\.\\d+ - - \\[\\d\\d/[A-Z][a-z]{2}/\\d{4}:\\d\\d:\\d\\d:\\d\\d -0000\\] "
        "\"[^\"]*\" \\d{3} \\d+ - \"[^\"]* \"$"));
    // This case makes a single request, so the other lines come from the cases before it, and the
    // layout is checked on those too.
    QVERIFY(lines.size() >= 5);
    for (const QString &line : lines)
        QVERIFY2(layout.match(line).hasMatch(), qPrintable(line));
}

void tst_UploadServer::perHostLimitByAddress()
{
    QTemporaryDir home;
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    // The low speed keeps the first upload running while the others ask, and one upload for each
    // host makes the second request from the same address exceed the limit.
    const QString port = startNode(
        node, home.path(),
        {QStringLiteral("MaximumUploadSpeed=1"), QStringLiteral("MaximumPerHostUploads=1")});
    QVERIFY(!port.isEmpty());
    const QString base = QStringLiteral("http://%1:%2").arg(Address, port);
    QProcess slow;
    slow.start(QStringLiteral("curl"),
               {QStringLiteral("--http1.0"), QStringLiteral("-s"), QStringLiteral("--interface"),
                QStringLiteral("127.0.0.3"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                base + QStringLiteral("/get/5/big.bin")});
    // The first upload must be under way before the second request goes out, or the second could
    // take the host's one place.
    QVERIFY(!waitLine(node, QStringLiteral("upload state 10 big\\.bin\\d+")).isEmpty());
    const ToolResult second =
        curl({QStringLiteral("-i"), QStringLiteral("--interface"), QStringLiteral("127.0.0.3"),
              base + QStringLiteral("/get/1/song.mp3")});
    QCOMPARE(second.out, UploadPages::page(UploadPages::Answer::HostFull));
    // Another source address is another host and gets served. It asks for offset 4999 alone, a
    // single byte, so the low speed does not hold up the test.
    const ToolResult other =
        curl({QStringLiteral("--interface"), QStringLiteral("127.0.0.4"), QStringLiteral("-r"),
              QStringLiteral("4999-"), base + QStringLiteral("/get/1/song.mp3")});
    QCOMPARE(other.out, m_song.right(1));
    // At this speed the big file would take far too long, so the client is ended instead of
    // awaited.
    slow.kill();
    slow.waitForFinished();
}

// No GUI application is created, so the test itself needs no display; chromium runs headless in
// its own process.
QTEST_GUILESS_MAIN(tst_UploadServer)
#include "tst_uploadserver.moc"
