/*
 * Runs a real engine on a loopback address, has curl download from it or has it push to a listener
 * in the test, and checks how the upload records appear in the list. init() writes the shared
 * files and catches questions and opened addresses. Each test then calls startClient(), which
 * starts the library, the network and the window in that order. Records are found by file name,
 * and a displayed row leads to its record through SortVal() and Item(). Engine and test share one
 * thread, so waits for the engine's work have to let the event loop run.
 */
#include "cconnectionmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "cupload.h"
#include "cuploadmanager.h"
#include "frmsockets.h"
#include "globals.h"
#include "listmodel.h"
#include "listrows.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "nodenetwork.h"
#include "prompt.h"
#include "screenshotpath.h"
#include "urlopener.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Separate loopback addresses let one machine act as a server and two different peers, which the
// blocking test needs to cut off one and still serve the other.
const QString ServerAddress = QStringLiteral("127.0.0.2");
const QString PeerA = QStringLiteral("127.0.0.3");
const QString PeerB = QStringLiteral("127.0.0.4");
constexpr int WaitMs = 20000;
// Thousands of bytes a second: low enough that a large file is still sending.
constexpr int LowRate = 4;
constexpr int HighRate = 100000;
const QByteArray Servent = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");

// True only if the file opened and the whole size was accepted by the write. The file is closed
// when it goes out of scope.
bool writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'u')) == size;
}

} // namespace

// The uploads list over real uploads: an in-process engine sharing through a real corvdb,
// curl downloading from it, in the stand-in window. Order, selection, the refresh's
// clearing and the user's commands.
class tst_UploadsList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyListShowsItsLegends();
    void sendingRowShowsItsBar();
    void headerClicksAndArrivals();
    void selectionSurvivesSortClearAndSwitch();
    void autoClearCounts();
    void abort();
    void clearSelectedAndInactive();
    void blockSelected();
    void openViewAndInfo();

private:
    void startClient(bool autoClear);
    QProcess *curl(const QString &from, const QString &target, const QStringList &more = {});
    // Waits for curl to end; its exit code.
    int finished(QProcess *process);
    cUpload *record(const QString &name) const;
    int rowOf(const cUpload *upload) const;
    // A push for the file to a listener of the test; the connection it opens.
    QTcpSocket *push(const QString &name);
    void refresh(int times);
    void select(const QList<const cUpload *> &records, const cUpload *focused = nullptr);
    QList<const cUpload *> selected() const;
    cUploadManager &uploads() const { return m_engine->uploads(); }
    ListModel &list() const { return *m_window->list(m_engine->uploads()); }
    QString sharedPath(const QString &name) const { return m_shared + QLatin1Char('/') + name; }

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_shared;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStub> m_window;
    quint16 m_port = 0;
    // Owns the processes. Growth of the vector moves the pointers and not the processes, so what
    // curl() returned stays valid until cleanup().
    std::vector<std::unique_ptr<QProcess>> m_curls;
    std::unique_ptr<QTcpServer> m_pushListener;
    // Not owned here: a socket from nextPendingConnection() is a child of its QTcpServer and is
    // deleted with it.
    QList<QTcpSocket *> m_pushConnections;
    QList<QUrl> m_opened;
    int m_questions = 0;
    // What the asker set in init() replies to a question. It is put back to No before each test.
    Prompt::Answer m_answer = Prompt::Answer::No;
};

void tst_UploadsList::init()
{
    resetGlobals();
    m_home = std::make_unique<QTemporaryDir>();
    m_shared = m_home->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(m_shared));
    // The files must exist before startClient() has the library look at the folder. The capital in
    // B.txt matters to the sort test, and the size of slow.txt keeps it sending at a low rate.
    QVERIFY(writeFile(sharedPath(QStringLiteral("a.txt")), 2000));
    QVERIFY(writeFile(sharedPath(QStringLiteral("B.txt")), 100));
    QVERIFY(writeFile(sharedPath(QStringLiteral("c.txt")), 50000));
    QVERIFY(writeFile(sharedPath(QStringLiteral("slow.txt")), 400000));
    QVERIFY(writeFile(sharedPath(QStringLiteral("run.sh")), 10));
    m_opened.clear();
    m_questions = 0;
    m_answer = Prompt::Answer::No;
    Prompt::setAsker([this](const Prompt::Question &, Prompt::Reply reply) {
        ++m_questions;
        reply(m_answer);
    });
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

