// The socket statistics window: one connection's message breakdown, the client's, the title
// of a slot that serves no connection, and a transfer's log over the statistics.

#include "frmstatus.h"
#include "routerfixture.h"
#include "socketstatistics.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

class tst_SocketWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fivePingsIn();
    void notConnected();
    void pongWithoutRoute();
    void titles();
    void allSockets();
    void transferLog();

private:
    cSocket &newSocket();

    std::unique_ptr<RouterFixture> m_fixture;
};

void tst_SocketWindow::init()
{
    // A new pool and manager for each test, so that no slot or connection record is carried over.
    m_fixture = std::make_unique<RouterFixture>();
}

void tst_SocketWindow::cleanup()
{
    m_fixture.reset();
}

cSocket &tst_SocketWindow::newSocket()
{
    // A fresh pool must have a free slot here, since a negative index means there is none. The
    // reference is good only while the fixture lives.
    return *m_fixture->pool->Sockets(m_fixture->pool->GetNewSocket());
}

void tst_SocketWindow::fivePingsIn()
{
    cSocket &socket = newSocket();
    socket.mvarPingIn = 5;
    const SocketStatistics shown = SocketStatistics::ofSocket(socket, m_fixture->manager, 0);
    QCOMPARE(shown.values[0], "5");
    // Row 1 holds the repeats in ofAll(), but has no figure for a single connection. That is
    // "n/a", unlike a count of zero, which is shown as a dash.
    QCOMPARE(shown.values[1], "n/a");
    QCOMPARE(shown.values[7], "n/a");
    for (const int row : {2, 3, 4, 5})
        QCOMPARE(shown.values[size_t(row)], "-");
}

void tst_SocketWindow::notConnected()
{
    cSocket &socket = newSocket();
    // A start time of 0 marks a socket that is not connected, whatever the current time; 5000 must
    // not turn into 5 s.
    socket.mvarStartTime = 0;
    QCOMPARE(SocketStatistics::ofSocket(socket, m_fixture->manager, 5000).values[36],
             "Not Connected");
    socket.mvarStartTime = 1000;
    // 62000 - 1000 = 61000 ms, which is 1 minute and 1 second, with the seconds padded to two
    // digits.
    QCOMPARE(SocketStatistics::ofSocket(socket, m_fixture->manager, 62000).values[36], "1 m 01 s");
}

void tst_SocketWindow::pongWithoutRoute()
{
    cSocket &socket = newSocket();
    socket.mvarPongInHomeless = 1;
    socket.mvarPongInMine = 2;
    socket.mvarPongOutMine = 3;
    socket.mvarPongOutOthers = 4;
    socket.mvarBytesIn = 12345;
    const SocketStatistics shown = SocketStatistics::ofSocket(socket, m_fixture->manager, 0);
    QCOMPARE(shown.values[12], "3");
    QCOMPARE(shown.values[13], "2");
    // Pongs counted as homeless appear in row 16, which the window captions "No Route".
    QCOMPARE(shown.values[16], "1");
    // The sum of the two outgoing counts, 3 + 4, which rows 18 and 19 show apart.
    QCOMPARE(shown.values[17], "7");
    QCOMPARE(shown.values[18], "3");
    QCOMPARE(shown.values[19], "4");
    QCOMPARE(shown.values[39], "12,345");
}

void tst_SocketWindow::titles()
{
    cSocket &socket = newSocket();
    const QString key = QStringLiteral("127.0.5.1:6346");
    socket.mvarListKey = key;
    // The record is stored under the key the socket holds. Further down only the socket's key
    // changes while the record stays, so the title must follow the socket.
    QVERIFY(m_fixture->manager.AddIncomingConnection(key, socket.mvarSockIndex,
                                                     cConnection::TypeIncoming));
    QCOMPARE(SocketStatistics::ofSocket(socket, m_fixture->manager, 0).title,
             "Statistics for 127.0.5.1:6346");
    // A slot taken over by an upload names no connection.
    socket.mvarListKey = QStringLiteral("upload");
    QCOMPARE(SocketStatistics::ofSocket(socket, m_fixture->manager, 0).title, "Socket Statistics");
}

void tst_SocketWindow::allSockets()
{
    // The totals are one object for the whole process, so the counters are set outright rather
    // than counted up.
    cStat &stat = cStat::instance();
    stat.PingIn = 3;
    stat.PingRepeat = 2;
    stat.MessagesIn = 7;
    stat.BytesReceived = 1500;
    const SocketStatistics shown = SocketStatistics::ofAll(stat, 1000, 3661000 + 1000);
    QCOMPARE(shown.title, "Corvalen Message Statistics");
    QCOMPARE(shown.values[0], "3");
    QCOMPARE(shown.values[1], "2");
    // The running time is 3661000 ms, or 1 h 1 min 1 s; from an hour upwards the seconds are
    // dropped.
    QCOMPARE(shown.values[36], "1 h 01 m");
    QCOMPARE(shown.values[37], "7");
    QCOMPARE(shown.values[39], "1,500");
}

void tst_SocketWindow::transferLog()
{
    frmStatus window;
    QCOMPARE(window.size(), QSize(573, 339));
    QCOMPARE(window.windowTitle(), "Socket Statistics");
    QCOMPARE(window.caption(16).text(), "No Route");
    window.show();
    // A child widget is visible only when its window is, so the window must be up before the log
    // is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ShowTransferHistory("Connecting\nRequest sent");
    QVERIFY(window.transferHistory().isVisible());
    QCOMPARE(window.windowTitle(), "Socket Statistics");

    cSocket &socket = newSocket();
    socket.mvarPingIn = 5;
    // Not 0, which would read as "Not Connected"; 30001 - 1 gives exactly 30 s.
    socket.mvarStartTime = 1;
    window.showStatistics(SocketStatistics::ofSocket(socket, m_fixture->manager, 30001));
    QVERIFY(!window.transferHistory().isVisible());
    QCOMPARE(window.value(0).text(), "5");
    QCOMPARE(window.value(36).text(), "30 s");
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    // Creates the folder itself, parents included, because saving an image does not create it.
    folder.mkpath(QStringLiteral("."));
    QVERIFY(window.grab().save(folder.filePath(QStringLiteral("socket-statistics.png"))));
}

QTEST_MAIN(tst_SocketWindow)
#include "tst_socketwindow.moc"
