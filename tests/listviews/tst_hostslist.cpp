// The hosts list and its commands: the sorts and their directions, the order kept between
// refreshes, the selection that follows its record, closed rows, rows that name their host,
// and the user's connection commands with the finish-transfers closing mode. The list is shown in a
// real view; the peers are scripted connections on 127.0.0.x.

#include "hostslistrows.h"
#include "listlayout.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "routerfixture.h"
#include "screenshotpath.h"
#include "urlopener.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// Records without a socket, with the figures the test gives them.
QString addRecord(cConnectionManager &manager, int n, const QString &location = {},
                  float bandwidth = 0)
{
    const QString key = QStringLiteral("127.0.2.%1:100").arg(n);
    manager.AddIncomingConnection(key, -1, cConnection::TypeIncoming);
    cConnection *record = manager.connection(key);
    record->connLocationName = location;
    record->setBW(1, bandwidth);
    return key;
}

// A pixel of text drawn in the colour on white: on the way from white to the colour, nearer
// the colour. Antialiased edges qualify; a black focus frame does not.
bool isInkOf(const QColor &pixel, const QColor &colour)
{
    // Both colours are measured as distances from white, and the pixel is projected onto the line
    // from white to the colour: t is how far along it lies, off how far beside it. For pure red, a
    // pixel of 255, 100, 100 gives t = 0.61 and off = 0 and counts; a black one gives t = 1 but
    // off = 255 and does not. The colour must not be white itself, as length would then be 0.
    const int toColour[3] = {255 - colour.red(), 255 - colour.green(), 255 - colour.blue()};
    const int toPixel[3] = {255 - pixel.red(), 255 - pixel.green(), 255 - pixel.blue()};
    double along = 0;
    double length = 0;
    for (int c = 0; c < 3; ++c) {
        along += toPixel[c] * toColour[c];
        length += toColour[c] * toColour[c];
    }
    const double t = along / length;
    double off = 0;
    for (int c = 0; c < 3; ++c)
        off += std::abs(toPixel[c] - t * toColour[c]);
    return t >= 0.5 && off < 60;
}

} // namespace

class tst_HostsList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sortDirections_data();
    void sortDirections();
    void equalKeysKeepTheirOrder();
    void newRowLastUntilTheRefresh();
    void selectionFollowsItsRecord();
    void threeClicks();
    void closedRowAgesOut();
    void closedRowGivesWay();
    void rowsWithoutLocationNameTheirHost();
    void disconnectAllWithClosedRows();
    void disconnectSelectedOnAClosedRow();
    void blockSelectedTwice();
    void firstSelectedRow();
    void viewWebsiteOfAnOutgoingLink();
    void refreshNetworkWithoutAutoConnect();
    void closingMode_data();
    void closingMode();

private:
    cConnectionManager &manager() { return m_fixture->manager; }
    // The keys of the rows in display order.
    QStringList rows() const;
    void select(const QList<int> &rows, int focused);
    std::unique_ptr<ScriptedPeer> peer(int n);

    // The model uses the rows, and the rows use the manager in the fixture. Declared in this
    // order, the members are destroyed view first and fixture last. The model has the view as its
    // parent and goes with it.
    std::unique_ptr<RouterFixture> m_fixture;
    std::unique_ptr<HostsListRows> m_rows;
    std::unique_ptr<MainListView> m_view;
    ListModel *m_list = nullptr;
};

void tst_HostsList::init()
{
    m_fixture = std::make_unique<RouterFixture>();
    manager().lvManager.InitializeLayout(ListLayout::Hosts);
    m_rows = std::make_unique<HostsListRows>(manager());
    m_view = std::make_unique<MainListView>();
    m_list = new ListModel(*m_rows, m_view.get());
    m_view->showList(m_list);
    m_view->resize(800, 300);
    manager().setKeepClosedRows(true);
}

void tst_HostsList::cleanup()
{
    // The view goes first because its model still reads m_rows, which in turn reads the manager
    // inside the fixture.
    m_view.reset();
    m_rows.reset();
    m_fixture.reset();
    // Handlers set by the tests hold a reference to a list local to the test function, so they
    // must not outlive it.
    UrlOpener::setHandler({});
}