// Takes things down in reverse order of dependence. The curls go first, then the push sockets with
// their listener, then the window, which was handed objects belonging to the engine, and the
// engine last. The handlers capture this test object, so they are removed as well.
void tst_UploadsList::cleanup()
{
    for (auto &process : m_curls) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
    m_curls.clear();
    m_pushConnections.clear();
    m_pushListener.reset();
    m_window.reset();
    // The engine is null if startClient() stopped before creating it.
    if (m_engine)
        m_engine->shutdown();
    m_engine.reset();
    Prompt::setAsker({});
    UrlOpener::setHandler({});
    resetGlobals();
}

// Brings up the whole client, with autoClear deciding whether ended uploads leave the list by
// themselves. The QVERIFY checks return from this helper only, so a failure here is recorded but
// does not stop the calling test at once.
void tst_UploadsList::startClient(bool autoClear)
{
    QVERIFY(writeNodeSettings(*m_home, ServerAddress, false, 5,
                              {QStringLiteral("SharedDirectories=") + m_shared,
                               QStringLiteral("SharedExtensions=txt;sh")}));
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    // Set after loadSettings(), so that these values stand over whatever it loaded.
    g.ClearCompletedUploads = autoClear;
    g.MaximumTotalUploads = 20;
    g.MaximumPerHostUploads = 20;
    g.MaximumUploadSpeed = HighRate;
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(QHostAddress(ServerAddress));
    QVERIFY2(m_engine->startLibrary(QStringLiteral(CORVDB_BIN)),
             qPrintable(m_engine->errorString()));
    // The wait runs the event loop until the library reports its update, so requests start after
    // the shared files have been taken in.
    QSignalSpy updated(m_engine->library(), &cLibrary::libraryUpdated);
    QVERIFY(updated.wait(WaitMs));
    m_engine->startOnFreePort();
    // The port is not fixed, so it can be read only after the engine has started listening. curl()
    // builds its addresses from it.
    m_port = m_engine->pool().listenPort();
    QVERIFY(m_port > 0);
    m_window = std::make_unique<MainWindowStub>();
    m_window->setHosts(m_engine->connections());
    m_window->setUploads(uploads());
    m_window->showList(uploads());
    m_window->resize(1000, 360);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The tests refresh the list themselves, to count.
    m_window->tick().stop();
}

// Starts a download and returns without waiting for it. The --interface option binds curl to the
// given loopback address, which is how the engine comes to see PeerA or PeerB. Extra options go in
// front of the address.
QProcess *tst_UploadsList::curl(const QString &from, const QString &target, const QStringList &more)
{
    auto process = std::make_unique<QProcess>();
    process->start(
        QStringLiteral("curl"),
        QStringList{QStringLiteral("--http1.0"), QStringLiteral("-s"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), QStringLiteral("--interface"), from} +
            more +
            QStringList{
                QStringLiteral("http://%1:%2%3").arg(ServerAddress).arg(m_port).arg(target)});
    m_curls.push_back(std::move(process));
    return m_curls.back().get();
}

int tst_UploadsList::finished(QProcess *process)
{
    // The server runs in this thread: wait in the event loop.
    if (process->state() != QProcess::NotRunning) {
        // A blocking waitForFinished() would stop the engine from answering the very request curl
        // is waiting on. The result is -1 if curl has not ended within WaitMs.
        QSignalSpy done(process, &QProcess::finished);
        if (!done.wait(WaitMs))
            return -1;
    }
    return process->exitCode();
}

// Positions run from 1 to count(). The first record with the name wins, and the result is null
// when there is none, so tests wait for a record before they use it.
cUpload *tst_UploadsList::record(const QString &name) const
{
    for (int position = 1; position <= uploads().count(); ++position) {
        if (uploads().Item(position)->upFilename == name)
            return uploads().Item(position);
    }
    return nullptr;
}

// Goes from a displayed row, counted from 0, through SortVal() to a position counted from 1. In an
// unsorted list row 0 therefore holds position 1. The result is -1 if the record has no row.
int tst_UploadsList::rowOf(const cUpload *upload) const
{
    for (int r = 0; r < list().GetItemCount(); ++r) {
        if (uploads().Item(uploads().SortVal(r)) == upload)
            return r;
    }
    return -1;
}

