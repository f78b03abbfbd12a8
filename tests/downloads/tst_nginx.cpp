/*
 * Drives downloads against a real nginx server and checks what ends up on disk, in the printed
 * status lines and in the server's access log. Most tests start a separate corvnode on a throwaway
 * home folder, steer it with text commands and wait for its answering lines. resumeAgainstNginx
 * instead runs the download manager inside the test process, so that it can answer the manager's
 * questions itself. The big file and the nginx server are made once in initTestCase and shared, so
 * tests that look for new requests take a snapshot of the log first.
 */
#include "downloadfixture.h"
#include "downloadsfile.h"
#include "nginxserver.h"
#include "nodeprocess.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Upper bound for one wait on a transfer. Even the limited location, at about a megabyte a second,
// sends the 3 MiB file in some three seconds, so the minute is slack for a slow machine.
constexpr int TransferMs = 60000;

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A corvnode's program folder with its temporary and download folders, given to the node and
// named in its settings by their absolute paths or by paths relative to where they are read.
struct NodeHome
{
    explicit NodeHome(const QString &extraDownloadSettings = QString(),
                      bool relativeFolders = false)
        : relative(relativeFolders)
    {
        // Only the temporary folder is made here. The download folder is left missing on purpose:
        // unusableDownloadsFolder puts a file at its path, and downloadsFolderFull has to create
        // it before mounting over it.
        QDir().mkpath(temp());
        QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
        // [Downloads] must stay the last section, because the extra settings are appended straight
        // after it and so belong to it. They are joined on after arg() has run, so a percent sign
        // in them is left alone.
        const QString text =
            QStringLiteral("[General GUI]\nGetHostnames=False\n"
                           "[Network]\nLANEnvironment=True\n"
                           "[Hosts]\nAutoConnect=False\n"
                           "[Downloads]\nTempDirectory=%1\nDownloadsDirectory=%2\n")
                .arg(relative ? QStringLiteral("temp") : temp(),
                     relative ? QStringLiteral("done") : done()) +
            extraDownloadSettings;
        // The QFile goes out of scope at the end of the constructor, which flushes and closes it,
        // so the settings are complete before a node can be started on them.
        ok = ini.open(QIODevice::WriteOnly) && ini.write(text.toUtf8()) > 0;
    }
    QString temp() const { return home.filePath(QStringLiteral("temp")); }
    QString done() const { return home.filePath(QStringLiteral("done")); }
    QStringList arguments() const
    {
        // Port 0 lets the system pick a free port. The relative form of the home is reckoned from
        // this process's current folder, so it is right only for a node that runs with the same
        // working directory.
        return {QStringLiteral("--home"),
                relative ? QDir::current().relativeFilePath(home.path()) : home.path(),
                QStringLiteral("--bind"),
                QStringLiteral("127.0.0.1"),
                QStringLiteral("--port"),
                QStringLiteral("0")};
    }
    // Deleted with everything in it when the NodeHome goes. The tests declare the NodeHome before
    // the NodeProcess, so the process object is destroyed first and the folder outlives it.
    QTemporaryDir home;
    bool relative;
    bool ok = false;
};