// Column 8 holds the host and port, the same text the manager uses as key, so the result can be
// compared with the keys from addRecord and passed to connection().
QStringList tst_HostsList::rows() const
{
    QStringList keys;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        keys.append(m_rows->GetRowDisplay(row).texts.at(8));
    return keys;
}

// Selects exactly the given rows. Row -1 addresses the whole list, so the first call clears what
// an earlier selection left. A row gets the focus if it is also among the selected ones; a focused
// of -1 gives it to none of them.
void tst_HostsList::select(const QList<int> &rows, int focused)
{
    m_list->SetRowState(-1, 0);
    for (const int row : rows)
        m_list->SetRowState(row, ListControl::StateSelected |
                                     (row == focused ? ListControl::StateFocused : 0));
}

std::unique_ptr<ScriptedPeer> tst_HostsList::peer(int n)
{
    return m_fixture->establishedPeer(QStringLiteral("127.0.3.%1").arg(n));
}

void tst_HostsList::sortDirections_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("locations");

    // Records in the order made: Alpha 5, (none) 1, Zed 3, beta 2, Mid 4. The record without
    // a location shows its host in the column instead.
    const QString none = QStringLiteral("127.0.2.2:100");
    // Direction 0 means smallest first in this column but Z to A in the location column below, so
    // the expected lists follow each column's own rule. By bandwidth these five run 1, 2, 3, 4, 5.
    QTest::newRow("bandwidth, slowest first")
        << 10 << 0 << QStringList{none, "beta", "Zed", "Mid", "Alpha"};
    QTest::newRow("bandwidth, fastest first")
        << 10 << 1 << QStringList{"Alpha", "Mid", "Zed", "beta", none};
    // No location sorts as "Z": after Zed going down, small letters above every capital.
    QTest::newRow("location, Z to A") << 0 << 0 << QStringList{"beta", "Zed", none, "Mid", "Alpha"};
    // The mirror of the list above: the empty location, read as Z, is the beginning of Zed and so
    // comes just before it, and the small b comes after both.
    QTest::newRow("location, A to Z") << 0 << 1 << QStringList{"Alpha", "Mid", none, "Zed", "beta"};
}

void tst_HostsList::sortDirections()
{
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(QStringList, locations);

    addRecord(manager(), 1, "Alpha", 5);
    addRecord(manager(), 2, "", 1);
    addRecord(manager(), 3, "Zed", 3);
    addRecord(manager(), 4, "beta", 2);
    addRecord(manager(), 5, "Mid", 4);
    m_list->SetItemCount(5);
    manager().DoSorting(column, direction, 1);
    QStringList shown;
    for (int row = 0; row < 5; ++row)
        shown.append(m_rows->GetRowDisplay(row).texts.at(0));
    QCOMPARE(shown, locations);
}

void tst_HostsList::equalKeysKeepTheirOrder()
{
    // Sorted by Results; the two equal ones keep the order the last refresh left.
    for (int n = 1; n <= 4; ++n)
        addRecord(manager(), n);
    manager().DoSorting(13, 0, 1); // uptime: all equal, order untouched
    m_list->SetItemCount(4);
    manager().DoSorting(3, 0, 1);
    const QStringList before = rows();
    manager().connection(before.at(3))->setMessage(0, 0);
    manager().UpdateListview();
    manager().UpdateListview();
    QCOMPARE(rows(), before);
    // Column 2 descending puts a higher status first; equals keep their places.
    manager().connection(before.at(2))->connStatus = cConnection::StatusClosed;
    manager().DoSorting(2, 0, 1);
    // The row at place 2 moves to the front and the rest close up behind it as 0, 1, 3. A sort
    // that is not stable could swap these three, whose status is the same.
    QCOMPARE(rows(), QStringList({before.at(2), before.at(0), before.at(1), before.at(3)}));
}

void tst_HostsList::newRowLastUntilTheRefresh()
{
    addRecord(manager(), 1, "B");
    addRecord(manager(), 2, "C");
    manager().InitListView();
    m_list->columnClicked(0); // Z to A
    QCOMPARE(rows(), QStringList({"127.0.2.2:100", "127.0.2.1:100"}));
    manager().UpdateListview();
    const QString late = addRecord(manager(), 3, "D");
    // Display places count from 0 and the records from 1, so the third place shows the third
    // record made: D stands last although Z to A would put it first.
    QCOMPARE(manager().SortVal(2), 3);
    manager().UpdateListview();
    QCOMPARE(rows().first(), late);
}

