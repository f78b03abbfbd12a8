// Client X runs here (engine, statistics tick, host window) on 127.0.0.x; node B shares a folder
// through its own library server, node C offers files through its stand-in. Both connect to X
// alone and trade answered queries, repeats and pushes through it. X's totals must match what
// B and C counted, on the statistics screen, in the socket statistics window, in the status
// line and in the hosts list; then the list's commands and the closing mode run on the links.

#include "cgrapher.h"
#include "cinifile.h"
#include "cnetworkengine.h"
#include "csocket.h"
#include "frmstatus.h"
#include "globals.h"
#include "graphframe.h"
#include "inifile.h"
#include "listmodel.h"
#include "listrows.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "nodenetwork.h"
#include "screenshotpath.h"
#include "statsframe.h"
#include "timescale.h"
#include "trayicon.h"
#include "traystate.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each node has a loopback address of its own, so that rowOf() and the block list can tell B from
// C by address alone.
const QString AddressX = QStringLiteral("127.0.0.51");
const QString AddressB = QStringLiteral("127.0.0.52");
const QString AddressC = QStringLiteral("127.0.0.53");
constexpr int LibraryWaitMs = 60000;
constexpr int TrafficSeconds = 10;
constexpr int SettleTimeoutMs = 30000;

// No real count is -1. So the first comparison in totalsAgree() cannot succeed against a default
// Totals, and a node that gave no answer is not taken for one without traffic.
struct Totals
{
    qint64 messagesIn = -1;
    qint64 messagesOut = -1;
    qint64 bytesIn = -1;
    qint64 bytesOut = -1;
    bool operator==(const Totals &) const = default;
};

// A fresh "stats" line of the node.
Totals nodeTotals(NodeProcess &node)
{
    // Taken before the request is sent: answers to earlier requests look the same, and only lines
    // from this position on may be read.
    const qsizetype seen = node.lines().size();
    node.sendLine(QStringLiteral("stats"));
    static const QRegularExpression line(
        QStringLiteral("^stats messages \\d+ in (\\d+) out (\\d+) bytes in (\\d+) out (\\d+)$"));
    QDeadlineTimer deadline(SettleTimeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList lines = node.lines();
        for (qsizetype i = seen; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = line.match(lines.at(i));
            if (match.hasMatch())
                return {match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                        match.captured(3).toLongLong(), match.captured(4).toLongLong()};
        }
        // Waiting this way keeps the event loop running, so X goes on working while the answer is
        // awaited.
        QTest::qWait(20);
    }
    return {};
}

Totals ownTotals()
{
    const cStat &stat = cStat::instance();
    // The field order is that of nodeTotals(), but seen from X: what comes in here went out at B
    // or C.
    return {stat.MessagesIn, stat.MessagesOut, qint64(stat.BytesReceived), qint64(stat.bytesSent)};
}

qint64 number(const QString &text)
{
    // The screens show zero as a dash and group the thousands, so "12,345" becomes 12345.
    return text == QLatin1String("-") ? 0 : QString(text).remove(QLatin1Char(',')).toLongLong();
}

} // namespace

// The tests share one set of links and run in the order of the slots, each relying on what the
// earlier ones left. traffic() makes the counts that totalsAgree() lets settle and the screens are
// then compared with; hostsList() kills C, so what needs two links must come before it; commands()
// and closingMode() work on B's link alone.
class tst_StatsNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void traffic();
    void totalsAgree();
    void statisticsScreen();
    void socketWindow();
    void statusLine();
    void hostsList();
    void commands();
    void closingMode();

private:
    ListModel &hosts() const { return *m_window->list(m_engine->connections()); }
    QString cell(int row, int column) const
    {
        return hosts().rows().GetRowDisplay(row).texts.at(column);
    }
    int rowOf(const QString &address) const;
    // Waits for the next statistics tick and the window's refresh after it.
    bool nextTick();

    // Members are destroyed in reverse order: the folders, declared first, outlast the engine and
    // the node processes that use them, and the window goes before the engine.
    QTemporaryDir m_homeX, m_homeB, m_homeC, m_shared;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStub> m_window;
    std::unique_ptr<NodeProcess> m_b, m_c;
    QString m_serventB, m_serventC;
    Totals m_b0, m_c0;
};

