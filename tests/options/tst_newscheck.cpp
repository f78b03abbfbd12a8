// The news and version check against real servers on 127.0.0.1: nginx serving update.txt,
// and a small python server that records the request and can send its reply in two pieces.
#include "globals.h"
#include "newscheck.h"
#include "nginxserver.h"
#include "prompt.h"
#include "reservedport.h"
#include "timescale.h"
#include "urlopener.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The upper bound of the tests' own waits. It has to stay well above the time-out of the check
// under test, or the wait would give up first.
constexpr int FetchTimeoutMs = 30000;
// Appears in the expected news and as the base of the download address. Nothing connects to it,
// since the URL handler only records what is opened.
const QString Site = QStringLiteral("http://site.example");

// Answers one request with the reply file, in two pieces 300 ms apart from the split offset
// on, and writes the request it read to the record file.
const char *const ReplyServer = R"(
import socket, sys, time
reply = open(sys.argv[1], 'rb').read()
split = int(sys.argv[3])
server = socket.socket()
server.bind(('127.0.0.1', 0))
server.listen(1)
print('listening', server.getsockname()[1], flush=True)
client, _ = server.accept()
client.settimeout(30)
request = b''
while b'\r\n\r\n' not in request:
    chunk = client.recv(4096)
    if not chunk:
        break
    request += chunk
open(sys.argv[2], 'wb').write(request)
if split >= 0:
    client.sendall(reply[:split])
    time.sleep(0.3)
    reply = reply[split:]
client.sendall(reply)
client.shutdown(socket.SHUT_WR)
client.close()
)";

// Runs the script above for one request. start() must have returned true before port() is used,
// and the folder passed to it must outlive the process, since the script and both data files lie
// there.
class ReplyServerProcess
{
public:
    // Returns once the script has printed its port. By then it is already listening, so a client
    // can connect straight away.
    bool start(const QTemporaryDir &dir, const QByteArray &reply, int split)
    {
        QFile script(dir.filePath(QStringLiteral("server.py")));
        QFile replyFile(dir.filePath(QStringLiteral("reply.bin")));
        if (!script.open(QIODevice::WriteOnly) || !script.write(ReplyServer) ||
            !replyFile.open(QIODevice::WriteOnly) || replyFile.write(reply) != reply.size())
            return false;
        // Closing flushes the buffered bytes; python could otherwise read a cut script or reply.
        script.close();
        replyFile.close();
        m_record = dir.filePath(QStringLiteral("request.bin"));
        // The order is that of sys.argv in the script: reply file, record file, split offset.
        m_process.start(QStringLiteral("python3"), {script.fileName(), replyFile.fileName(),
                                                    m_record, QString::number(split)});
        QByteArray line;
        // The line may arrive in pieces, so output is gathered up to the line end. The loop also
        // stops when the process ends or stays silent for the whole time-out.
        while (!line.contains('\n') && m_process.waitForReadyRead(FetchTimeoutMs))
            line += m_process.readAllStandardOutput();
        // "listening 40123" gives 40123. With no second word, value(1) is empty and converts to 0,
        // which start() returns as failure.
        m_port = line.trimmed().split(' ').value(1).toUShort();
        return m_port != 0;
    }
    quint16 port() const { return m_port; }
    // The script writes the record before it sends its reply, so a client that has its answer can
    // count on the request being there.
    QByteArray request() const
    {
        QFile file(m_record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    ~ReplyServerProcess()
    {
        // After a failed test the script may still be waiting in accept(). It is ended and waited
        // for, so that QProcess isn't destroyed with a running child.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_record;
    quint16 m_port = 0;
};

QByteArray httpReply(const QByteArray &body)
{
    // There is no Content-Length, so the body ends where the server closes the connection. The
    // header takes 17 + 26 + 2 = 45 bytes, which the split offsets of the rows count from.
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// A listener on 127.0.0.1 whose accept queue one connection fills: a connection tried after
// that one hangs, as with a server that cannot be reached.
class FullListener
{
public:
    // Binds to port 0, so that the system picks a free one, and reads it back with getsockname().
    // On failure the descriptor is left to the destructor.
    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Passed in as the size of the buffer; getsockname() writes the real length back into it.
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_filler.connectToHost(QHostAddress::LocalHost, m_port);
        // The kernel completes this connection without an accept() call, so it succeeds and then
        // sits in the queue, which leaves no room for the next.
        return m_filler.waitForConnected(FetchTimeoutMs);
    }
    quint16 port() const { return m_port; }
    ~FullListener()
    {
        m_filler.abort();
        // Still -1 when socket() failed, and then there is nothing to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QTcpSocket m_filler;
};

} // namespace

// Each test points globals().UpdateHost at a server of its own, runs a NewsCheck against it and
// looks at the news text, the questions asked and the addresses opened.
class tst_NewsCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void versionsFromNginx_data();
    void versionsFromNginx();
    void closedPortCannotConnect();
    void noUpdateHost();
    void secondClickStartsOver();
    void hungServerTimesOut_data();
    void hungServerTimesOut();

private:
    // Fetches once; the prompts asked on the way are recorded.
    bool fetch(NewsCheck &check);

    // Whole questions are kept because the title is checked as well as the text.
    QList<Prompt::Question> m_questions;
    QList<QUrl> m_opened;
};

void tst_NewsCheck::init()
{
    // Also drops the UpdateHost of the test before, which noUpdateHost() relies on.
    resetGlobals();
    // The user's own version, which the announced ones are compared with. It is set after the
    // reset, which would otherwise undo it.
    globals().Version = QStringLiteral("1.0.5");
    m_questions.clear();
    m_opened.clear();
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_questions << question;
        // Yes to the new-version question leads on to the download page, which the handler below
        // records instead of opening it.
        reply(Prompt::Answer::Yes);
    });
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void tst_NewsCheck::cleanup()
{
    Prompt::setAsker({});
    UrlOpener::setHandler({});
}

bool tst_NewsCheck::fetch(NewsCheck &check)
{
    check.setWebSite([] { return Site; });
    // The spy is in place before the click, because the check may finish inside it.
    QSignalSpy finished(&check, &NewsCheck::finished);
    check.cmdNews_Click();
    // If the signal already came during the click, waiting for another would run into the
    // time-out, so the count is looked at first.
    return finished.count() == 1 || finished.wait(FetchTimeoutMs);
}

void tst_NewsCheck::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    // -1 sends the reply in one piece; otherwise it is the byte offset, header included, where the
    // second piece begins.
    QTest::addColumn<int>("split");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("offered"); // the new-version question came

