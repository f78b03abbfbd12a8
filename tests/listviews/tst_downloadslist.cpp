/*
 * Exercises the downloads list from both ends: a test changes download records through the manager
 * or clicks the header of a real view, then compares the rows the list shows with the manager's
 * own collection. Transfers run against scripted peers, so a record reaches a wanted status
 * through real replies. Tables in the _data functions hold the starting selection and the expected
 * outcome for their tests. Settings and on-disk files that start-up reads have to be in place
 * before the screen is opened or the session is loaded, and paths or keys of records that may
 * vanish are copied beforehand.
 */
#include "downloadfiles.h"
#include "downloadsfile.h"
#include "downloadslistrows.h"
#include "downloadsscreen.h"
#include "fakelist.h"
#include "urlopener.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The key a column orders by, as the list shows it.
std::optional<SortKey> keyOf(const cDownload &d, int column)
{
    // Sizes and counts become integer keys, while status and speed become doubles and the rest
    // text, so two keys of one column have the same kind. sortCycle dereferences the result
    // unchecked for columns 0 to 9, so a new column needs a case here before that loop is
    // extended.
    switch (column) {
    case 0:
        return SortKey(d.displayName());
    case 1:
        return SortKey(double(d.GetSortStatusValue()));
    case 2:
        return SortKey(qint64(d.downServerCount));
    case 3:
        return SortKey(d.downCurrentSize);
    case 4:
        return SortKey(double(d.downSpeed));
    case 5:
        return SortKey(qint64(d.downTimeToShow));
    case 6:
        return SortKey(d.downHostAddress);
    case 7:
        return SortKey(d.downLocationName);
    case 8:
        return SortKey(d.downVersion);
    case 9:
        return SortKey(d.CurrentServer.dlsIP);
    default:
        return std::nullopt;
    }
}

// Splitting an empty QString yields a list holding one empty string, not an empty list. The early
// return keeps an empty table cell from turning into a nameless download.
QStringList split(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
}

// A socket file at the path, left behind once the socket is closed.
bool bindSocketFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Zeroing the whole structure also supplies the null that ends the path, because the copy
    // below leaves it out.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Using >= instead of > reserves one byte for that ending null; a longer path is reported as
    // failure, not cut short.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // It is bind that creates the file, and it fails if something already exists at the path. The
    // result is kept so that the descriptor is closed in both cases; closing does not remove the
    // file.
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

// The downloads list over a real download manager in the stand-in window: rows by status, the
// header's sort cycle, placement of new downloads, the selection kept in the records, the
// saved sort at start-up, the commands on the selected downloads, and the row of a finished
// file the download folder could not take.
class tst_DownloadsList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, apart from the ones ending in _data, which fill the
    // table for the slot of the same stem.
    void emptyList();
    void rowsByStatus();
    void sortCycle();
    void newDownloadsAtTheirRows();
    void selectionKept();
    void savedSortAtStartUp();
    void commands_data();
    void commands();
    void openFiles_data();
    void openFiles();
    void unmovedFile_data();
    void unmovedFile();
    void viewWebsite_data();
    void viewWebsite();
    void focusedRowRequests();

private:
    // An ordinary private method, not a slot, so the test runner does not take it for a test.
    void clickHeader(DownloadsScreen &screen, int column);
};