// Has the engine connect out to the test, which then plays the downloading peer. The listener is
// made on first use, on a port the system picks, and shared by later pushes. A null result means
// that listening failed or no connection came in time.
QTcpSocket *tst_UploadsList::push(const QString &name)
{
    if (!m_pushListener) {
        m_pushListener = std::make_unique<QTcpServer>();
        if (!m_pushListener->listen(QHostAddress(QStringLiteral("127.0.0.1"))))
            return nullptr;
    }
    const qint32 index = m_engine->library()->GetFileIDByName(name);
    uploads().PushReceived(index, QStringLiteral("127.0.0.1"), m_pushListener->serverPort(),
                           Servent);
    if (!m_pushListener->waitForNewConnection(WaitMs))
        return nullptr;
    QTcpSocket *connection = m_pushListener->nextPendingConnection();
    m_pushConnections.append(connection);
    return connection;
}

// Each call counts as one refresh. The window's own tick is stopped in startClient(), so the
// number given here is the number the clearing rules see.
void tst_UploadsList::refresh(int times)
{
    for (int i = 0; i < times; ++i)
        uploads().UpdateListview();
}

void tst_UploadsList::select(const QList<const cUpload *> &records, const cUpload *focused)
{
    // Row -1 addresses the whole list, which clears the old selection and focus first. rowOf()
    // also returns -1 for a record without a row, so pass only records that are displayed.
    list().SetRowState(-1, 0);
    for (const cUpload *upload : records)
        list().SetRowState(rowOf(upload), ListControl::StateSelected |
                                              (upload == focused ? ListControl::StateFocused : 0));
}

// Gives the records in the order of the selected rows, not in the order they were passed to
// select(). Comparisons with this list therefore check the sort order too.
QList<const cUpload *> tst_UploadsList::selected() const
{
    QList<const cUpload *> records;
    for (int r : list().GetSelectedRows())
        records.append(uploads().Item(uploads().SortVal(r)));
    return records;
}

void tst_UploadsList::emptyListShowsItsLegends()
{
    startClient(true);
    QCOMPARE(list().GetItemCount(), 0);
    const QList<EmptyListLine> lines = list().rows().emptyListLines();
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.first().text, QStringLiteral("There are currently no uploads"));
    QCOMPARE(lines.at(1).icon, 7);
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("uploads-empty.png"))));
}