    const QString upgrade = QStringLiteral("PLEASE UPGRADE at ") + Site + QStringLiteral("\n\n");
    // The CRLF line ends of the reply are shown as LF.
    QTest::newRow("same version: the news without the first line")
        << httpReply("CorvalenVersion=1.0.5\r\nline one\r\nline two\r\n") << -1
        << "line one\nline two\n"
        << false;
    QTest::newRow("LF lines are lines too")
        << httpReply("CorvalenVersion=1.0.5\nline one\nline two") << -1 << "line one\nline two"
        << false;
    // The first number decides, 0 against 1, although 99 is more than 5 further on.
    QTest::newRow("older version: news only")
        << httpReply("CorvalenVersion=0.9.99\r\nnews\r\n") << -1 << "news\n"
        << false;
    // The third parts are 10 and 5. Compared as text, "10" would sort before "5" and the news
    // would count as older.
    QTest::newRow("newer by number, not by text")
        << httpReply("CorvalenVersion=1.0.10\r\nnews\r\n") << -1
        << "NEW VERSION AVAILABLE: 1.0.10\n" + upgrade + "news\n"
        << true;
    // The announced version has a single part, and 2 against 1 already decides.
    QTest::newRow("newer major alone") << httpReply("CorvalenVersion=2\r\nnews\r\n") << -1
                                       << "NEW VERSION AVAILABLE: 2\n" + upgrade + "news\n"
                                       << true;
    // Byte 20 lies three characters into the Content-Type line, so the first piece carries neither
    // a whole header nor any of the body.
    QTest::newRow("version line in the second piece is read")
        << httpReply("CorvalenVersion=1.0.5\r\nnews\r\n") << 20 << "news\n"
        << false;
    // 45 header bytes and the 16 of "CorvalenVersion=" make 61, so the first piece ends after the
    // "1" of 1.0.6. Judged at that point, the version would be 1 and no upgrade offered.
    QTest::newRow("split inside the version")
        << httpReply("CorvalenVersion=1.0.6\r\nnews\r\n") << 62
        << "NEW VERSION AVAILABLE: 1.0.6\n" + upgrade + "news\n"
        << true;
    // Without a version line, what came is shown to the user behind an explanation.
    QTest::newRow("no version line")
        << httpReply("Not Found\r\n") << -1
        << "There was a problem getting the update news, the following was received:\n"
           "Not Found\n"
        << false;
    // The version mark is there, but no line end closes it, so the number may be cut off. That is
    // a failed fetch and not the case of the row before.
    QTest::newRow("version without a line end") << httpReply("news\r\nCorvalenVersion=1.0.5") << -1
                                                << "Unable to retrieve update data." << false;
    QTest::newRow("version that is no number") << httpReply("CorvalenVersion=1.0.x\r\nnews\r\n")
                                               << -1 << "Unable to retrieve update data." << false;
    // The reply is 45 + 23 + 70000 = 70068 bytes, over the 65536 of 64 KiB. The first 30000 are
    // within the limit, and the second piece passes it.
    QTest::newRow("more than 64 KiB")
        << httpReply("CorvalenVersion=1.0.5\r\n" + QByteArray(70000, 'x')) << 30000
        << "Unable to retrieve update data." << false;
}