// Sends a real mouse click, so the header's own handling decides the next sort state. The click
// lands in the middle of the section, away from the resize handles at its edges: a section at 100
// that is 60 wide is clicked at 130. The column must be inside the viewport, since the position is
// relative to it.
void tst_DownloadsList::clickHeader(DownloadsScreen &screen, int column)
{
    QHeaderView *header = screen.view().horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Checks the text shown in place of rows, by sorting its lines into icon lines and colour legend
// lines and comparing both lists in order.
void tst_DownloadsList::emptyList()
{
    DownloadsScreen screen;
    screen.open();
    QCOMPARE(screen.list().GetItemCount(), 0);
    const QList<EmptyListLine> lines = screen.list().rows().emptyListLines();
    QCOMPARE(lines.first().text, QStringLiteral("There are currently no downloads"));
    QCOMPARE(lines.first().position, QPoint(4, 4));
    QList<int> icons;
    QStringList colours;
    for (const EmptyListLine &line : lines) {
        // A line with an icon counts as an icon line whatever its legend flag says; lines with
        // neither, such as the heading, are passed over. Of a legend line only the first word, the
        // colour's name, is kept.
        if (line.icon > 0)
            icons.append(line.icon);
        else if (line.legend)
            colours.append(line.text.section(QLatin1Char(' '), 0, 0));
    }
    QCOMPARE(icons, QList<int>({19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    QCOMPARE(colours, QStringList({"Black", "Grey", "Green", "Blue", "Red"}));
    QVERIFY(screen.window->grab().save(screenshotPath(QStringLiteral("downloads-empty.png"))));
}

// Compares the display of one record per status with a table, then looks closer at cells that
// depend on size, address or progress. The rows are found by name, so the table's order does not
// matter.
void tst_DownloadsList::rowsByStatus()
{
    DownloadsScreen screen;
    screen.open();
    screen.makeEveryStatus();
    // A web link before its reply: size unknown.
    cDownloadServer link = screen.f.source(cDownloadServer::WebLinkFileID);
    link.dlsIP = QStringLiteral("http://127.0.0.1:%1/files/link.bin").arg(screen.f.http.port());
    // Added after queued.bin and queued2.bin, this download is third in the queue. That is why the
    // table expects "Queued: 1 of 3" for the first and "Queued: 3 of 3" for this one.
    screen.manager().AddNewDownload("link.bin", -1, {link});

    struct Expected
    {
        const char *name;
        const char *status;
        int icon;
        quint32 colour;
    };
    // live.bin is absent because its status cell holds a changing percentage; it is checked
    // separately further down.
    const Expected table[] = {
        {"connecting.bin", "Connecting", 19, RowColours::Black},
        {"push.bin", "Sent push", 20, RowColours::Black},
        {"handshake.bin", "Handshaking", 21, RowColours::Black},
        {"queued.bin", "Queued: 1 of 3", 23, RowColours::Grey},
        {"busy.bin", "Host is busy, waiting", 24, RowColours::Grey},
        {"done.bin", "Completed", 25, RowColours::Blue},
        // Its file is not in the download folder: not shown as complete.
        {"stuck.bin", "Unable to move temp file: Cannot make the folder %1 (Not a directory)", 29,
         RowColours::Red},
        {"aborted.bin", "Aborted", 26, RowColours::Red},
        {"timedout.bin", "Timed out", 27, RowColours::Red},
        {"gone.bin", "They are no longer sharing this file", 28, RowColours::Red},
        {"cut.bin", "Incomplete", 29, RowColours::Red},
        {"rejected.bin", "Connection rejected, waiting", 30, RowColours::Grey},
        {"noresume.bin", "Resume not supported", 31, RowColours::Black},
        {"link.bin", "Queued: 3 of 3", 23, RowColours::Grey},
    };
    ListRows &rows = screen.list().rows();
    for (const Expected &expected : table) {
        const QString name = QString::fromLatin1(expected.name);
        const RowDisplay row = rows.GetRowDisplay(screen.rowOf(name));
        // One text per column, also where the text is blank, so the fixed column indexes used
        // below are valid.
        QCOMPARE(row.texts.size(), 10);
        QCOMPARE(row.texts.at(0), name);
        // %1: the download folder that could not be made.
        QCOMPARE(
            row.texts.at(1),
            QString::fromLatin1(expected.status).replace(QStringLiteral("%1"), screen.blocker()));
        QCOMPARE(row.codes.at(0), expected.icon);
        // Zero means the status cell is plain text; only the row in transfer carries PercentBar
        // here.
        QCOMPARE(row.codes.at(1), 0);
        QCOMPARE(row.colour, expected.colour);
    }
    const RowDisplay linkRow = rows.GetRowDisplay(screen.rowOf(QStringLiteral("link.bin")));
    // With no bytes received and no known size, a dash stands for the amount and nothing follows
    // "of".
    QCOMPARE(linkRow.texts.at(3), QStringLiteral("- of "));
    // For a web link the address field holds the whole URL, and the port is still appended to it
    // in the cell.
    QCOMPARE(linkRow.texts.at(9), link.dlsIP + QStringLiteral(":%1").arg(link.dlsPort));
    const RowDisplay cut = rows.GetRowDisplay(screen.rowOf(QStringLiteral("cut.bin")));
    QCOMPARE(cut.texts.at(2), QStringLiteral("1"));
    QCOMPARE(cut.texts.at(3), QStringLiteral("200 of 1,000"));
    QCOMPARE(cut.texts.at(9), QStringLiteral("127.0.0.1:%1").arg(screen.f.http.port()));
    QCOMPARE(cut.codes.at(7), screen.byName("cut.bin")->downLocationID - 7064);
    // Outside the order: empty and black.
    const RowDisplay none = rows.GetRowDisplay(screen.list().GetItemCount());
    // The result for a row past the end is ten empty strings, not an empty list, so indexing by
    // column still works.
    QCOMPARE(none.texts, QStringList(10, QString()));
    QCOMPARE(none.colour, RowColours::Black);

    // Downloading: the percentage bar, once the second's figures are in.
    const int liveRow = screen.rowOf(QStringLiteral("live.bin"));
    // The figure is polled because it arrives with a later tick. The row number found above stays
    // valid meanwhile, as nothing is added, removed or sorted.
    QTRY_COMPARE_WITH_TIMEOUT(rows.GetRowDisplay(liveRow).texts.at(1), QStringLiteral("10"),
                              WaitMs);
    QCOMPARE(rows.GetRowDisplay(liveRow).codes.at(1), RowDisplay::PercentBar);
    QCOMPARE(rows.GetRowDisplay(liveRow).codes.at(0), 22);
    QCOMPARE(rows.GetRowDisplay(liveRow).colour, RowColours::Green);
    // The IP column fits the address alone.
    const double ipWidth =
        rows.GetBestColumnWidth(9, [](const QString &text) { return int(text.size()); });
    // The measure counts characters, so the expected width is the longest address plus 12. With a
    // five-digit port the link's URL has 37 characters, giving 49; the port that the cell appends
    // is not counted.
    QCOMPARE(ipWidth, double(link.dlsIP.size() + 12));

    screen.view().resize(1100, screen.view().height());
    screen.window->resize(1100, 460);
    QVERIFY(screen.window->grab().save(screenshotPath(QStringLiteral("downloads-rows.png"))));
}

// Clicks every column three times and checks the cycle: descending, ascending, then back to
// arrival order.
void tst_DownloadsList::sortCycle()
{
    DownloadsScreen screen;
    // No tick while the test runs: shown values stand still between a click and the check.
    TimeScale::setFactor(100);
    screen.open();
    screen.window->resize(1200, 460);
    screen.makeEveryStatus();
    // connecting.bin moves on to handshaking without any action by the test. Waiting for that
    // first keeps its status key from changing between a sort and the comparison.
    QVERIFY(screen.reach(QStringLiteral("connecting.bin"), cDownload::StatusHandshaking));
    // Taken before any click, this is the order that the third click on a column has to restore.
    const QStringList arrival = screen.shownNames();
    for (int column = 0; column < 10; ++column) {
        // Direction 0 is descending and 1 ascending, in the order in which the clicks produce
        // them.
        for (int direction : {0, 1}) {
            clickHeader(screen, column);
            QVERIFY(screen.list().Sorted());
            QCOMPARE(screen.list().SortOrder(), direction);
            // Comparing neighbours is enough to prove the whole order, so the loop starts at row 1
            // and looks back one row.
            for (int row = 1; row < screen.list().GetItemCount(); ++row) {
                const cDownload &above = *screen.byName(screen.nameAt(row - 1));
                const cDownload &below = *screen.byName(screen.nameAt(row));
                const int order =
                    DisplayOrder::compareKeys(*keyOf(above, column), *keyOf(below, column));
                // Equal keys compare as 0 and pass in both directions, so the order among ties is
                // left open.
                QVERIFY2(
                    direction == 0 ? order >= 0 : order <= 0,
                    qPrintable(
                        QStringLiteral("column %1 rows %2, %3").arg(column).arg(row - 1).arg(row)));
            }
        }
        clickHeader(screen, column);
        QVERIFY(!screen.list().Sorted());
        QCOMPARE(screen.shownNames(), arrival);
    }
}

// Adds names one by one to a list sorted ascending, and keeps a plain list beside it as the model
// of where each one should land.
void tst_DownloadsList::newDownloadsAtTheirRows()
{
    DownloadsScreen screen;
    screen.open();
    clickHeader(screen, 0);
    clickHeader(screen, 0); // ascending
    QSignalSpy inserted(&screen.list(), &QAbstractItemModel::rowsInserted);
    // The repeated names test ties, and "C" tests case: by character code it comes before "a", so
    // the last name goes to row 0 and not next to "c".
    const QStringList names = {"m", "c", "x", "c", "a", "z", "m", "C"};
    QStringList shown;
    int suffix = 0;
    for (const QString &name : names) {
        // Same name, other size: another download whose name ties.
        screen.f.add(name.toUtf8(), ++suffix);
        // upper_bound gives the place after equal names, so a later tie goes below the earlier
        // one. After m, c and x the list is c, m, x, and the second "c" is expected at row 1.
        const int expected =
            int(std::upper_bound(shown.begin(), shown.end(), name) - shown.begin());
        shown.insert(expected, name);
        // Exactly one insertion signal per download; a model reset or a second signal would fail
        // here.
        QCOMPARE(inserted.size(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row, equal when a single
        // row is inserted.
        QCOMPARE(inserted.first().at(1).toInt(), expected);
        QCOMPARE(inserted.first().at(2).toInt(), expected);
        inserted.clear();
        // The new one is the last record, and the row shows it.
        QCOMPARE(screen.manager().SortVal(expected), int(screen.manager().downloads().size()));
    }
    QCOMPARE(screen.shownNames(), shown);
    QCOMPARE(screen.list().GetItemCount(), names.size());
}

// Selection and focus must follow the downloads, not the row numbers, when rows are re-sorted,
// removed or replaced by another list.
void tst_DownloadsList::selectionKept()
{
    // Another list to switch to; it outlives the window that shows it.
    FakeOwner other;
    other.setRecords(3);
    FakeRows otherRows(other);
    DownloadsScreen screen;
    screen.open();
    screen.window->resize(760, 240); // a few rows visible
    for (int i = 0; i < 30; ++i)
        screen.f.add(QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0')).toUtf8(), 10);
    // The list is still in arrival order, so rows 2 and 5 are f02.bin and f05.bin.
    const QString second = screen.nameAt(2);
    const QString fifth = screen.nameAt(5);
    screen.select({second, fifth}, fifth);

    // Tests three things after a step: the same two names are selected, the same one has focus,
    // and its first cell lies wholly inside the viewport. A failed QVERIFY2 returns only from this
    // lambda, so the later steps still run, and the step's text tells them apart.
    const auto check = [&](const char *step) {
        QStringList selected;
        for (int row : screen.list().GetSelectedRows())
            selected.append(screen.nameAt(row));
        // Rows come back in list order, which a descending sort reverses, so the names are sorted
        // before comparing.
        selected.sort();
        QVERIFY2(selected == QStringList({second, fifth}), step);
        const int focused = screen.list().GetFocusedRow();
        QVERIFY2(screen.nameAt(focused) == fifth, step);
        const QRect rect = screen.view().visualRect(screen.list().index(focused, 0));
        QVERIFY2(screen.view().viewport()->rect().contains(rect), step);
    };

    clickHeader(screen, 0); // descending: the focused row moves far down
    // Descending, f29.bin is at row 0 and f05.bin at row 24, far below the few visible rows. The
    // list therefore has to scroll for the focused row to be seen.
    QVERIFY(screen.rowOf(fifth) > 20);
    check("re-sort");

    // A completed transfer cleared away while the list is shown.
    screen.manager().setAutoClearCompleted(true);
    // In descending order zz.bin goes to row 0, so its arrival and removal shift both selected
    // rows down by one and up again.
    cDownload *done = screen.f.add("zz.bin", 20);
    QVERIFY(done);
    // The key is copied because the record is removed once the transfer completes; from then on it
    // can only be looked up by key, not through the pointer.
    const QString key = done->downKey;
    screen.manager().StartQueuedDownload(*done);
    ScriptedPeer *peer = screen.nextPeer();
    QVERIFY(peer);
    peer->send(okHead(20) + pattern(20));
    QTRY_VERIFY_WITH_TIMEOUT(!screen.manager().download(key), WaitMs);
    QCOMPARE(screen.list().GetItemCount(), 30);
    check("removal");

    // Another list and back.
    screen.window->addList(otherRows);
    screen.window->showList(other);
    // The other list has a selection of its own, so the two selected downloads must not carry over
    // to its rows.
    QCOMPARE(screen.list().GetSelectedCount(), 0);
    // Scrolling to the top puts the focused row out of sight, so the last check passes only if
    // switching back scrolls to it again.
    screen.view().verticalScrollBar()->setValue(0);
    screen.window->showList(screen.manager());
    check("screen change");
}

// A saved sort is restored to the header and the sort state, but loading does not reorder the
// records; they keep the order of the file until a click sorts them.
void tst_DownloadsList::savedSortAtStartUp()
{
    DownloadsScreen screen;
    Globals &g = globals();
    // These settings go in before the screen opens, since the sort is taken up at start-up.
    g.DownloadsSortOn = true;
    g.DownloadsSortColumn = 0;
    g.DownloadsSortDirection = 1;
    QList<DownloadsFile::Entry> entries;
    for (const char *name : {"c.bin", "a.bin", "b.bin"}) {
        DownloadsFile::Entry entry;
        entry.name = name;
        entry.size = 10;
        entry.sources.append(screen.f.source());
        entries.append(entry);
    }
    // The session file must exist before the load call below, which is what turns its entries into
    // downloads.
    writeFile(g.ProgramFolder + QStringLiteral("/downloads.txt"), DownloadsFile::write(entries));
    screen.open();
    screen.manager().LoadDownloadsFromLastSession();
    QCOMPARE(screen.shownNames(), QStringList({"c.bin", "a.bin", "b.bin"}));
    const QHeaderView *header = screen.view().horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A new one is placed by the search over the rows as they stand.
    screen.f.add("b2.bin", 10);
    // The search expects sorted rows, and these are not. Halving three rows meets a.bin and then
    // b.bin, both smaller than b2.bin, so the new row goes to the end without c.bin being looked
    // at.
    QCOMPARE(screen.shownNames(), QStringList({"c.bin", "a.bin", "b.bin", "b2.bin"}));
    // The next click on the column sorts from there.
    clickHeader(screen, 1);
    // Column 0 is ascending again after the detour through column 1. This differs from a click on
    // an unsorted list, which starts descending in sortCycle.
    clickHeader(screen, 0);
    QCOMPARE(screen.list().SortOrder(), 1);
    QCOMPARE(screen.shownNames(), QStringList({"a.bin", "b.bin", "b2.bin", "c.bin"}));
}

// Names are written without ".bin". An empty "selected" or "focused" leaves that part of the
// selection unset, and "queue" lists only the records still queued after the command.
void tst_DownloadsList::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("after"); // name:status of every record in collection order
    QTest::addColumn<QString>("tempsLeft");
    QTest::addColumn<QString>("queue"); // name:position, in queue order

    // The records as makeEveryStatus leaves them, with the status number after the colon. done and
    // stuck share status 6: whether the file could be moved is kept apart from the status.
    const QString all = QStringLiteral(
        "connecting:0 push:1 handshake:2 live:3 queued:4 busy:5 done:6 stuck:6 aborted:7 "
        "timedout:8 gone:9 cut:10 rejected:11 noresume:12 queued2:4");
    // connecting, push and handshake have received nothing and have no temp file, and the file of
    // done has already been moved out.
    const QString allTemps =
        QStringLiteral("live queued busy stuck aborted timedout gone cut rejected noresume "
                       "queued2");
    // Builds an expected result from the starting records by replacing the named ones: "push:7"
    // turns "push:1" into "push:7". The status "x" marks a record for removal. A name that matches
    // no record changes nothing, so a misspelt one shows up as a failed comparison.
    auto with = [&](QStringList changes) {
        QStringList records = split(all);
        for (const QString &change : changes) {
            const QString name = change.section(':', 0, 0);
            for (QString &record : records)
                if (record.section(':', 0, 0) == name)
                    record = change;
        }
        records.removeIf([](const QString &record) { return record.endsWith(":x"); });
        return records.join(' ');
    };

    // done is finished and stays as it is. With queued out of the queue, queued2 moves from
    // position 2 to 1, and the partial files are kept.
    QTest::newRow("abort selected")
        << "abort"
        << "push live queued done busy"
        << "" << with({"push:7", "live:7", "queued:7", "busy:7"}) << allTemps << "queued2:1";
    // Forcing starts queued and aborted records alike, while those already active or finished are
    // left alone.
    QTest::newRow("force beyond the limit")
        << "force"
        << "connecting queued live done aborted queued2"
        << "" << with({"queued:0", "aborted:0", "queued2:0"}) << allTemps << "";
    // queued keeps its place at the front, and busy, aborted and rejected line up behind queued2
    // in positions 3 to 5. live and done are not queued again.
    QTest::newRow("queue selected") << "queue"
                                    << "live done busy aborted rejected queued"
                                    << "" << with({"busy:4", "aborted:4", "rejected:4"}) << allTemps
                                    << "queued:1 queued2:2 busy:3 aborted:4 rejected:5";
    // The command code raises the limit to one above the current count, so a single slot is free:
    // queued starts and queued2 moves up.
    QTest::newRow("queue with nothing selected starts up to the limit")
        << "queue+1"
        << ""
        << "" << with({"queued:0"}) << allTemps << "queued2:1";
    // A running transfer survives a plain clear. Temp files go with their rows, except that of
    // stuck, which is a whole finished download.
    QTest::newRow("clear selected")
        << "clear"
        << "live queued busy done stuck aborted"
        << "" << with({"queued:x", "busy:x", "done:x", "stuck:x", "aborted:x"})
        << "live stuck timedout gone cut rejected noresume queued2"
        << "queued2:1";
    QTest::newRow("clear inactive keeps an unmoved finished file's row")
        << "inactive"
        << ""
        << ""
        << "connecting:0 push:1 handshake:2 live:3 stuck:6"
        << "live stuck"
        << "";
    // Unlike a plain clear this takes the running transfer too, along with its temp file; the
    // finished file of stuck is still kept.
    QTest::newRow("abort and clear selected")
        << "abortclear"
        << "live queued stuck gone"
        << "" << with({"live:x", "queued:x", "stuck:x", "gone:x"})
        << "busy stuck aborted timedout cut rejected noresume queued2"
        << "queued2:1";
    // Aborted records count as completed here, but stuck does not, although its status is 6.
    QTest::newRow("clear completed")
        << "completed"
        << ""
        << "" << with({"done:x", "aborted:x"})
        << "live queued busy stuck timedout gone cut rejected noresume queued2"
        << "queued:1 queued2:2";
    // Stopping everything gives status 10, as cut has, where aborting a selection gives 7. Queued
    // downloads are not active and stay queued.
    QTest::newRow("abort all active")
        << "abortall"
        << ""
        << "" << with({"connecting:10", "push:10", "handshake:10", "live:10"}) << allTemps
        << "queued:1 queued2:2";
    // Only the file goes: busy keeps its row and its status.
    QTest::newRow("delete temp file of the focused")
        << "deletetemp"
        << ""
        << "busy" << all << "live queued stuck aborted timedout gone cut rejected noresume queued2"
        << "queued:1 queued2:2";
    // stuck had status 6 before, so the records look unchanged; the missing temp file and the
    // checks at the end of the test show the move.
    QTest::newRow("move the focused finished file") << "movetemp"
                                                    << ""
                                                    << "stuck" << all
                                                    << "live queued busy aborted timedout gone cut "
                                                       "rejected noresume queued2"
                                                    << "queued:1 queued2:2";
}

void tst_DownloadsList::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, selected);
    QFETCH(QString, focused);
    QFETCH(QString, after);
    QFETCH(QString, tempsLeft);
    QFETCH(QString, queue);

    DownloadsScreen screen;
    screen.open();
    const auto full = [](const QString &name) { return name + QStringLiteral(".bin"); };
    // Temp files as they stand before the command, and the one finished file.
    screen.makeEveryStatus();
    // Paths are collected before the command runs, because a cleared record takes its path with
    // it. The map's keys come out sorted, which is why the expected names are sorted before they
    // are compared.
    QMap<QString, QString> temps;
    for (const QString &name : DownloadsScreen::statusNames()) {
        const QString path = screen.byName(name)->downTempFileName;
        if (!path.isEmpty())
            temps.insert(name.chopped(4), path);
    }
    QStringList selection;
    for (const QString &name : split(selected))
        selection.append(full(name));
    screen.select(selection, focused.isEmpty() ? QString() : full(focused));

    cDownloadManager &m = screen.manager();
    const QString stuckFile = temps.value(QStringLiteral("stuck"));
    if (command == QLatin1String("abort"))
        m.AbortSelectedDownloads();
    else if (command == QLatin1String("force"))
        m.ForceDownloadNow();
    else if (command == QLatin1String("queue"))
        m.ResumeSelectedDownloads();
    else if (command == QLatin1String("queue+1")) {
        // DownloadCount is read at this moment, so the limit is one above the number counted now,
        // whatever makeEveryStatus has started.
        m.InitializeDownloadStuff(false, false, int(cStat::instance().DownloadCount) + 1, 2, 20,
                                  false);
        m.ResumeSelectedDownloads();
    } else if (command == QLatin1String("clear"))
        m.RemoveSelectedDownloads();
    else if (command == QLatin1String("inactive"))
        m.ClearAllDownloads();
    else if (command == QLatin1String("abortclear"))
        m.AbortAndClearDownloads();
    else if (command == QLatin1String("completed"))
        m.ClearCompletedDownloads();
    else if (command == QLatin1String("abortall"))
        m.AbortAllActiveDownloads();
    else if (command == QLatin1String("deletetemp"))
        m.DeleteTempSelectedDownloads(false);
    else if (command == QLatin1String("movetemp"))
        m.DeleteTempSelectedDownloads(true);
    else
        QFAIL("unknown command");

    QStringList records;
    QStringList queued;
    for (const cDownload *d : m.downloads()) {
        const QString name = d->displayName().chopped(4);
        records.append(name + u':' + QString::number(d->downStatus()));
        if (d->downStatus() == cDownload::StatusQueued)
            queued.append(name + u':' + QString::number(d->QueuePosition));
    }
    // Collection order need not be queue order, so the entries are sorted by position, as numbers
    // so that 10 would follow 9.
    std::sort(queued.begin(), queued.end(), [](const QString &a, const QString &b) {
        return a.section(u':', 1).toInt() < b.section(u':', 1).toInt();
    });
    QCOMPARE(records.join(' '), after);
    QCOMPARE(queued.join(' '), queue);
    // The manager's own count has to agree with the records whose status is queued.
    QCOMPARE(m.QueueCount(), queued.size());
    QStringList left;
    for (auto it = temps.cbegin(); it != temps.cend(); ++it)
        if (QFile::exists(it.value()))
            left.append(it.key());
    QStringList expectedLeft = split(tempsLeft);
    expectedLeft.sort();
    QCOMPARE(left, expectedLeft);
    // The list follows the collection, every record on one row.
    QCOMPARE(screen.list().GetItemCount(), int(m.downloads().size()));
    // Both sides are sorted, as only the set of names matters here, not their order.
    QStringList shown = screen.shownNames();
    shown.sort();
    QStringList names;
    for (const cDownload *d : m.downloads())
        names.append(d->displayName());
    names.sort();
    QCOMPARE(shown, names);
    // A clear that takes the row of an unmoved finished file says where the file stays.
    const auto tellsWhereStuckStays = [&](const Prompt::Question &question) {
        return question.text.contains(stuckFile);
    };
    const bool stuckRowCleared = !screen.byName("stuck.bin");
    // Checked for every command: one question naming the file if the row of stuck was cleared,
    // none if it is still there.
    QCOMPARE(
        std::count_if(screen.f.questions.cbegin(), screen.f.questions.cend(), tellsWhereStuckStays),
        stuckRowCleared ? 1 : 0);
    if (command == QLatin1String("movetemp")) {
        QVERIFY(!screen.byName("stuck.bin")->bCantMoveFile);
        QVERIFY(QFile::exists(globals().DownloadsDirectory + QStringLiteral("/stuck.bin")));
    }
}

// "questions" counts prompts: a partial file and a script each ask once, while a finished ordinary
// file and a failed move's file open straight away.
void tst_DownloadsList::openFiles_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("opened"); // done/<file> or temp/<download>
    QTest::addColumn<int>("questions");

    QTest::newRow("finished file") << "done.bin" << true << "done/done.bin" << 0;
    QTest::newRow("partial file, yes") << "live.bin" << true << "temp/live.bin" << 1;
    QTest::newRow("partial file, no") << "live.bin" << false << "" << 1;
    // Neither has a file yet, so nothing is opened and no question is asked.
    QTest::newRow("nothing on disk yet") << "push.bin handshake.bin" << true << "" << 0;
    QTest::newRow("failed move: the temp file") << "stuck.bin" << true << "temp/stuck.bin" << 0;
    QTest::newRow("script, yes") << "run.sh" << true << "done/run.sh" << 1;
    QTest::newRow("script, no") << "run.sh" << false << "" << 1;
    // The names are given in the opposite order to the rows, to show that files open by row and
    // not by order of selection.
    QTest::newRow("rows in ascending order")
        << "stuck.bin done.bin" << true << "done/done.bin temp/stuck.bin" << 0;
}

void tst_DownloadsList::openFiles()
{
    QFETCH(QString, selected);
    QFETCH(bool, yes);
    QFETCH(QString, opened);
    QFETCH(int, questions);

    QList<QUrl> urls;
    // The handler records the URLs in place of a real opener and refers to a local list. It is
    // therefore taken out again before the comparisons, where a failure would leave the function.
    UrlOpener::setHandler([&](const QUrl &url) {
        urls.append(url);
        return true;
    });
    DownloadsScreen screen;
    screen.open();
    screen.makeEveryStatus();
    // A finished script.
    cDownload *script = screen.f.add("run.sh", 20);
    screen.manager().StartQueuedDownload(*script);
    ScriptedPeer *peer = screen.nextPeer();
    QVERIFY(peer);
    peer->send(okHead(20) + "#!/bin/sh\necho hello\n\n");
    QVERIFY(screen.reach(QStringLiteral("run.sh"), cDownload::StatusCompleted));

    QList<QUrl> expected;
    for (const QString &target : split(opened)) {
        const QString where = target.section(u'/', 0, 0);
        const QString what = target.section(u'/', 1);
        // "done/run.sh" becomes a path in the download folder, while "temp/live.bin" takes the
        // path stored in that record.
        expected.append(QUrl::fromLocalFile(where == QLatin1String("done")
                                                ? globals().DownloadsDirectory + u'/' + what
                                                : screen.byName(what)->downTempFileName));
    }
    // The answer is set first because the question is put while the open command runs.
    screen.f.answer = yes ? Prompt::Answer::Yes : Prompt::Answer::No;
    screen.select(split(selected));
    screen.manager().OpenSelectedDownloads();
    UrlOpener::setHandler({});
    QCOMPARE(urls, expected);
    QCOMPARE(screen.f.questions.size(), questions);
    for (const QUrl &url : std::as_const(urls))
        QVERIFY(QFile::exists(url.toLocalFile()));
}

void tst_DownloadsList::unmovedFile_data()
{
    QTest::addColumn<QString>("inTheWay"); // what keeps the file out of the download folder
    QTest::addColumn<QString>("why");      // %1 the download folder

    QTest::newRow("a file") << "file"
                            << "Cannot make the folder %1 (Not a directory)";
    QTest::newRow("another user's link to a folder")
        << "link"
        << "Cannot make the folder %1 (a link made by another user)";
    QTest::newRow("a FIFO") << "FIFO"
                            << "Cannot make the folder %1 (Not a directory)";
    QTest::newRow("a socket") << "socket"
                              << "Cannot make the folder %1 (Not a directory)";
    // Here the folder itself is usable, and it is the file names inside it that run out.
    QTest::newRow("every name taken") << "names"
                                      << "Every name is taken";
}

// Whatever keeps the finished file out of the download folder, its row and standard error say
// why, as Connection Info does, and the file stays whole in the temporary folder; once the
// way is clear, a retried move puts it in place and the reason goes.
void tst_DownloadsList::unmovedFile()
{
    QFETCH(QString, inTheWay);
    QFETCH(QString, why);
    DownloadsScreen screen;
    screen.open();
    const QString folder = globals().DownloadsDirectory;
    const QByteArray encoded = QFile::encodeName(folder);
    why.replace(QStringLiteral("%1"), folder);
    // Where another user's link leads: a folder the move could use, were the link followed.
    const QString elsewhere = screen.f.home.filePath(QStringLiteral("elsewhere"));
    // This folder has to exist, so that a move which followed the link would succeed and be
    // noticed.
    QVERIFY(QDir().mkpath(elsewhere));
    if (inTheWay == QLatin1String("file")) {
        writeFile(folder, "a file, not a folder");
    } else if (inTheWay == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, folder));
        // lchown changes the owner of the link itself, where chown would change the folder it
        // leads to. Giving a file to another user needs privileges, so this row depends on running
        // with them.
        QCOMPARE(::lchown(encoded.constData(), 65533, 65533), 0);
    } else if (inTheWay == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(encoded.constData(), 0666), 0);
    } else if (inTheWay == QLatin1String("socket")) {
        QVERIFY(bindSocketFile(folder));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // The bound is inclusive: the plain name and all the numbered ones up to MoveRetries are
        // taken. One name left free would let the move succeed.
        for (int i = 0; i <= DownloadFiles::MoveRetries; ++i)
            writeFile(folder + u'/' + DownloadFiles::numberedName(QStringLiteral("kept.bin"), i),
                      "old");
    }

    // One line on standard error for the failed move, naming the temporary file.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(
            QLatin1Char('^') +
            QRegularExpression::escape(QStringLiteral("Corvalen: cannot move ") +
                                       globals().TempDirectory + u'/') +
            QStringLiteral("[0-9]+kept\\.bin") +
            QRegularExpression::escape(QStringLiteral(" into %1: %2").arg(folder, why)) +
            QLatin1Char('$')));
    // Together with the expected message above, this demands exactly one such warning: a missing
    // one fails the test, and so does a second.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot move")));
    const QByteArray body = pattern(DownloadsScreen::FileSize);
    cDownload *d = screen.f.add("kept.bin", body.size());
    QVERIFY(d);
    screen.manager().StartQueuedDownload(*d);
    ScriptedPeer *peer = screen.nextPeer();
    QVERIFY(peer);
    peer->send(okHead(body.size()) + body);
    QVERIFY(screen.reach(QStringLiteral("kept.bin"), cDownload::StatusCompleted));
    // The status says completed although the move failed; this separate state is what turns the
    // row red.
    QVERIFY(d->finishedButUnmoved());

    ListRows &rows = screen.list().rows();
    const RowDisplay row = rows.GetRowDisplay(screen.rowOf(QStringLiteral("kept.bin")));
    QCOMPARE(row.texts.at(1), QStringLiteral("Unable to move temp file: ") + why);
    QCOMPARE(row.codes.at(0), 29); // the incomplete icon
    QCOMPARE(row.colour, RowColours::Red);

    QSignalSpy infos(&screen.manager(), &cDownloadManager::infoRequested);
    // Nothing is selected, only focused, which is enough for ShowInfo.
    screen.select({}, QStringLiteral("kept.bin"));
    screen.manager().ShowInfo();
    QCOMPARE(infos.size(), 1);
    // The signal carries the whole log, and the failed move must be its last line. The next check
    // takes what follows the first ">", so the start of the line does not matter.
    const QString told = infos.first().at(0).toString().section(QStringLiteral("\r\n"), -1);
    QCOMPARE(told.section(QLatin1Char('>'), 1),
             QStringLiteral("Unable to move file moved from temp directory: ") + why);

    QCOMPARE(fileBytes(d->downTempFileName), body);
    // Only the link row can fail here: it shows that the file was not moved through the link.
    QVERIFY(QDir(elsewhere).isEmpty());

    // The way cleared, Resume moves the file: the row reads "Completed" again.
    if (inTheWay == QLatin1String("names"))
        QVERIFY(QFile::remove(folder + QStringLiteral("/kept.bin")));
    else
        QVERIFY(QFile::remove(folder));
    // Resuming a finished but unmoved download repeats the move and not the transfer. Except in
    // the "names" row the folder no longer exists, so the move also has to create it.
    screen.manager().ResumeDownloads({d->downKey});
    QVERIFY(!d->bCantMoveFile);
    QCOMPARE(rows.GetRowDisplay(screen.rowOf(QStringLiteral("kept.bin"))).texts.at(1),
             QStringLiteral("Completed"));
    QCOMPARE(fileBytes(folder + QStringLiteral("/kept.bin")), body);
}