// Anchors a pattern so that it has to match a whole output line. The pattern is a regular
// expression: literal text with brackets, dots or parentheses needs escaping by the caller, and a
// bare top-level alternation would slip out of the anchors.
QRegularExpression line(const QString &pattern)
{
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

// Returns true only once the node has printed its servent line, so a caller can send commands
// straight away. A failed start and a missing line both give false.
bool startNode(NodeProcess &node, const NodeHome &home)
{
    return node.start(home.arguments()) &&
           !node.waitForLine(line(QStringLiteral("servent .*"))).isEmpty();
}

// Starts the node in a mount namespace of its own where `folder` is a 4 MiB tmpfs with
// 2.5 MiB of it taken by a filler: a disk that fills up long before a 3 MB download ends.
bool startNodeOnSmallDisk(NodeProcess &node, const NodeHome &home, const QString &folder)
{
    // The word after the script becomes $0, so folder, program and home arrive as $1, $2 and $3,
    // and the quotes keep paths with spaces whole. The exec matters: the shell is replaced by the
    // node, so processId() is the node's own and /proc/<pid>/root leads into its mounts. Free
    // space is 4 - 2.5 = 1.5 MiB, half of the big file. The NodeProcess must have been built with
    // unshare as its program.
    return node.start({QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount -t tmpfs -o size=4m tmpfs \"$1\" && "
                                      "head -c 2621440 /dev/zero > \"$1/filler\" && "
                                      "exec \"$2\" --home \"$3\" --bind 127.0.0.1 --port 0"),
                       QStringLiteral("sh"), folder, QStringLiteral(CORVNODE_BIN),
                       home.home.path()}) &&
           !node.waitForLine(line(QStringLiteral("servent .*"))).isEmpty();
}

// unshare -rm gives a mount namespace without privileges where user namespaces are allowed.
bool canMountPrivately()
{
    // QProcess::execute returns a negative number when the program cannot be started, so a system
    // without unshare counts as not allowed too.
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-rm"), QStringLiteral("true")}) == 0;
}

// The index picks the nginx location: the request goes to /get/<index>/<name>. The arg() calls are
// chained, so a name holding a percent sign and a digit would be altered by the later ones.
QString downloadCommand(const QString &name, qint64 size, quint16 port, int index)
{
    return QStringLiteral("download %1 %2 127.0.0.1:%3 %4")
        .arg(name)
        .arg(size)
        .arg(port)
        .arg(index);
}

// The download's info log holds the line that says why its finished file was not moved.
bool saysWhyNotMoved(NodeProcess &node, const QString &key, const QString &reason)
{
    // The log is printed only on request, so the command comes before the wait. The reason is
    // escaped because it may hold parentheses and a path.
    node.sendLine(QStringLiteral("info ") + key);
    return !node.waitForLine(line(QStringLiteral("download %1 info <[^>]*>Unable to move file "
                                                 "moved from temp directory: %2")
                                      .arg(key, QRegularExpression::escape(reason))))
                .isEmpty();
}

// The only file in a folder, or empty.
QString onlyFile(const QString &folder)
{
    // Hidden files count as well, so a leftover under a dotted name is noticed. Two or more files
    // also give an empty string, which lets a caller poll: QFileInfo of an empty path has size 0
    // until exactly one file is there.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return files.size() == 1 ? folder + u'/' + files.first() : QString();
}

} // namespace

class TestNginx : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finishedFilesAndNames();
    void killedAndResumed_data();
    void killedAndResumed();
    void resumeAgainstNginx_data();
    void resumeAgainstNginx();
    void diskFull();
    void downloadsFolderFull();
    void unusableDownloadsFolder();

private:
    // Declared before m_nginx, so it is destroyed after it and the served folder outlasts the
    // server object.
    QTemporaryDir m_www;
    NginxServer m_nginx;
    // The content of big.bin, which the tests compare with and do not change after initTestCase.
    QByteArray m_big;
};

void TestNginx::initTestCase()
{
    // 3 * 1024 * 1024 is 3145728 bytes, so the download's key, name followed by size, is
    // big.bin3145728. If a check fails here, Qt Test runs none of the test functions.
    m_big = pattern(3 * 1024 * 1024);
    writeFile(m_www.filePath(QStringLiteral("big.bin")), m_big);
    QVERIFY2(m_nginx.start(m_www.path(), 1024 * 1024), qPrintable(m_nginx.errorString()));
}