void tst_UploadsList::sendingRowShowsItsBar()
{
    startClient(false);
    // At about 4,000 bytes a second the 400,000 bytes of slow.txt take some 100 seconds, well
    // beyond the checks below.
    uploads().setMaximumUploadSpeed(LowRate);
    QProcess *slow = curl(PeerA, QStringLiteral("/get/1/slow.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(record(QStringLiteral("slow.txt")), WaitMs);
    cUpload *sending = record(QStringLiteral("slow.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(sending->upPercentDone > 1, WaitMs);
    // curl exits with 0 although the file is refused, because without its --fail option an HTTP
    // error still counts as a finished transfer.
    QCOMPARE(finished(curl(PeerB, QStringLiteral("/get/9/none.txt"))), 0);
    refresh(1);
    QCOMPARE(list().GetItemCount(), 2);
    const RowDisplay row = list().rows().GetRowDisplay(rowOf(sending));
    QCOMPARE(row.codes.at(1), RowDisplay::PercentBar);
    QCOMPARE(row.colour, RowColours::Green);
    QCOMPARE(row.codes.at(0), sending->upStatusIcon + 7);
    QVERIFY(row.texts.at(2).endsWith(QStringLiteral(" of 400,000")));
    QCOMPARE(row.texts.at(8), PeerA);
    // The list is unsorted and this request came second, so the refusal is in row 1. It has the
    // plain code 0 where the sending row has a bar.
    const RowDisplay refused = list().rows().GetRowDisplay(1);
    QCOMPARE(refused.texts.at(1), QStringLiteral("File Not Found"));
    QCOMPARE(refused.colour, RowColours::Grey);
    QCOMPARE(refused.codes.at(1), 0);
    for (int column : {2, 8})
        list().ShowColumn(column);
    // repaint() paints at once instead of waiting for the event loop, so the shown columns are
    // drawn before the picture is taken.
    m_window->mainList().viewport()->repaint();
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("uploads-sending.png"))));
    slow->kill();
}

void tst_UploadsList::headerClicksAndArrivals()
{
    startClient(false);
    // Four ended uploads, whose shown values no longer change.
    const QList<std::pair<QString, QString>> asked = {{QStringLiteral("c.txt"), PeerA},
                                                      {QStringLiteral("a.txt"), PeerB},
                                                      {QStringLiteral("B.txt"), PeerA},
                                                      {QStringLiteral("none.txt"), PeerB}};
    for (const auto &[name, from] : asked)
        QCOMPARE(finished(curl(from, QStringLiteral("/get/9/") + name,
                               {QStringLiteral("-A"), QStringLiteral("Agent ") + name})),
                 0);
    // curl can end before the engine has let go of its socket. A record counts as ended once
    // upActiveCSocket is null, and the lambda checks first that the record exists.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(asked.begin(), asked.end(),
                                         [&](const auto &ask) {
                                             const cUpload *u = record(ask.first);
                                             return u && !u->upActiveCSocket;
                                         }),
                             WaitMs);
    QCOMPARE(list().GetItemCount(), 4);

    using Key = std::function<QVariant(const cUpload &)>;
    // The position in this list is the column number, so the order must match the columns. The
    // status column is compared by its sort value and not by its text.
    const QList<Key> keys = {
        [](const cUpload &u) { return QVariant(u.upFilename); },
        [](const cUpload &u) { return QVariant(u.GetSortStatusValue()); },
        [](const cUpload &u) { return QVariant(u.upCurrentPosition); },
        [](const cUpload &u) { return QVariant(u.AveSpeed); },
        [](const cUpload &u) { return QVariant(u.upTimeToShow); },
        [](const cUpload &u) { return QVariant(u.upHostAddress); },
        [](const cUpload &u) { return QVariant(u.upLocationName); },
        [](const cUpload &u) { return QVariant(u.upVersion); },
        [](const cUpload &u) { return QVariant(u.upIP); },
    };
    const QHeaderView *header = m_window->mainList().horizontalHeader();
    const auto shownKeys = [&](int column) {
        QVariantList values;
        for (int r = 0; r < list().GetItemCount(); ++r)
            values.append(keys.at(column)(*uploads().Item(uploads().SortVal(r))));
        return values;
    };
    // Compares neighbours and lets equal values pass in both directions. That is needed for a
    // column such as the address, where two peers share four rows.
    const auto ordered = [](const QVariantList &values, bool ascending) {
        for (qsizetype i = 1; i < values.size(); ++i) {
            const auto order = QVariant::compare(values.at(i - 1), values.at(i));
            if (ascending ? order > 0 : order < 0)
                return false;
        }
        return true;
    };
    // Clicks each title three times: the first sorts descending, the second ascending, and the
    // third returns to the order of arrival, where SortVal(r) is r + 1.
    for (int column = 0; column < keys.size(); ++column) {
        if (header->sectionSize(column) == 0)
            list().ShowColumn(column);
        // A click lands only if the title is inside the viewport, so the column is scrolled into
        // view before its position is read.
        m_window->mainList().scrollTo(list().index(0, column));
        const auto click = [&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
        };
        click();
        QVERIFY2(ordered(shownKeys(column), false), qPrintable(QString::number(column)));
        click();
        QVERIFY2(ordered(shownKeys(column), true), qPrintable(QString::number(column)));
        click();
        for (int r = 0; r < 4; ++r)
            QCOMPARE(uploads().SortVal(r), r + 1);
    }
    // Case-sensitive names: B before a before c.
    list().columnClicked(0);
    // The loop above left the list unsorted, so the first click gave descending and this one gives
    // ascending.
    list().columnClicked(0);
    QCOMPARE(uploads().Item(uploads().SortVal(0))->upFilename, QStringLiteral("B.txt"));

    // An arrival while sorted by name ascending: one inserted row, where the search puts it.
    QSignalSpy inserted(&list(), &QAbstractItemModel::rowsInserted);
    // No such file is shared, but a refused request gets a record too. Among B.txt, a.txt, c.txt
    // and none.txt its name belongs after a.txt, at row 2.
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/bb.txt"))), 0);
    QTRY_VERIFY_WITH_TIMEOUT(record(QStringLiteral("bb.txt")), WaitMs);
    QCOMPARE(inserted.size(), 1);
    // The arguments of rowsInserted are the parent, the first row and the last row. Both being 2
    // means a single row was inserted.
    QCOMPARE(inserted.first().at(1).toInt(), 2);
    QCOMPARE(inserted.first().at(2).toInt(), 2);
    QCOMPARE(rowOf(record(QStringLiteral("bb.txt"))), 2);
    QCOMPARE(list().GetItemCount(), 5);
}