// An empty "url" means that nothing may be opened.
void tst_DownloadsList::viewWebsite_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("webLink");
    QTest::addColumn<QString>("url");

    QTest::newRow("address and port") << "10.0.0.9" << 6346 << false << "http://10.0.0.9:6346";
    QTest::newRow("host name") << "peer.example.org" << 8080 << false
                               << "http://peer.example.org:8080";
    // The site is opened, not the file: scheme, host and port are kept, and the path is dropped.
    QTest::newRow("web link") << "http://files.example.org:8080/get/x.bin" << 8080 << true
                              << "http://files.example.org:8080";
    // Neither this nor the next address is a plain host: one has three numbers where four are
    // needed, the other carries a path and a query.
    QTest::newRow("not an address") << "1.2.3" << 6346 << false << "";
    QTest::newRow("address with more to it") << "evil.example/x?y" << 80 << false << "";
    // Port 0 and ports above 65535 do not exist, so 70000 is refused even with a good address.
    QTest::newRow("no port") << "10.0.0.9" << 0 << false << "";
    QTest::newRow("port too large") << "10.0.0.9" << 70000 << false << "";
}

void tst_DownloadsList::viewWebsite()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, webLink);
    QFETCH(QString, url);

    QList<QUrl> urls;
    UrlOpener::setHandler([&](const QUrl &opened) {
        urls.append(opened);
        return true;
    });
    DownloadsScreen screen;
    screen.open();
    // An empty list opens nothing.
    screen.manager().ViewSelectedWebsites();
    QVERIFY(urls.isEmpty());
    cDownloadServer source = screen.f.source();
    source.dlsIP = address;
    source.dlsPort = port;
    if (webLink)
        source.dlsFileID = cDownloadServer::WebLinkFileID;
    // With a second download ahead of it, site.bin is not the first row, and a command that took
    // the first row would open the wrong site.
    screen.f.add("other.bin", 5);
    screen.manager().AddNewDownload("site.bin", 10, {source});
    screen.select({}, QStringLiteral("site.bin"));
    screen.manager().ViewSelectedWebsites();
    UrlOpener::setHandler({});
    // At most one URL, though the list holds two downloads: only the focused one counts.
    QCOMPARE(urls.size(), url.isEmpty() ? 0 : 1);
    if (!url.isEmpty())
        QCOMPARE(urls.first().toString(), url);
}