void TestNginx::finishedFilesAndNames()
{
    // The same command, and so the same key, is sent three times below with this setting on, and
    // each time a new outcome is expected.
    NodeHome home(QStringLiteral("ClearCompletedDownloads=True\n"));
    QVERIFY(home.ok);
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    QVERIFY(startNode(node, home));
    const QString key = QStringLiteral("big.bin%1").arg(m_big.size());
    const QString command =
        downloadCommand(QStringLiteral("big.bin"), m_big.size(), m_nginx.port(), 1);

    node.sendLine(command);
    QString done =
        node.waitForLine(line(QStringLiteral("download %1 done .*").arg(key)), TransferMs);
    // The line reads "download <key> done <path>". Taking everything from the fourth word on keeps
    // a path with spaces whole, and an empty line from a timeout fails the comparison.
    QCOMPARE(done.section(QLatin1Char(' '), 3), home.done() + QStringLiteral("/big.bin"));
    QCOMPARE(sha256(fileBytes(home.done() + QStringLiteral("/big.bin"))), sha256(m_big));
    QVERIFY(QDir(home.temp()).isEmpty());

    // big.bin is taken now, so the number goes in before the extension. The pattern asks for
    // big[1].bin, which keeps the first transfer's done line from satisfying this wait.
    node.sendLine(command);
    QVERIFY(!node.waitForLine(line(QStringLiteral("download %1 done .*/big\\[1\\]\\.bin").arg(key)),
                              TransferMs)
                 .isEmpty());
    QCOMPARE(sha256(fileBytes(home.done() + QStringLiteral("/big[1].bin"))), sha256(m_big));

    // Every name taken: the file stays in the temporary folder, nothing is changed.
    for (int i = 2; i <= 20; ++i)
        writeFile(home.done() + QStringLiteral("/big[%1].bin").arg(i), "old");
    node.sendLine(command);
    QVERIFY(!node.waitForLine(line(QStringLiteral("download %1 status 6 Unable to move temp file: "
                                                  "Every name is taken")
                                       .arg(key)),
                              TransferMs)
                 .isEmpty());
    // The finished file is whole in the temporary folder, although it could not be moved.
    QCOMPARE(sha256(fileBytes(onlyFile(home.temp()))), sha256(m_big));
    // big.bin, big[1].bin and the 19 files numbered 2 to 20 make 21. One more would mean the node
    // had gone on to a further name.
    QCOMPARE(QDir(home.done()).entryList(QDir::Files).size(), 21);
    for (int i = 2; i <= 20; ++i)
        QCOMPARE(fileBytes(home.done() + QStringLiteral("/big[%1].bin").arg(i)), QByteArray("old"));
    node.sendLine(QStringLiteral("quit"));
    QVERIFY(node.waitForFinished());
}

void TestNginx::killedAndResumed_data()
{
    QTest::addColumn<bool>("relativeFolders");
    QTest::addColumn<bool>("killed"); // else stopped with quit
    QTest::newRow("killed") << false << true;
    QTest::newRow("relative data, temporary and download folders; quit") << true << false;
}

void TestNginx::killedAndResumed()
{
    QFETCH(bool, relativeFolders);
    QFETCH(bool, killed);
    NodeHome home(QString(), relativeFolders);
    QVERIFY(home.ok);
    const QString key = QStringLiteral("big.bin%1").arg(m_big.size());
    // Declared outside the block because the second node's request is checked against it. The
    // block ends the first node's object before another one starts on the same home.
    qint64 held = 0;
    {
        NodeProcess node(QStringLiteral(CORVNODE_BIN));
        QVERIFY(startNode(node, home));
        // The limited location: about a megabyte a second.
        node.sendLine(downloadCommand(QStringLiteral("big.bin"), m_big.size(), m_nginx.port(),
                                      NginxServer::LimitedIndex));
        // Waits until part of the file is on disk. At about a megabyte a second the remaining 2.8
        // MB leave nearly three seconds to stop the node in mid-transfer.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(onlyFile(home.temp())).size() > 300000, TransferMs);
        if (killed) {
            node.kill();
        } else {
            node.sendLine(QStringLiteral("quit"));
            QVERIFY(node.waitForFinished());
        }
        // Measured after the stop, since more bytes can arrive between the poll above and the end
        // of the process.
        held = QFileInfo(onlyFile(home.temp())).size();
        QVERIFY(held < m_big.size());
    }
    // The partial file has to be an exact beginning of the content, with no gap and no padding, or
    // its size would not tell where to go on.
    QCOMPARE(fileBytes(onlyFile(home.temp())), m_big.left(held));
    // No download command is sent to this node: it has to find the unfinished download in the home
    // folder by itself.
    NodeProcess again(QStringLiteral(CORVNODE_BIN));
    QVERIFY(startNode(again, home));
    QVERIFY(!again.waitForLine(line(QStringLiteral("download %1 done .*").arg(key)), TransferMs)
                 .isEmpty());
    QCOMPARE(sha256(fileBytes(home.done() + QStringLiteral("/big.bin"))), sha256(m_big));
    // The request starts ten bytes before the end of the held part, so that the overlap can be
    // compared with what is on disk. With 400000 bytes held it asks for bytes=399990-. The 206
    // shows that nginx sent a part and not the whole file.
    const QString resumed =
        QStringLiteral("GET /get/2/big.bin HTTP/1.0 \"bytes=%1-\" 206").arg(held - 10);
    QVERIFY2(m_nginx.accessLog().contains(resumed), qPrintable(m_nginx.accessLog()));
    again.sendLine(QStringLiteral("quit"));
    QVERIFY(again.waitForFinished());
}