void tst_HostsList::selectionFollowsItsRecord()
{
    const QString a = addRecord(manager(), 1, "", 1);
    const QString b = addRecord(manager(), 2, "", 2);
    const QString c = addRecord(manager(), 3, "", 3);
    manager().InitListView();
    m_list->columnClicked(10); // slowest first: a, b, c
    QCOMPARE(rows(), QStringList({a, b, c}));
    select({0}, 0);
    // The record a had the smallest bandwidth and now has the largest, so the refresh moves it
    // from row 0 to row 2. Selection and focus must be found there and not stay on row 0, which
    // now shows b.
    manager().connection(a)->setBW(1, 9);
    manager().UpdateListview();
    QCOMPARE(rows(), QStringList({b, c, a}));
    QCOMPARE(m_list->GetSelectedRows(), QList<int>{2});
    QCOMPARE(m_list->GetFocusedRow(), 2);

    // A selected record that leaves (a closed row at its last refresh) takes its selection
    // with it.
    select({0}, -1);
    manager().connection(b)->connRemoveMe = 3;
    manager().UpdateListview();
    QCOMPARE(rows(), QStringList({c, a}));
    // Row 0 now shows c, which was not selected. A selection kept by row number would pass to it.
    QCOMPARE(m_list->GetSelectedCount(), 0);
}

// Clicks on one header go round: rising, falling, then no sort, which brings back the order the
// records were made in. Results of 5, 9 and 1 for a, b and c give three different orders, so a
// click without effect would show.
void tst_HostsList::threeClicks()
{
    const QString a = addRecord(manager(), 1);
    const QString b = addRecord(manager(), 2);
    const QString c = addRecord(manager(), 3);
    manager().connection(a)->setMessage(0, 5);
    manager().connection(b)->setMessage(0, 9);
    manager().connection(c)->setMessage(0, 1);
    manager().InitListView();
    m_list->columnClicked(3);
    QCOMPARE(rows(), QStringList({c, a, b}));
    m_list->columnClicked(3);
    QCOMPARE(rows(), QStringList({b, a, c}));
    m_list->columnClicked(3);
    QCOMPARE(rows(), QStringList({a, b, c}));
    QVERIFY(!m_list->Sorted());
}

void tst_HostsList::closedRowAgesOut()
{
    auto b = peer(1);
    QVERIFY(b);
    manager().InitListView();
    manager().UpdateListview();
    QCOMPARE(m_list->GetItemCount(), 1);
    QCOMPARE(m_rows->GetRowDisplay(0).colour, RowColours::Green);
    b->closeConnection();
    QTRY_COMPARE(manager().ConnectionsOpen(), 0);
    for (int refresh = 1; refresh <= 2; ++refresh) {
        manager().UpdateListview();
        QCOMPARE(m_list->GetItemCount(), 1);
        QCOMPARE(m_rows->GetRowDisplay(0).colour, RowColours::Red);
    }
    manager().UpdateListview();
    QCOMPARE(m_list->GetItemCount(), 0);
}

void tst_HostsList::closedRowGivesWay()
{
    auto b = peer(1);
    QVERIFY(b);
    b->closeConnection();
    QTRY_COMPARE(manager().ConnectionsOpen(), 0);
    QCOMPARE(manager().connections().size(), 1);
    // The same peer again, at once: the closed row makes way for it.
    auto again = peer(1);
    QVERIFY(again);
    QCOMPARE(manager().ConnectionsEstablished(), 1);
    QCOMPARE(manager().connections().size(), 1);
    // A single record could still be the old closed one; a live socket shows that it belongs to
    // the new link.
    QVERIFY(manager().connections().first()->connActiveCSocket);
}