// Find More Hosts and Connection Info act on the focused row.
void tst_DownloadsList::focusedRowRequests()
{
    DownloadsScreen screen;
    screen.open();
    QSignalSpy searches(&screen.manager(), &cDownloadManager::searchRequested);
    QSignalSpy screens(&screen.manager(), &cDownloadManager::screenRequested);
    QSignalSpy infos(&screen.manager(), &cDownloadManager::infoRequested);
    // With an empty list there is no row to act on, and not even the change of screen is asked
    // for.
    screen.manager().FindMoreHostsSelected();
    screen.manager().ShowInfo();
    QVERIFY(searches.isEmpty() && screens.isEmpty() && infos.isEmpty());

    screen.f.add("first.bin", 5);
    screen.f.add("second.bin", 77);
    screen.manager().FindMoreHostsSelected(); // no focus: only the screen
    QVERIFY(searches.isEmpty());
    QCOMPARE(screens.size(), 1);
    // Selection and focus are put on different rows, so the name and size in the signals show
    // which of the two was used.
    screen.select({QStringLiteral("first.bin")}, QStringLiteral("second.bin"));
    screen.manager().FindMoreHostsSelected();
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches.first().at(0).toString(), QStringLiteral("second.bin"));
    QCOMPARE(searches.first().at(1).toLongLong(), 77);
    QCOMPARE(screens.last().at(0).toInt(), cDownloadManager::SearchScreen);
    screen.manager().ShowInfo();
    QCOMPARE(infos.size(), 1);
    QCOMPARE(infos.first().at(0).toString(), screen.byName("second.bin")->downInfo);
    // second.bin was added after first.bin, so its log records the second place in the queue.
    QVERIFY(infos.first().at(0).toString().contains(QStringLiteral("Queued to position 2")));
}

// Creates the application object that the widgets need and runs the tests. The generated .moc is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_DownloadsList)
#include "tst_downloadslist.moc"