void TestNginx::resumeAgainstNginx_data()
{
    // Each row gives the location asked, whether the held part is damaged, the answers in the
    // order the questions come, and the status the download must end in.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("status");

    // Here the held bytes are good but the location serves no ranges. The download gives up
    // without asking anything, hence the empty list of answers.
    QTest::newRow("no ranges") << NginxServer::NoRangesIndex << false << QList<int>()
                               << int(cDownload::StatusNoResume);
    QTest::newRow("abort") << 1 << true << QList<int>{int(Prompt::Answer::Abort)}
                           << int(cDownload::StatusNoResume);
    // Retry sends the same request again and meets the same mismatch, so a second question follows
    // and two requests are logged.
    QTest::newRow("retry, then abort")
        << 1 << true << QList<int>{int(Prompt::Answer::Retry), int(Prompt::Answer::Abort)}
        << int(cDownload::StatusNoResume);
    // Completion is checked against the undamaged content, so going on must also replace the
    // damaged byte with the one nginx sends.
    QTest::newRow("ignore") << 1 << true << QList<int>{int(Prompt::Answer::Ignore)}
                            << int(cDownload::StatusCompleted);
}

void TestNginx::resumeAgainstNginx()
{
    QFETCH(int, index);
    QFETCH(bool, damaged);
    QFETCH(QList<int>, answers);
    QFETCH(int, status);
    DownloadFixture f;
    // The question is stored first, so the nth question takes the nth answer at size - 1. A
    // question beyond the list is answered with Abort, which ends the download instead of looping,
    // and the count check below then fails.
    Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply reply) {
        f.questions.append(question);
        reply(Prompt::Answer(answers.value(f.questions.size() - 1, int(Prompt::Answer::Abort))));
    });
    // With 100000 bytes held the overlap is bytes 99990 to 99999. Byte 99995 lies inside it, and
    // XOR with a nonzero value is sure to change it. Damage before 99990 would not be in the range
    // that is fetched again.
    QByteArray held = m_big.left(100000);
    if (damaged)
        held[99995] = char(held[99995] ^ 0x55);
    const QString temp = f.tempFile(held, QStringLiteral("77big.bin"));
    const QString before = m_nginx.accessLog();
    // Enters the download as one left over from an earlier session, with its partial file already
    // in place, so the first request is a resume.
    f.manager->AddDownloadFromLastSession("big.bin", temp, m_big.size(),
                                          {f.source(index, m_nginx.port())});
    f.manager->FloodDownloads();
    cDownload *d = f.manager->download(HitKey("big.bin", m_big.size()));
    QTRY_COMPARE_WITH_TIMEOUT(d->downStatus(), status, TransferMs);
    QCOMPARE(f.questions.size(), answers.size());
    // The log only grows, so cutting off its earlier length leaves the requests of this row.
    const QString requests = m_nginx.accessLog().mid(before.size());
    const QString asked = QStringLiteral("\"bytes=99990-\"");
    // One request for each question, but at least one: the row without ranges has no question and
    // still one request, while retry then abort has two. The explicit type is needed because an
    // int and a qsizetype are compared.
    QCOMPARE(requests.count(asked), qMax<qsizetype>(1, answers.size()));
    // A download that did not complete must leave the partial file as it was, damaged byte
    // included.
    if (status == cDownload::StatusCompleted)
        QCOMPARE(sha256(fileBytes(globals().DownloadsDirectory + QStringLiteral("/big.bin"))),
                 sha256(m_big));
    else
        QCOMPARE(fileBytes(temp), held);
}