// The Host column is hidden by default: a row without a location, connected or refused,
// shows its host under Location/Provider.
void tst_HostsList::rowsWithoutLocationNameTheirHost()
{
    auto b = peer(1);
    QVERIFY(b);
    ClosedPort closed(QHostAddress(QStringLiteral("127.0.3.8")));
    const QString refused = QStringLiteral("127.0.3.8:%1").arg(closed.port());
    manager().AddNewConnection(refused);
    QTRY_COMPARE(manager().connection(refused)->connStatus, cConnection::StatusRefused);
    manager().InitListView();
    manager().UpdateListview();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    const QImage shown = m_view->viewport()->grab().toImage();
    QVERIFY(shown.save(screenshotPath(QStringLiteral("hosts-rows.png"))));
    QCOMPARE(m_list->GetItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex cell = m_list->index(row, 0);
        QCOMPARE(cell.data().toString(), m_rows->GetRowDisplay(row).texts.at(8));
        // Drawn in the row's colour, not left blank.
        const QColor colour = QColor::fromRgba(m_rows->GetRowDisplay(row).colour);
        // The rectangle is in viewport coordinates and the picture was grabbed from the viewport,
        // so x and y index the picture directly at a pixel ratio of 1. QRect counts bottom and
        // right as inside, hence the <= in both loops.
        const QRect rect = m_view->visualRect(cell);
        int inked = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                inked += isInkOf(shown.pixelColor(x, y), colour) ? 1 : 0;
        }
        QVERIFY2(inked > 20, qPrintable(cell.data().toString()));
    }
}

void tst_HostsList::disconnectAllWithClosedRows()
{
    auto b = peer(1);
    auto c = peer(2);
    QVERIFY(b && c);
    b->closeConnection();
    QTRY_COMPARE(manager().ConnectionsOpen(), 1);
    addRecord(manager(), 9); // a record without a socket
    manager().InitListView();
    manager().UpdateListview();
    // One row of each kind: a closed link, a live one and a record that had no socket.
    // DisconnectAll has to clear all three and leave the counters at zero, not below it for links
    // already gone.
    QCOMPARE(m_list->GetItemCount(), 3);

    manager().DisconnectAll();
    QVERIFY(manager().connections().isEmpty());
    QCOMPARE(m_list->GetItemCount(), 0);
    QCOMPARE(manager().ConnectionsOpen(), 0);
    QCOMPARE(manager().ConnectionsEstablished(), 0);
    QCOMPARE(manager().IncomingConnections(), 0);
    QCOMPARE(manager().OutgoingConnections(), 0);
    QCOMPARE(manager().TempConnections(), 0);
    QVERIFY(c->waitClosed());
}

void tst_HostsList::disconnectSelectedOnAClosedRow()
{
    auto b = peer(1);
    auto c = peer(2);
    QVERIFY(b && c);
    b->closeConnection();
    QTRY_COMPARE(manager().ConnectionsOpen(), 1);
    manager().InitListView();
    manager().UpdateListview();
    select({0}, 0);
    // Makes sure that row 0 is the closed one; otherwise the test would disconnect the live peer.
    QVERIFY(!manager().connection(rows().at(0))->connActiveCSocket);
    manager().DisconnectSelected();
    QCOMPARE(manager().ConnectionsEstablished(), 1);
    QCOMPARE(manager().connections().size(), 2);
    QVERIFY(!c->isClosed());
}

void tst_HostsList::blockSelectedTwice()
{
    auto b = peer(1);
    QVERIFY(b);
    manager().InitListView();
    manager().UpdateListview();
    select({0}, 0);
    QSignalSpy added(&manager(), &cConnectionManager::blockedAddressAdded);
    // The second call finds the address on the list already, so neither the list nor the signal
    // gets a second entry. The address is blocked without its port, and the link that is already
    // up stays.
    manager().BlockSelected();
    manager().BlockSelected();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("127.0.3.1"));
    QCOMPARE(globals().BlockedIPList.items(), QStringList{"127.0.3.1"});
    QCOMPARE(manager().ConnectionsEstablished(), 1);
    QVERIFY(RouterFixture::sync(*b));
}