void tst_NewsCheck::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, split);
    QFETCH(QString, shown);
    QFETCH(bool, offered);
    QTemporaryDir dir;
    ReplyServerProcess server;
    // Started before the host is set, because the port is known only afterwards.
    QVERIFY(server.start(dir, reply, split));
    globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(server.port());

    NewsCheck check;
    QVERIFY(fetch(check));
    QCOMPARE(check.txtNews(), shown);
    // The request is compared byte for byte: HTTP/1.0, a single header line and the blank line
    // that the script waits for.
    QCOMPARE(server.request(),
             QByteArray("GET /update.txt HTTP/1.0\r\nUser-Agent: corvalen\r\n\r\n"));
    QCOMPARE(m_questions.size(), offered ? 1 : 0);
    if (offered) {
        QCOMPARE(m_questions.first().title, QStringLiteral("New Version Available"));
        // Only the start and the end of the text are compared, since the version between them
        // changes from row to row.
        QVERIFY(m_questions.first().text.startsWith(
            "A newer version of Corvalen is available!  Click Yes to get the latest version."
            "\r\n\r\nLatest Version:"));
        QVERIFY(m_questions.first().text.endsWith("\r\nYour Version:1.0.5"));
        // The asker answered Yes, which opened the download page of the web site given in fetch(),
        // once.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(Site + "/download.phtml")});
    }
}

void tst_NewsCheck::versionsFromNginx_data()
{
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("offered");
    QTest::newRow("same") << "1.0.5" << false;
    QTest::newRow("newer") << "1.0.6" << true;
    QTest::newRow("older") << "1.0.4" << false;
}