void TestNginx::diskFull()
{
    if (!canMountPrivately())
        QSKIP("unshare -rm is not allowed here (no user namespaces): the full disk cannot be "
              "made without privileges");
    NodeHome home;
    QVERIFY(home.ok);
    const QString key = QStringLiteral("big.bin%1").arg(m_big.size());
    NodeProcess node(QStringLiteral("unshare"));
    // The temporary folder is the small disk.
    QVERIFY(startNodeOnSmallDisk(node, home, home.temp()));
    node.sendLine(downloadCommand(QStringLiteral("big.bin"), m_big.size(), m_nginx.port(), 1));
    QVERIFY(!node.waitForLine(line(QStringLiteral("download %1 status 10 Incomplete").arg(key)),
                              TransferMs)
                 .isEmpty());
    // The limit is expected to read 0 once the disk is full. That is why "limit 4" is sent before
    // the requeue further down.
    node.sendLine(QStringLiteral("limit"));
    QVERIFY(!node.waitForLine(line(QStringLiteral("download limit 0"))).isEmpty());
    // The tmpfs is seen through the node's own root.
    const QString inside = QStringLiteral("/proc/%1/root%2").arg(node.processId()).arg(home.temp());
    // The filler shares this folder, so onlyFile would find two files and return nothing. The
    // wildcard allows for whatever stands before the name in the temporary file's name.
    const QStringList files = QDir(inside).entryList({QStringLiteral("*big.bin")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QByteArray partial = fileBytes(inside + u'/' + files.first());
    QVERIFY(partial.size() > 0 && partial.size() < m_big.size());
    QCOMPARE(partial, m_big.left(partial.size()));
    // downloads.txt lies in the home folder itself, outside the small disk, so it can be read by
    // its ordinary path.
    const QList<DownloadsFile::Entry> saved =
        DownloadsFile::read(fileBytes(home.home.filePath(QStringLiteral("downloads.txt"))));
    QCOMPARE(saved.size(), 1);
    // The saved path is the one the node uses inside its namespace, so it is compared with
    // home.temp() and not with the /proc path.
    QCOMPARE(saved[0].tempFileName, home.temp() + u'/' + files.first());
    QVERIFY(!QFileInfo::exists(home.done() + QStringLiteral("/big.bin")));

    // Without the 2.5 MiB filler the 4 MiB disk has room for the whole 3 MiB file. The deletion
    // goes through the node's root, so the node must still be running.
    QVERIFY(QFile::remove(inside + QStringLiteral("/filler")));
    node.sendLine(QStringLiteral("limit 4"));
    node.sendLine(QStringLiteral("requeue ") + key);
    QVERIFY(!node.waitForLine(line(QStringLiteral("download %1 done .*").arg(key)), TransferMs)
                 .isEmpty());
    QCOMPARE(sha256(fileBytes(home.done() + QStringLiteral("/big.bin"))), sha256(m_big));
    node.sendLine(QStringLiteral("quit"));
    QVERIFY(node.waitForFinished());
}

void TestNginx::downloadsFolderFull()
{
    if (!canMountPrivately())
        QSKIP("unshare -rm is not allowed here (no user namespaces, or a chroot): no small "
              "filesystem can be mounted for the download folder; shortWrites in tst_names "
              "covers the full disk's reason");
    NodeHome home;
    QVERIFY(home.ok);
    // The mount needs an existing folder, and NodeHome makes only the temporary one.
    QVERIFY(QDir().mkpath(home.done()));
    const QString key = QStringLiteral("big.bin%1").arg(m_big.size());
    NodeProcess node(QStringLiteral("unshare"));
    // The download folder is the small disk; the temporary folder stays on another
    // filesystem, so the finished file is copied.
    QVERIFY(startNodeOnSmallDisk(node, home, home.done()));
    node.sendLine(downloadCommand(QStringLiteral("big.bin"), m_big.size(), m_nginx.port(), 1));
    // The row and the log say why, in the system's words.
    QVERIFY(!node.waitForLine(line(QStringLiteral("download %1 status 6 Unable to move temp file: "
                                                  "No space left on device")
                                       .arg(key)),
                              TransferMs)
                 .isEmpty());
    QVERIFY(saysWhyNotMoved(node, key, QStringLiteral("No space left on device")));
    // Nothing of the file in the folder, under its name, a numbered one or a temporary one.
    const QString inside = QStringLiteral("/proc/%1/root%2").arg(node.processId()).arg(home.done());
    // home.done() as seen from this process is the folder beneath the mount, so the listing has to
    // go through the node's root. Hidden files are listed to catch a partial copy under a dotted
    // name.
    QCOMPARE(QDir(inside).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    QCOMPARE(sha256(fileBytes(onlyFile(home.temp()))), sha256(m_big));

    // Resume Selected moves the finished file once there is room, without fetching it again.
    QVERIFY(QFile::remove(inside + QStringLiteral("/filler")));
    // The whole log is kept and compared again after the move: if it is unchanged, nginx got no
    // new request.
    const QString fetched = m_nginx.accessLog();
    node.sendLine(QStringLiteral("resume ") + key);
    const QString done =
        node.waitForLine(line(QStringLiteral("download %1 done .*").arg(key)), TransferMs);
    QCOMPARE(done.section(QLatin1Char(' '), 3), home.done() + QStringLiteral("/big.bin"));
    QCOMPARE(QDir(inside).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    // Read before quit, because the tmpfs and the /proc entry go away with the node.
    QCOMPARE(sha256(fileBytes(inside + QStringLiteral("/big.bin"))), sha256(m_big));
    QVERIFY(QDir(home.temp()).isEmpty());
    QCOMPARE(m_nginx.accessLog(), fetched);
    node.sendLine(QStringLiteral("quit"));
    QVERIFY(node.waitForFinished());
}

// Root writes into a read-only folder, so the download folder's path is made unusable: a
// file stands where the folder belongs.
void TestNginx::unusableDownloadsFolder()
{
    NodeHome home;
    QVERIFY(home.ok);
    // A second, much smaller download, so that one can be moved by hand later while the other
    // waits for the next start.
    const QByteArray small = pattern(100000);
    writeFile(m_www.filePath(QStringLiteral("small.bin")), small);
    // With a plain file at this path the node cannot make the folder, and the system's reason is
    // "Not a directory".
    writeFile(home.done(), "not a folder");
    const QString bigKey = QStringLiteral("big.bin%1").arg(m_big.size());
    const QString smallKey = QStringLiteral("small.bin%1").arg(small.size());
    const QString downloadsFile = home.home.filePath(QStringLiteral("downloads.txt"));
    // Reads downloads.txt anew on each call, so every check sees what the node has saved by then.
    const auto savedNames = [&] {
        QStringList names;
        for (const DownloadsFile::Entry &entry : DownloadsFile::read(fileBytes(downloadsFile)))
            names.append(QString::fromUtf8(entry.name));
        return names;
    };
    {
        NodeProcess node(QStringLiteral(CORVNODE_BIN));
        QVERIFY(startNode(node, home));
        node.sendLine(downloadCommand(QStringLiteral("big.bin"), m_big.size(), m_nginx.port(), 1));
        node.sendLine(
            downloadCommand(QStringLiteral("small.bin"), small.size(), m_nginx.port(), 1));
        // Status 6 is also what a moved download shows, as "6 Completed" below, so only the text
        // tells the two apart. The reason is escaped for its parentheses and the dots in the path.
        const QString unmoved =
            QStringLiteral("6 Unable to move temp file: ") +
            QRegularExpression::escape(
                QStringLiteral("Cannot make the folder %1 (Not a directory)").arg(home.done()));
        for (const QString &key : {bigKey, smallKey})
            QVERIFY(
                !node.waitForLine(line(QStringLiteral("download %1 status %2").arg(key, unmoved)),
                                  TransferMs)
                     .isEmpty());
        QVERIFY(saysWhyNotMoved(
            node, bigKey,
            QStringLiteral("Cannot make the folder %1 (Not a directory)").arg(home.done())));

        // Clear Completed leaves both: their files are still in the temporary folder.
        node.sendLine(QStringLiteral("clearcompleted"));
        // Commands are read in order, so the answer to this one comes after clearcompleted has
        // been handled, and the folder and downloads.txt can be checked then.
        node.sendLine(QStringLiteral("list"));
        for (const QString &key : {bigKey, smallKey})
            QVERIFY(
                !node.waitForLine(line(QStringLiteral("download %1 listed %2").arg(key, unmoved)))
                     .isEmpty());
        QCOMPARE(QDir(home.temp()).entryList(QDir::Files).size(), 2);
        QCOMPARE(savedNames(), QStringList({"big.bin", "small.bin"}));

        // Moved by hand once the folder can be made: downloads.txt no longer lists it.
        QVERIFY(QFile::remove(home.done()));
        // The list that follows serves as the signal that the move is over: big.bin must now be
        // listed as plain Completed.
        node.sendLine(QStringLiteral("movetemp ") + bigKey);
        node.sendLine(QStringLiteral("list"));
        QVERIFY(
            !node.waitForLine(line(QStringLiteral("download %1 listed 6 Completed").arg(bigKey)))
                 .isEmpty());
        QCOMPARE(sha256(fileBytes(home.done() + QStringLiteral("/big.bin"))), sha256(m_big));
        QCOMPARE(savedNames(), QStringList{"small.bin"});
        // Killed and not told to quit, so the next start depends on what was already saved when
        // the file was moved, not on anything written at exit.
        node.kill();
    }

    // The next start fetches only what was not moved: the rest of small.bin, not big.bin.
    const qsizetype logged = m_nginx.accessLog().size();
    // The blocking file is gone, so this node can finish small.bin without any command being sent.
    NodeProcess again(QStringLiteral(CORVNODE_BIN));
    QVERIFY(startNode(again, home));
    QVERIFY(
        !again.waitForLine(line(QStringLiteral("download %1 done .*").arg(smallKey)), TransferMs)
             .isEmpty());
    again.sendLine(QStringLiteral("list"));
    QVERIFY(
        !again.waitForLine(line(QStringLiteral("download %1 listed .*").arg(smallKey))).isEmpty());
    // Looks through the lines printed since this start. The wait for the list comes first, so that
    // its answer is among them.
    QVERIFY(again.lines().filter(bigKey).isEmpty());
    const QString requests = m_nginx.accessLog().mid(logged);
    QVERIFY2(!requests.contains(QLatin1String("big.bin")), qPrintable(requests));
    // entryList sorts by name unless told otherwise, so the order of the two names is fixed.
    QCOMPARE(QDir(home.done()).entryList(QDir::Files), QStringList({"big.bin", "small.bin"}));
    QCOMPARE(sha256(fileBytes(home.done() + QStringLiteral("/small.bin"))), sha256(small));
    again.sendLine(QStringLiteral("quit"));
    QVERIFY(again.waitForFinished());
}

// Runs the tests under a QCoreApplication, with an event loop but no display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestNginx)
#include "tst_nginx.moc"