void tst_UploadsList::selectionSurvivesSortClearAndSwitch()
{
    startClient(true);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/a.txt"))), 0);
    QTRY_VERIFY_WITH_TIMEOUT(record(QStringLiteral("a.txt")) &&
                                 !record(QStringLiteral("a.txt"))->upActiveCSocket,
                             WaitMs);
    // Set only after a.txt has finished. With the limit at 0 the next two uploads stay open, so
    // the automatic clearing has no reason to take them.
    uploads().setMaximumUploadSpeed(0);
    curl(PeerA, QStringLiteral("/get/9/slow.txt"));
    curl(PeerB, QStringLiteral("/get/9/c.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(record(QStringLiteral("slow.txt")) && record(QStringLiteral("c.txt")),
                             WaitMs);
    const cUpload *slow = record(QStringLiteral("slow.txt"));
    const cUpload *c = record(QStringLiteral("c.txt"));
    // Sorted by name, descending: slow.txt, c.txt, a.txt.
    list().columnClicked(0);
    QCOMPARE(rowOf(slow), 0);
    select({c, slow}, slow);

    // A re-sort, ascending: the selection and the focus follow their records.
    list().columnClicked(0);
    // Ascending gives a.txt, c.txt, slow.txt, so slow.txt moves from row 0 to row 2 and takes the
    // focus along.
    QCOMPARE(rowOf(slow), 2);
    QCOMPARE(selected(), QList<const cUpload *>({c, slow}));
    QCOMPARE(list().GetFocusedRow(), 2);

    // The ended a.txt above them goes at the 4th refresh.
    refresh(3);
    QCOMPARE(list().GetItemCount(), 3);
    refresh(1);
    QCOMPARE(list().GetItemCount(), 2);
    // With a.txt gone from row 0, both remaining rows move up by one. The focus has to go from 2
    // to 1 to stay on slow.txt.
    QCOMPARE(rowOf(slow), 1);
    QCOMPARE(selected(), QList<const cUpload *>({c, slow}));
    QCOMPARE(list().GetFocusedRow(), 1);
    MainListView &view = m_window->mainList();
    // Takes whichever column is at the left edge of the view, so that sideways scrolling does not
    // decide whether the focused row counts as visible.
    const QRect focusedRect =
        view.visualRect(list().index(1, view.horizontalHeader()->logicalIndexAt(0)));
    QVERIFY(view.viewport()->rect().contains(focusedRect));

    // Another list and back.
    m_window->showList(m_engine->connections());
    // While the other list is shown, this one reports nothing selected. Showing it again has to
    // bring back the same records and the same focused row.
    QCOMPARE(list().GetSelectedCount(), 0);
    m_window->showList(uploads());
    QCOMPARE(selected(), QList<const cUpload *>({c, slow}));
    QCOMPARE(list().GetFocusedRow(), 1);
}

// Follows four records through ten refreshes. The push that ended before its transfer goes at the
// third, the finished and the refused downloads go at the fourth, and the push still waiting
// outlasts them all.
void tst_UploadsList::autoClearCounts()
{
    startClient(true);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/a.txt"))), 0);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/none.txt"))), 0);
    QTcpSocket *ended = push(QStringLiteral("B.txt"));
    QTcpSocket *waiting = push(QStringLiteral("c.txt"));
    QVERIFY(ended && waiting);
    // Both pushes must be accepted before one is closed, so that the close is what ends the
    // upload.
    QTRY_COMPARE_WITH_TIMEOUT(record(QStringLiteral("c.txt"))->upStatus, cUpload::Accepted, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(record(QStringLiteral("B.txt"))->upStatus, cUpload::Accepted, WaitMs);
    ended->close();
    QTRY_COMPARE_WITH_TIMEOUT(record(QStringLiteral("B.txt"))->upStatus,
                              cUpload::EndedBeforeTransfer, WaitMs);
    // Counting starts from ended records, so the engine must have released both sockets before the
    // first refresh.
    QTRY_VERIFY_WITH_TIMEOUT(!record(QStringLiteral("a.txt"))->upActiveCSocket &&
                                 !record(QStringLiteral("none.txt"))->upActiveCSocket,
                             WaitMs);
    QCOMPARE(record(QStringLiteral("a.txt"))->upStatus, cUpload::Complete);
    QCOMPARE(record(QStringLiteral("none.txt"))->upStatus, cUpload::FileNotFound);
    QCOMPARE(list().GetItemCount(), 4);

    refresh(2);
    QCOMPARE(uploads().count(), 4);
    refresh(1); // the 3rd: the ended push goes
    QVERIFY(!record(QStringLiteral("B.txt")));
    QVERIFY(record(QStringLiteral("a.txt")) && record(QStringLiteral("none.txt")));
    refresh(1); // the 4th: the transfer and the refusal
    QVERIFY(!record(QStringLiteral("a.txt")));
    QVERIFY(!record(QStringLiteral("none.txt")));
    refresh(6);
    QCOMPARE(uploads().count(), 1);
    QCOMPARE(record(QStringLiteral("c.txt"))->upStatus, cUpload::Accepted);
    QCOMPARE(list().GetItemCount(), 1);

    // Not shown, an ended upload is cleared at once.
    m_window->showList(m_engine->connections());
    waiting->close();
    // No refresh is called here and the tick is stopped, so the record has to go as a result of
    // the connection ending.
    QTRY_COMPARE_WITH_TIMEOUT(uploads().count(), 0, WaitMs);
}