void tst_StatsNetwork::initTestCase()
{
    // The file name holds the word that C asks for, as C's "lake tune.mp3" holds the one B asks
    // for; each query thus has its answer on the other node.
    QFile file(m_shared.filePath(QStringLiteral("river song.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the river runs") > 0);
    // Closed before B starts, so that its scan finds the text on disk and not in a buffer.
    file.close();
    QVERIFY(writeNodeSettings(m_homeX, AddressX, false, 5, {}));
    cNetworkEngine::loadSettings(m_homeX.path());
    // Set after the settings are loaded, so that the file cannot overwrite them, and before the
    // engine is built, so that it starts with them.
    globals().AllowIncoming = true;
    // A low maximum puts the light traffic well up the graph.
    globals().GraphMaximum = 1;
    globals().GraphOn = true;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(AddressX));
    m_window = std::make_unique<MainWindowStub>();
    m_window->setEngine(*m_engine);
    m_window->resize(900, 640);
    m_window->showList(m_engine->connections());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_engine->startOnFreePort();
    // The port is known only once the engine listens, so the address given to B and C cannot be
    // put together earlier.
    const QString peerX =
        AddressX + QLatin1Char(':') + QString::number(m_engine->pool().listenPort());

    QVERIFY(writeNodeSettings(m_homeB, AddressB, false, 5));
    QVERIFY(writeNodeSettings(m_homeC, AddressC, false, 5));
    m_b = std::make_unique<NodeProcess>(QStringLiteral(CORVNODE_BIN));
    m_c = std::make_unique<NodeProcess>(QStringLiteral(CORVNODE_BIN));
    // B and C are told of X and not of each other. Their whole traffic therefore crosses X, which
    // the sums in totalsAgree() depend on.
    QVERIFY(
        !startNode(*m_b, m_homeB, AddressB,
                   {QStringLiteral("--share"), m_shared.path(), QStringLiteral("--connect"), peerX})
             .isEmpty());
    QVERIFY(!startNode(*m_c, m_homeC, AddressC,
                       {QStringLiteral("--fake-share"), QStringLiteral("lake tune.mp3"),
                        QStringLiteral("--connect"), peerX})
                 .isEmpty());
    // Until the scan is done B has nothing to answer C's queries with.
    QVERIFY(!waitLine(*m_b, QStringLiteral("library scanned \\d+"), LibraryWaitMs).isEmpty());
    // Cuts off the word "servent" and keeps the 32 hex digits, which the pushes and the expected
    // hits in traffic() need.
    m_serventB = waitLine(*m_b, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);
    m_serventC = waitLine(*m_c, QStringLiteral("servent [0-9A-F]{32}")).section(' ', 1);
    QVERIFY(!waitLine(*m_b, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    QVERIFY(!waitLine(*m_c, QStringLiteral("connection .* socket \\d+ connected")).isEmpty());
    // The nodes may report the link before X has counted it, so X's own count is awaited as well.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 2, SettleTimeoutMs);
}

void tst_StatsNetwork::cleanupTestCase()
{
    // The window works on the engine and goes first. The engine is shut down before it is
    // destroyed, and may be null if initTestCase() stopped early.
    m_window.reset();
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    m_b.reset();
    m_c.reset();
    resetGlobals();
}

int tst_StatsNetwork::rowOf(const QString &address) const
{
    for (int row = 0; row < hosts().GetItemCount(); ++row) {
        if (cell(row, 8).startsWith(address + QLatin1Char(':')))
            return row;
    }
    return -1;
}

bool tst_StatsNetwork::nextTick()
{
    // A new spy starts empty, so a tick that came before this call does not count.
    QSignalSpy tick(m_engine.get(), &cNetworkEngine::statsUpdated);
    return tick.wait(SettleTimeoutMs);
}

void tst_StatsNetwork::traffic()
{
    // Each second: a query each answered by the other, the last one again, a push each. The
    // pushes name a file the other does not share, so that no transfer starts beside X.
    for (int second = 0; second < TrafficSeconds; ++second) {
        m_b->sendLine(QStringLiteral("query lake"));
        m_c->sendLine(QStringLiteral("query river"));
        m_b->sendLine(QStringLiteral("repeat"));
        m_c->sendLine(QStringLiteral("repeat"));
        // A push travels back along the path of a query hit, and in the first round no hit may
        // have passed through X yet.
        if (second > 0) {
            m_b->sendLine(QStringLiteral("push ") + m_serventC + QStringLiteral(" 999"));
            m_c->sendLine(QStringLiteral("push ") + m_serventB + QStringLiteral(" 999"));
        }
        QVERIFY(nextTick());
    }
    // The graph's newest segment is drawn in the "Hosts In" colour.
    const cGrapher &graph = m_window->graph();
    QVERIFY(m_window->graphFrame().isVisible());
    const QRgb hostsIn = cGrapher::toColour(graph.LineColor(0)).rgb();
    bool drawn = false;
    // The newest segment covers the 11 columns from w - 23 to w - 13. Its height depends on the
    // traffic, so one pixel of the colour in some row is enough.
    for (int x = graph.width() - 23; x < graph.width() - 12; ++x) {
        for (int y = 0; y < graph.height(); ++y)
            drawn = drawn || graph.picture().pixel(x, y) == hostsIn;
    }
    QVERIFY(drawn);
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("hosts-and-graph.png"))));

    // Each node must see a hit with the other's servent id, and below a push meant for itself. As
    // they are linked only through X, this shows that X passed both kinds on.
    QVERIFY(
        !waitLine(*m_b, QStringLiteral("hit slot \\d+ servent ") + m_serventC + ".*").isEmpty());
    QVERIFY(
        !waitLine(*m_c, QStringLiteral("hit slot \\d+ servent ") + m_serventB + ".*").isEmpty());
    QVERIFY(!waitLine(*m_c, QStringLiteral("push for me .*")).isEmpty());
    QVERIFY(!waitLine(*m_b, QStringLiteral("push for me .*")).isEmpty());
}