void tst_HostsList::firstSelectedRow()
{
    auto b = peer(1);
    auto c = peer(2);
    auto d = peer(3);
    QVERIFY(b && c && d);
    manager().InitListView();
    manager().UpdateListview();
    QSignalSpy info(&manager(), &cConnectionManager::showSocketStats);
    QList<QUrl> opened;
    UrlOpener::setHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    manager().ShowInfo();
    manager().ViewWebsite();
    QVERIFY(info.isEmpty() && opened.isEmpty());

    // The row selected first is 1, the row with the focus is 2 and the topmost selected row is 0.
    // The three differ, so the test can tell which one the commands act on: the topmost.
    select({1, 2, 0}, 2);
    const cConnection *first = manager().connection(rows().at(0));
    manager().ShowInfo();
    manager().ViewWebsite();
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.at(0).at(0).toInt(), int(first->connSocketNumber));
    // This peer came in, and its website is opened on port 6346; for an outgoing link the port
    // dialled is used, as the next test shows.
    QCOMPARE(opened, QList<QUrl>{QUrl("http://127.0.3.1:6346")});
}

void tst_HostsList::viewWebsiteOfAnOutgoingLink()
{
    ScriptedServer server(QHostAddress(QStringLiteral("127.0.3.7")));
    manager().AddNewConnection(QStringLiteral("127.0.3.7:%1").arg(server.port()));
    auto accepted = server.waitForPeer();
    QVERIFY(accepted);
    QTRY_COMPARE(manager().connections().first()->connStatus, cConnection::StatusHandshaking);
    manager().InitListView();
    select({0}, 0);
    QList<QUrl> opened;
    UrlOpener::setHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    manager().ViewWebsite();
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.3.7:%1").arg(server.port()))});
}

void tst_HostsList::refreshNetworkWithoutAutoConnect()
{
    auto b = peer(1);
    QVERIFY(b);
    QVERIFY(m_fixture->hosts.AddHostToCatcher(QStringLiteral("127.0.4.1:6346"), 0, 0));
    QVERIFY(m_fixture->hosts.getCount() > 0);
    // With automatic connecting off, the refresh drops the links and empties the host catcher, and
    // nothing takes their place.
    manager().RefreshNetwork();
    QVERIFY(manager().connections().isEmpty());
    QCOMPARE(m_fixture->hosts.getCount(), 0);
    QVERIFY(b->waitClosed());
    // Asked again after the wait, as a new connection could have been opened in the meantime.
    QVERIFY(manager().connections().isEmpty());
    QVERIFY(!manager().AutoConnect());
}

void tst_HostsList::closingMode_data()
{
    QTest::addColumn<int>("downloads");
    QTest::addColumn<bool>("manualConnect");

    // The two columns drive three courses: an exit straight away, an exit held back until the
    // download count falls to 0, and no exit because a manual connection ends the mode.
    QTest::newRow("no transfer") << 0 << false;
    QTest::newRow("a download running") << 1 << false;
    QTest::newRow("cancelled by a manual connect") << 0 << true;
}

void tst_HostsList::closingMode()
{
    QFETCH(int, downloads);
    QFETCH(bool, manualConnect);

    manager().InitHostStuff(false, 5, true, true);
    auto b = peer(1);
    QVERIFY(b);
    // The count lives in a singleton that outlasts the test, so it is set for each data row and
    // put back to 0 below before the exit is awaited.
    cStat::instance().DownloadCount = downloads;
    QSignalSpy shutdown(&manager(), &cConnectionManager::shutdownRequested);
    manager().FinishTransferOnlyMode();
    QVERIFY(manager().ClosingMode());
    QVERIFY(!manager().AutoConnect() && !manager().AllowIncoming());
    QVERIFY(manager().connections().isEmpty());
    // At once, before a housekeeping pass can find no transfer and end the program.
    if (manualConnect) {
        manager().AddNewConnection(QStringLiteral("127.0.0.9:1"));
        QVERIFY(!manager().ClosingMode());
    }
    QVERIFY(b->waitClosed());
    if (downloads > 0 || manualConnect) {
        // Housekeeping passes go by without an exit.
        for (int pass = 0; pass < 3; ++pass)
            m_fixture->pool->housekeeping();
        QCOMPARE(shutdown.size(), 0);
        if (manualConnect)
            return;
        cStat::instance().DownloadCount = 0;
    }
    // With the count at 0 a housekeeping pass asks for the exit. More than one request is
    // accepted, as passes may go on while the test waits.
    QTRY_VERIFY(shutdown.size() > 0);
    QVERIFY(manager().AutoConnect() && manager().AllowIncoming());
}

QTEST_MAIN(tst_HostsList)
#include "tst_hostslist.moc"