void tst_UploadsList::abort()
{
    startClient(false);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/a.txt"))), 0);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/none.txt"))), 0);
    // Must come after the first two downloads, which need a working rate to finish. From here
    // slow.txt stays in the middle of its transfer.
    uploads().setMaximumUploadSpeed(0);
    QProcess *running = curl(PeerB, QStringLiteral("/get/9/slow.txt"));
    QTcpSocket *pushConnection = push(QStringLiteral("c.txt"));
    QVERIFY(pushConnection);
    QTRY_VERIFY_WITH_TIMEOUT(record(QStringLiteral("slow.txt")) &&
                                 record(QStringLiteral("c.txt"))->upStatus == cUpload::Accepted,
                             WaitMs);
    const cUpload *complete = record(QStringLiteral("a.txt"));
    const cUpload *refused = record(QStringLiteral("none.txt"));
    const cUpload *sending = record(QStringLiteral("slow.txt"));
    const cUpload *pushing = record(QStringLiteral("c.txt"));
    QCOMPARE(sending->upStatus, cUpload::Sending);
    // Selects two ended and two active uploads together. The abort has to change the active ones
    // and leave the status of the ended ones alone.
    select({complete, refused, sending, pushing});
    uploads().AbortSelectedUploads();
    // curl exits with 18 when it receives fewer bytes than it was promised, which shows that the
    // connection was cut in the middle of the file.
    QCOMPARE(finished(running), 18);
    QCOMPARE(sending->upStatus, cUpload::Incomplete);
    QVERIFY(sending->upInfo.contains(QStringLiteral("You aborted the upload")));
    QCOMPARE(pushing->upStatus, cUpload::EndedBeforeTransfer);
    QCOMPARE(complete->upStatus, cUpload::Complete);
    QCOMPARE(refused->upStatus, cUpload::FileNotFound);
    QVERIFY(!complete->upInfo.contains(QStringLiteral("You aborted the upload")));
}