void tst_NewsCheck::versionsFromNginx()
{
    QFETCH(QString, announced);
    QFETCH(bool, offered);
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("update.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("CorvalenVersion=" + announced.toLatin1() + "\nThe news of the day.\n");
    // Written out before nginx starts, so that it can't serve an empty or cut file.
    file.close();
    NginxServer nginx;
    QVERIFY2(nginx.start(root.path()), qPrintable(nginx.errorString()));
    globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(nginx.port());

    NewsCheck check;
    QVERIFY(fetch(check));
    // An upgrade notice may stand before the news, so only the end is the same in all rows.
    QVERIFY(check.txtNews().endsWith(QStringLiteral("The news of the day.\n")));
    // Only the row announcing 1.0.6 is newer than 1.0.5, so this heading must be there exactly
    // when an upgrade is offered.
    QCOMPARE(check.txtNews().startsWith(QStringLiteral("NEW VERSION AVAILABLE: 1.0.6\n")), offered);
    QCOMPARE(m_questions.size(), offered ? 1 : 0);
    // Shows that the text came from this server, through the same path and protocol version as in
    // replies().
    QVERIFY(nginx.accessLog().contains(QStringLiteral("GET /update.txt HTTP/1.0")));
}

void tst_NewsCheck::closedPortCannotConnect()
{
    const quint16 port = reserveLoopbackPort();
    // 0 means that no port could be reserved, and the rest of the test would then say nothing.
    QVERIFY(port != 0);
    globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(port);
    NewsCheck check;
    QVERIFY(fetch(check));
    QCOMPARE(check.txtNews(),
             QStringLiteral("Unable to connect to the server, please try again later."));
    QVERIFY(m_questions.isEmpty());
}

void tst_NewsCheck::noUpdateHost()
{
    QVERIFY(!NewsCheck::hostSet());
    NewsCheck check;
    // The check finishes without any connection, yet still emits finished, on which fetch()
    // depends.
    QVERIFY(fetch(check));
    QCOMPARE(check.txtNews(), QStringLiteral("No update host is set."));
    QVERIFY(!check.isFetching());
}

void tst_NewsCheck::secondClickStartsOver()
{
    // A server that accepts and never answers keeps the first fetch open.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    NewsCheck check;
    // Clicked directly and not through fetch(), which would wait for an end that a silent server
    // doesn't bring.
    check.cmdNews_Click();
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), FetchTimeoutMs);
    // Taken out of the queue, so that a connection pending later on can only be the second one.
    QTcpSocket *first = silent.nextPendingConnection();
    QCOMPARE(check.txtNews(), QStringLiteral("Fetching News"));
    // Watches the server's end of the first connection from before the second click, so that its
    // closing can't be missed.
    QSignalSpy firstClosed(first, &QTcpSocket::disconnected);
    check.cmdNews_Click();
    QCOMPARE(check.txtNews(), QStringLiteral("Fetching News"));
    // The second click drops the old connection instead of leaving two fetches open.
    QVERIFY(firstClosed.wait(FetchTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), FetchTimeoutMs);
    QVERIFY(check.isFetching());
}

void tst_NewsCheck::hungServerTimesOut_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("shown");
    const QString cannotConnect =
        QStringLiteral("Unable to connect to the server, please try again later.");
    const QString cannotRetrieve = QStringLiteral("Unable to retrieve update data.");
    // The expected words depend on how far the fetch came: no connection gives the first message,
    // a connection without a complete reply the second.
    QTest::newRow("never accepts") << "full" << cannotConnect;
    QTest::newRow("accepts, never answers") << "silent" << cannotRetrieve;
    QTest::newRow("answers part, never closes") << "part" << cannotRetrieve;
}

void tst_NewsCheck::hungServerTimesOut()
{
    QFETCH(QString, server);
    QFETCH(QString, shown);
    // The time-out shortened to a tenth: 1.5 s without progress.
    const double factor = TimeScale::factor();
    TimeScale::setFactor(0.1);
    const auto restore = qScopeGuard([factor] { TimeScale::setFactor(factor); });

    // Both servers are declared before the check and so outlive it on every way out.
    FullListener full;
    QTcpServer listener;
    if (server == "full") {
        QVERIFY(full.open());
        globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(full.port());
    } else {
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        globals().UpdateHost = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
    }
    NewsCheck check;
    QSignalSpy finished(&check, &NewsCheck::finished);
    check.cmdNews_Click();
    // Stays null in the "full" row, where no connection reaches the test.
    QTcpSocket *peer = nullptr;
    if (server != "full") {
        QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingConnections(), FetchTimeoutMs);
        peer = listener.nextPendingConnection();
        if (server == "part") {
            // The request is awaited first, so the partial answer really comes as an answer.
            QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() > 0, FetchTimeoutMs);
            // Header and version line are complete, but with no Content-Length only the close
            // would mark the end. It never comes, so even this much isn't shown as news.
            peer->write(httpReply("CorvalenVersion=1.0.5\r\n"));
        }
    }
    // The fetch must still be under way here; a check that failed at once would otherwise pass for
    // one that timed out.
    QCOMPARE(check.txtNews(), QStringLiteral("Fetching News"));
    QVERIFY(finished.wait(FetchTimeoutMs));
    QCOMPARE(check.txtNews(), shown);
    QVERIFY(!check.isFetching());
    if (peer) {
        // The connection is given up, not left open.
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, FetchTimeoutMs);
    }
    QVERIFY(m_questions.isEmpty());
}

QTEST_GUILESS_MAIN(tst_NewsCheck)
#include "tst_newscheck.moc"