void tst_StatsNetwork::totalsAgree()
{
    // Until two reads a second apart agree: nothing is on its way any more.
    Totals b, c, x;
    QDeadlineTimer deadline(SettleTimeoutMs);
    for (;;) {
        QVERIFY(nextTick());
        const Totals b2 = nodeTotals(*m_b), c2 = nodeTotals(*m_c), x2 = ownTotals();
        // The nodes and X are read one after the other, so a message in between would be in one
        // count and not in another. Only a round in which none of the three has moved can be
        // compared.
        if (b2 == b && c2 == c && x2 == x)
            break;
        b = b2;
        c = c2;
        x = x2;
        QVERIFY(!deadline.hasExpired());
    }
    // Every total of X is the sum of the opposite totals of B and C; a message lost or counted
    // twice on a link would break one of these four.
    QCOMPARE(x.messagesIn, b.messagesOut + c.messagesOut);
    QCOMPARE(x.messagesOut, b.messagesIn + c.messagesIn);
    QCOMPARE(x.bytesIn, b.bytesOut + c.bytesOut);
    QCOMPARE(x.bytesOut, b.bytesIn + c.bytesIn);
    // Each round sends two queries and two repeats into X, 40 messages in ten rounds. Hits and
    // pushes come on top, so the total must be above that.
    QVERIFY(x.messagesIn > 4 * TrafficSeconds);
    m_b0 = b;
    m_c0 = c;
}

void tst_StatsNetwork::statisticsScreen()
{
    m_window->showStats();
    QVERIFY(nextTick());
    QVERIFY(nextTick());
    const StatsFrame &frame = m_window->statsFrame();
    const cStat &stat = cStat::instance();
    // The screen can equal the live counter only because the traffic has settled; a message after
    // the refresh would put the counter ahead.
    QCOMPARE(number(frame.value(0)->text()), stat.MessagesIn);
    QCOMPARE(number(frame.value(7)->text()), stat.MessagesOut);
    // Rows 1 to 5 and row 17 split the incoming messages by kind, so together they must give row
    // 0.
    qint64 kinds = number(frame.value(17)->text());
    for (int index = 1; index <= 5; ++index)
        kinds += number(frame.value(index)->text());
    QCOMPARE(kinds, number(frame.value(0)->text()));
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("statistics-screen.png"))));
}

void tst_StatsNetwork::socketWindow()
{
    m_window->showList(m_engine->connections());
    QVERIFY(nextTick());
    const int row = rowOf(AddressB);
    QVERIFY(row >= 0);
    // ShowInfo() is given no row and goes by the list's selection, so the row must be selected
    // first.
    hosts().SetRowState(row, ListControl::StateSelected | ListControl::StateFocused);
    m_engine->connections().ShowInfo();
    frmStatus &window = m_window->socketWindow();
    QVERIFY(window.isVisible());
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Statistics for ") + AddressB + ':'));
    const Totals b = nodeTotals(*m_b);
    // X is B's only link, so B's totals are those of this one socket. The directions cross: what X
    // shows as received, B counted as sent.
    QCOMPARE(number(window.value(37).text()), b.messagesOut);
    QCOMPARE(number(window.value(38).text()), b.messagesIn);
    QCOMPARE(number(window.value(39).text()), b.bytesOut);
    QCOMPARE(number(window.value(40).text()), b.bytesIn);
    QVERIFY(window.grab().save(screenshotPath(QStringLiteral("socket-statistics-b.png"))));
    // Clears the selection, so that a later command does not act on a row left over from here.
    hosts().SetRowState(-1, 0);
}

void tst_StatsNetwork::statusLine()
{
    QVERIFY(nextTick());
    const QString line = m_window->statusLine().text();
    // The host count may be a dash, as zero is shown elsewhere. "Connected to 2" holds only while
    // both B and C are linked.
    static const QRegularExpression host(
        QStringLiteral("^[-0-9,]+ Hosts Visible, Connected to 2 using [0-9.]+ [KM]?Bps$"));
    const QString tip = cStat::instance().TrayTip;
    QVERIFY2(host.match(tip).hasMatch(), qPrintable(tip));
    QCOMPARE(line, tip + QStringLiteral("         No Downloads, No Uploads"));
    // The tray keeps at most TipLength characters of the tip; a shorter tip passes left()
    // unchanged.
    QCOMPARE(m_window->tray().state().tip(), tip.left(TrayState::TipLength));
}