void tst_UploadsList::clearSelectedAndInactive()
{
    startClient(false);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/a.txt"))), 0);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/none.txt"))), 0);
    uploads().setMaximumUploadSpeed(0);
    curl(PeerB, QStringLiteral("/get/9/slow.txt"));
    // A request for the root is recorded under the name MyWebpage.html, which gives a second
    // active upload that is not a shared file.
    curl(PeerB, QStringLiteral("/"));
    QTRY_VERIFY_WITH_TIMEOUT(
        record(QStringLiteral("slow.txt")) && record(QStringLiteral("MyWebpage.html")), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!record(QStringLiteral("none.txt"))->upActiveCSocket, WaitMs);
    const cUpload *slow = record(QStringLiteral("slow.txt"));
    const cUpload *page = record(QStringLiteral("MyWebpage.html"));
    QCOMPARE(page->upStatus, cUpload::Sending);

    // Clear Selected: only the ended one goes; the active one stays selected.
    select({record(QStringLiteral("a.txt")), slow});
    uploads().RemoveSelectedUploads();
    QVERIFY(!record(QStringLiteral("a.txt")));
    // Of the four records only a.txt was both selected and ended, which leaves none.txt, slow.txt
    // and the page.
    QCOMPARE(uploads().count(), 3);
    QCOMPARE(list().GetItemCount(), 3);
    QCOMPARE(selected(), QList<const cUpload *>({slow}));

    // Clear Inactive: every record without a socket; the page still sending stays.
    uploads().ClearCompletedUploads();
    QVERIFY(!record(QStringLiteral("none.txt")));
    QCOMPARE(uploads().count(), 2);
    QCOMPARE(list().GetItemCount(), 2);
    QVERIFY(record(QStringLiteral("MyWebpage.html")));
    QCOMPARE(selected(), QList<const cUpload *>({slow}));
}

void tst_UploadsList::blockSelected()
{
    startClient(false);
    QCOMPARE(finished(curl(PeerB, QStringLiteral("/get/9/a.txt"))), 0);
    QCOMPARE(finished(curl(PeerB, QStringLiteral("/get/9/B.txt"))), 0);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/c.txt"))), 0);
    QTRY_COMPARE_WITH_TIMEOUT(uploads().count(), 3, WaitMs);
    select({record(QStringLiteral("a.txt")), record(QStringLiteral("B.txt"))});
    uploads().IgnoreSelected();
    // Two records from the same peer were selected, yet its address is listed once.
    QCOMPARE(globals().BlockedIPList.items(), QStringList({PeerB}));
    // That address is cut off now; the other is still served.
    QVERIFY(finished(curl(PeerB, QStringLiteral("/get/9/a.txt"))) != 0);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/a.txt"))), 0);
}

void tst_UploadsList::openViewAndInfo()
{
    startClient(false);
    QCOMPARE(finished(curl(PeerB, QStringLiteral("/get/9/run.sh"))), 0);
    QCOMPARE(finished(curl(PeerA, QStringLiteral("/get/9/a.txt"))), 0);
    QTRY_COMPARE_WITH_TIMEOUT(uploads().count(), 2, WaitMs);
    const cUpload *script = record(QStringLiteral("run.sh"));
    const cUpload *text = record(QStringLiteral("a.txt"));

    select({text});
    uploads().OpenSelected();
    QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(sharedPath(QStringLiteral("a.txt")))}));
    QCOMPARE(m_questions, 0);

    // The script: a question first, and No opens nothing.
    m_opened.clear();
    select({script});
    uploads().OpenSelected();
    // The question was asked and answered with No, the value init() puts in m_answer.
    QCOMPARE(m_questions, 1);
    QVERIFY(m_opened.isEmpty());

    // View Website and Connection Info take the first selected row, whatever the focus.
    QSignalSpy info(&uploads(), &cUploadManager::showTransferHistory);
    select({script, text}, script);
    // Looked up through the selected rows instead of assumed, so the checks hold whichever of the
    // two records is displayed first.
    const cUpload *first = uploads().Item(uploads().SortVal(list().GetSelectedRows().first()));
    uploads().ViewWebsite();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(), QStringLiteral("http://%1:6346").arg(first->upIP));
    uploads().GetSelectedUploadInfo();
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.first().first().toString(), first->upInfo);
    // The menu's caption runs the command.
    select({text});
    m_opened.clear();
    // Each menu entry holds a caption and a pointer to a member function. Running the last entry
    // through that pointer must do the same as calling ViewWebsite(), here for the address a.txt
    // was sent to.
    const QList<cUploadManager::Command> &menu = cUploadManager::menuCommands();
    QCOMPARE(menu.size(), 7);
    QCOMPARE(menu.last().caption, QStringLiteral("View Selected &Website"));
    (uploads().*menu.last().run)();
    QCOMPARE(m_opened, QList<QUrl>({QUrl(QStringLiteral("http://127.0.0.3:6346"))}));
}

// The test class is declared in this source file, so the output of moc has to be included after it
// for its slots to be found.
QTEST_MAIN(tst_UploadsList)
#include "tst_uploadslist.moc"