void tst_StatsNetwork::hostsList()
{
    QVERIFY(nextTick());
    QCOMPARE(hosts().GetItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const RowDisplay display = hosts().rows().GetRowDisplay(row);
        QCOMPARE(display.colour, RowColours::Green);
        // Column 8 holds the connection's key. It leads to the record and from there to the
        // socket, so each row is checked against the very socket that serves it.
        const cConnection *record = m_engine->connections().connection(display.texts.at(8));
        const cSocket *socket = m_engine->pool().Sockets(record->connSocketNumber);
        QCOMPARE(display.texts.at(3).toLongLong(), socket->mvarMessagesOut);
        QCOMPARE(display.texts.at(4).toLongLong(), socket->mvarMessagesIn);
    }
    // One click on "Sent" sorts it ascending.
    hosts().columnClicked(3);
    QVERIFY(cell(0, 3).toLongLong() <= cell(1, 3).toLongLong());
    QVERIFY(nextTick());
    // The refresh rewrites the counts, and the chosen order must survive it.
    QVERIFY(cell(0, 3).toLongLong() <= cell(1, 3).toLongLong());
    hosts().columnClicked(3);
    hosts().columnClicked(3);

    // C gone: its row turns red and leaves at the third refresh.
    m_c->kill();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->connections().ConnectionsEstablished(), 1, SettleTimeoutMs);
    // From here each tick is one refresh: the row is red at the first, still there at the second
    // and gone at the third. An extra wait in between would upset this count.
    QVERIFY(nextTick());
    QCOMPARE(hosts().GetItemCount(), 2);
    QCOMPARE(hosts().rows().GetRowDisplay(rowOf(AddressC)).colour, RowColours::Red);
    QVERIFY(nextTick());
    QCOMPARE(hosts().GetItemCount(), 2);
    QVERIFY(nextTick());
    QCOMPARE(hosts().GetItemCount(), 1);
}

void tst_StatsNetwork::commands()
{
    cConnectionManager &connections = m_engine->connections();
    const int row = rowOf(AddressB);
    QVERIFY(row >= 0);
    hosts().SetRowState(row, ListControl::StateSelected);
    connections.BlockSelected();
    // The second call must not enter the address again: the list below holds it once.
    connections.BlockSelected();
    QCOMPARE(globals().BlockedIPList.items(), QStringList{AddressB});
    // Blocking an address leaves its running link open, and so the row stays in the list after the
    // next refresh.
    QCOMPARE(connections.ConnectionsEstablished(), 1);
    QVERIFY(nextTick());
    QCOMPARE(hosts().GetItemCount(), 1);
}

void tst_StatsNetwork::closingMode()
{
    cConnectionManager &connections = m_engine->connections();
    // Read before anything is closed: these are the values the settings file must still hold at
    // the end, whatever the closing mode does with them while it runs.
    const bool allowIncoming = connections.AllowIncoming();
    const bool autoConnect = connections.AutoConnect();
    QSignalSpy shutdown(m_engine.get(), &cNetworkEngine::shutdownRequested);
    connections.DisconnectAll();
    // No tick is awaited: the list and all the counts must be empty as soon as DisconnectAll()
    // returns.
    QCOMPARE(hosts().GetItemCount(), 0);
    QCOMPARE(connections.ConnectionsOpen(), 0);
    QCOMPARE(connections.ConnectionsEstablished(), 0);
    QCOMPARE(connections.IncomingConnections(), 0);
    QVERIFY(!waitLine(*m_b, QStringLiteral("closed .* socket \\d+ reason .*")).isEmpty());

    // No transfer is running, so there is nothing to wait for and the shutdown request must come
    // by itself.
    connections.FinishTransferOnlyMode();
    QVERIFY(shutdown.wait(SettleTimeoutMs));
    cIniFile::instance().Write_Ini_File();
    const IniFile ini(m_homeX.filePath(QStringLiteral("corvalen.ini")));
    const auto flag = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    // A missing key gives an empty string, which is neither True nor False, so the comparison
    // fails then too.
    QCOMPARE(ini.value("Hosts", "AllowIncoming").value_or(QString()), flag(allowIncoming));
    QCOMPARE(ini.value("Hosts", "AutoConnect").value_or(QString()), flag(autoConnect));
}

QTEST_MAIN(tst_StatsNetwork)
#include "tst_statsnetwork.moc"
