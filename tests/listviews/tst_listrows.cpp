/*
 * Checks what the hosts and library row providers give for display, and how the library orders its
 * table, on records that the tests fill in themselves; the engine is built but not started. Tests
 * write a connection's public fields or hand the library a table, then read back texts, codes,
 * colours, widths or sort positions. The data methods feed the tests of the same name through
 * columns fetched by name, so names and types must agree on both sides. The engine has to exist
 * before the library, which is built on its pool, and has to outlive it.
 */
#include "cconnectionmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "globals.h"
#include "hostslistrows.h"
#include "librarylistrows.h"

#include <QtTest>

namespace {

// Serves both to add the connection and to look it up again, and is expected as the text of column
// 8. Its 13 characters also fix the width in hostsBestWidth: 13 + 12 = 25.
const QString Key = QStringLiteral("10.0.0.1:6346");

// Builds one library row. The size is passed as text, and the available flag defaults to "t";
// libraryColours passes "f" to get a red row.
cFileRow file(const QString &name, const QString &size, const QString &type,
              const QString &available = QStringLiteral("t"))
{
    // The values are matched to the members of cFileRow by position, so this order must follow the
    // struct. Several neighbours are strings, and a swap of two of them would still compile.
    return {name, QStringLiteral("/shared/"), size, QString(), QByteArray(), available, type};
}

// Stands in for a font's measure: one unit per character lets the expected widths be counted by
// hand.
int oneCharacterPerPixel(const QString &text)
{
    return int(text.size());
}

} // namespace

// What the hosts and library lists show of their records, and the library's order.
class tst_ListRows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test and around each data row, so no row sees
    // records or settings of the one before.
    void init();
    void cleanup();
    void hostsRow_data();
    void hostsRow();
    void hostsRowTexts();
    void failedHostsRowNamesItsHost();
    void hostsBestWidth();
    void libraryIcon_data();
    void libraryIcon();
    void libraryColours();
    void librarySort_data();
    void librarySort();
    void libraryBestWidth();

private:
    // Returns a reference into the engine's connections, so it must not be used after cleanup has
    // dropped the engine.
    cConnection &addConnection();

    // Declared before m_library because members are destroyed in reverse order, and the library
    // uses the engine's pool.
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<cLibrary> m_library;
};

void tst_ListRows::init()
{
    // Comes first so that settings changed by an earlier test, such as the emptied extension lists
    // of libraryIcon, cannot reach the new engine and library.
    resetGlobals();
    m_engine = std::make_unique<cNetworkEngine>();
    m_library = std::make_unique<cLibrary>(m_engine->pool());
}

void tst_ListRows::cleanup()
{
    m_library.reset();
    m_engine.reset();
    resetGlobals();
}

cConnection &tst_ListRows::addConnection()
{
    cConnectionManager &connections = m_engine->connections();
    // The incoming type given here is what hostsRowTexts later expects as "Incoming", since that
    // test sets no type itself.
    connections.AddIncomingConnection(Key, 3, cConnection::TypeIncoming);
    return *connections.connection(Key);
}

void tst_ListRows::hostsRow_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("bandwidthProblem");
    QTest::addColumn<int>("location");
    QTest::addColumn<double>("uptime");
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<int>("locationCode");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("uptimeText");
    const quint32 green = RowColours::Green;
    const quint32 red = RowColours::Red;
    // The first six rows walk through status 0 to 5: green, blue, grey, then red for the three
    // that ended. They walk through types 0 to 5 at the same time, for the text of column 2.
    QTest::newRow("connected") << 0 << 0 << false << 7100 << 1.0 << green << 36 << "Incoming"
                               << "1 s";
    QTest::newRow("handshaking") << 1 << 1 << false << 7100 << 1.0 << RowColours::Blue << 36
                                 << "Outgoing"
                                 << "1 s";
    QTest::newRow("connecting") << 2 << 2 << false << 7100 << 1.0 << RowColours::Grey << 36
                                << "Manual"
                                << "1 s";
    QTest::newRow("closed") << 3 << 3 << false << 7100 << 1.0 << red << 36 << "Host Provider"
                            << "1 s";
    QTest::newRow("refused") << 4 << 4 << false << 7100 << 1.0 << red << 36 << "File Lister"
                             << "1 s";
    QTest::newRow("timed out") << 5 << 5 << false << 7100 << 1.0 << red << 36 << "Helper"
                               << "1 s";
    // The status is still 0, which would give green, so this row shows that the bandwidth flag
    // wins over the connected colour.
    QTest::newRow("bandwidth problem")
        << 0 << 0 << true << 7100 << 1.0 << RowColours::Black << 36 << "Incoming"
        << "1 s";
    // The code is the location less 7064: 7100 gives 36 and 7195 gives 131.
    QTest::newRow("unknown location")
        << 0 << 0 << false << 7195 << 1.0 << green << 131 << "Incoming"
        << "1 s";
    // Locations 0 and -1 must give code 0 and not the negative number that the subtraction would
    // produce.
    QTest::newRow("no location") << 0 << 0 << false << 0 << 1.0 << green << 0 << "Incoming"
                                 << "1 s";
    QTest::newRow("lookup failed") << 0 << 0 << false << -1 << 1.0 << green << 0 << "Incoming"
                                   << "1 s";
    // One past the last type with a name: the text is empty, while colour and location code are
    // unaffected.
    QTest::newRow("type 6") << 0 << 6 << false << 7100 << 1.0 << green << 36 << ""
                            << "1 s";
    // Together with the next row this pins rounding of halves to the even second: 2.5 gives 2 and
    // 3.5 gives 4. Cutting off would give 3 for the latter, rounding halves up would give 3 for
    // the former.
    QTest::newRow("uptime 2.5 s") << 0 << 0 << false << 7100 << 2.5 << green << 36 << "Incoming"
                                  << "2 s";
    QTest::newRow("uptime 3.5 s") << 0 << 0 << false << 7100 << 3.5 << green << 36 << "Incoming"
                                  << "4 s";
}

void tst_ListRows::hostsRow()
{
    QFETCH(int, status);
    QFETCH(int, type);
    QFETCH(int, location);
    cConnection &record = addConnection();
    record.connStatus = status;
    record.connType = type;
    QFETCH(bool, bandwidthProblem);
    record.mBWProblem = bandwidthProblem;
    record.connLocationID = location;
    QFETCH(double, uptime);
    record.connUptime = uptime;
    HostsListRows rows(m_engine->connections());
    const RowDisplay row = rows.GetRowDisplay(0);
    // Checked before the cells are read: a failed comparison leaves the test, so the indexes up to
    // 15 below stay in range.
    QCOMPARE(row.texts.size(), 16);
    QTEST(row.colour, "colour");
    QTEST(row.codes.at(0), "locationCode");
    // Column 2 carries the status shifted by one, so status 0 gives code 1 and status 5 gives 6.
    // That keeps a connected host apart from code 0, which the plain columns below have.
    QCOMPARE(row.codes.at(2), status + 1);
    QTEST(row.texts.at(2), "typeText");
    QTEST(row.texts.at(13), "uptimeText");
    for (int column : {1, 3, 8, 15})
        QCOMPARE(row.codes.at(column), 0);
}

void tst_ListRows::hostsRowTexts()
{
    cConnection &record = addConnection();
    record.connLocationName = QStringLiteral("Norway");
    record.connConnectionAddy = QStringLiteral("peer.example");
    // Counters 0 to 4 belong in columns 3 to 7. Each gets its own value, 10 to 14, so that two
    // swapped columns would show.
    for (int counter = 0; counter < 5; ++counter)
        record.setMessage(counter, 10 + counter);
    // The expected texts come from the record's own getBWString, so the comparison pins the place
    // of the bandwidth columns and not their number format.
    record.setBW(0, 1.5f);
    record.connHosts = 42;
    // 61 seconds must read "1 m 01 s", with the seconds padded to two digits.
    record.connUptime = 61;
    record.connShared = QStringLiteral("12 files");
    record.connHits = 7;
    HostsListRows rows(m_engine->connections());
    const QStringList expected = {"Norway",
                                  "peer.example",
                                  "Incoming",
                                  "10",
                                  "11",
                                  "12",
                                  "13",
                                  "14",
                                  Key,
                                  record.getBWString(0),
                                  record.getBWString(1),
                                  record.getBWString(2),
                                  "42",
                                  "1 m 01 s",
                                  "12 files",
                                  "7"};
    QCOMPARE(rows.GetRowDisplay(0).texts, expected);
    // A row without a record is empty and black.
    const RowDisplay missing = rows.GetRowDisplay(1);
    // The single record is row 0, so row 1 lies just past the end and row -1 before the start;
    // both must still yield 16 cells.
    QCOMPARE(missing.texts, QStringList(16));
    QCOMPARE(missing.codes, QList<int>(16, 0));
    QCOMPARE(missing.colour, RowColours::Black);
    QCOMPARE(rows.GetRowDisplay(-1).texts, QStringList(16));
}

// The Host column is hidden by default: a row without a location, such as a connection that
// was refused before anything was learnt of it, names its host in the first column.
void tst_ListRows::failedHostsRowNamesItsHost()
{
    cConnection &record = addConnection();
    record.connConnectionAddy = QStringLiteral("nowhere.example:6346");
    record.connStatus = cConnection::StatusRefused;
    HostsListRows rows(m_engine->connections());
    const RowDisplay row = rows.GetRowDisplay(0);
    QCOMPARE(row.texts.at(0), QStringLiteral("nowhere.example:6346"));
    QCOMPARE(row.colour, RowColours::Red);
    // The same rows object is asked again without being rebuilt, so the location must be read from
    // the record at each call.
    record.connLocationName = QStringLiteral("Norway");
    QCOMPARE(rows.GetRowDisplay(0).texts.at(0), QStringLiteral("Norway"));
}

void tst_ListRows::hostsBestWidth()
{
    HostsListRows rows(m_engine->connections());
    // No connection exists yet: 29 is the width without rows, and the 31 that rows with an icon
    // add is not part of it.
    QCOMPARE(rows.GetBestColumnWidth(0, oneCharacterPerPixel), 17.0 + 12);
    cConnection &record = addConnection();
    record.connLocationName = QString(100, QLatin1Char('n'));
    // 100 characters + 31 + 12. The 31 is added for columns 0 and 2, which carry an icon code;
    // column 8 gets the 12 alone.
    QCOMPARE(rows.GetBestColumnWidth(0, oneCharacterPerPixel), 143.0);
    QCOMPARE(rows.GetBestColumnWidth(2, oneCharacterPerPixel), 8.0 + 31 + 12);
    QCOMPARE(rows.GetBestColumnWidth(8, oneCharacterPerPixel), double(Key.size()) + 12);
}

// Expected codes are 32 for sound, 33 for video, 34 for images and 35 for the rest. "mp" and "a"
// guard against a plain substring search in the extension lists, and "MP3" shows that case counts.
void tst_ListRows::libraryIcon_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("icon");
    QTest::newRow("mp3") << "mp3" << 32;
    QTest::newRow("rm: sound comes first") << "rm" << 32;
    QTest::newRow("avi") << "avi" << 33;
    QTest::newRow("jpg") << "jpg" << 34;
    QTest::newRow("txt") << "txt" << 35;
    QTest::newRow("part of an entry") << "mp" << 35;
    QTest::newRow("one letter") << "a" << 35;
    QTest::newRow("empty") << "" << 35;
    QTest::newRow("other case") << "MP3" << 35;
}

void tst_ListRows::libraryIcon()
{
    QFETCH(QString, type);
    // The file under test goes into row 1, behind the web page entry that also heads the real
    // library's table.
    m_library->SetLibraryRows({file("MyWebpage.html", "1", "html"), file("x", "5", type)});
    LibraryListRows rows(*m_library);
    QTEST(rows.GetRowDisplay(1).codes.at(0), "icon");
    // The icon shown is kept in the library itself, which is why emptying the extension lists
    // below has no effect on it.
    QTEST(int(m_library->LibraryRowIcons.at(1)), "icon");
    // Worked out once: a later change of the lists does not change it.
    globals().SoundExtensions = globals().VideoExtensions = globals().ImageExtensions = QString();
    QTEST(rows.GetRowDisplay(1).codes.at(0), "icon");
}

void tst_ListRows::libraryColours()
{
    m_library->SetLibraryRows({file("MyWebpage.html", "1", "html"), file("a.txt", "1000", "txt"),
                               file("gone.txt", "5", "txt", "f"), file("new.txt", "2048", "txt")});
    // Rows from index 3 on count as added later, so row 3 is green and row 1 stays black. Row 2 is
    // red for its "f" flag.
    m_library->InitialSharedFileCount = 3;
    LibraryListRows rows(*m_library);
    QCOMPARE(rows.GetRowDisplay(1).colour, RowColours::Black);
    QCOMPARE(rows.GetRowDisplay(2).colour, RowColours::Red);
    QCOMPARE(rows.GetRowDisplay(3).colour, RowColours::Green);
    QCOMPARE(rows.GetRowDisplay(1).texts, QStringList({"a.txt", "/shared/", "1,000", "", "txt"}));
    // Switches the size format for rows that already exist. 2048 becomes 2.05 KB, so a KB is 1000
    // bytes here.
    globals().FileSizeDisplay = 1;
    QCOMPARE(rows.GetRowDisplay(3).texts.at(2), QStringLiteral("2.05 KB"));
    // Outside the order the table's first row shows.
    QCOMPARE(rows.GetRowDisplay(9).texts.at(0), QStringLiteral("MyWebpage.html"));
}

void tst_ListRows::librarySort_data()
{
    QTest::addColumn<QList<cFileRow>>("table");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("on");
    QTest::addColumn<QList<int>>("order");
    const QList<cFileRow> sizes = {file("p", "1", "html"), file("b", "10", "txt"),
                                   file("c", "9", "txt"), file("d", "100", "mp3")};
    // The sizes 1, 10, 9, 100 must come out as 1, 9, 10, 100. Compared as text, 9 would end up
    // last, giving 0, 1, 3, 2.
    QTest::newRow("size ascending, as numbers") << sizes << 2 << 0 << 1 << QList<int>{0, 2, 1, 3};
    QTest::newRow("size descending") << sizes << 2 << 1 << 1 << QList<int>{3, 1, 2, 0};
    // The types order as html, mp3, txt. Rows 1 and 2 are both txt and come out as 2, 1: the sort
    // does not keep equal rows in table order, and this expectation pins that.
    QTest::newRow("type column sorts by type") << sizes << 4 << 0 << 1 << QList<int>{0, 3, 2, 1};
    QTest::newRow("off: table order") << sizes << 2 << 0 << 0 << QList<int>{0, 1, 2, 3};
    const QList<cFileRow> names = {file("a", "1", "x"), file("Z", "1", "x"), file("b", "1", "x")};
    // Upper case letters have lower codes, so "Z" (90) precedes "a" (97).
    QTest::newRow("names by character code") << names << 0 << 0 << 1 << QList<int>{1, 0, 2};
    QTest::newRow("two rows") << QList<cFileRow>{file("p", "1", "x"), file("a", "1", "x")} << 0 << 0
                              << 1 << QList<int>{1, 0};
    QTest::newRow("one row") << QList<cFileRow>{file("p", "1", "x")} << 0 << 1 << 1
                             << QList<int>{0};
    // A size past 32 bits ends the sort where it stands.
    QTest::newRow("size too big") << QList<cFileRow>{file("p", "5", "x"), file("a", "3", "x"),
                                                     file("b", "3000000000", "x")}
                                  << 2 << 0 << 1 << QList<int>{1, 0, 2};
}

void tst_ListRows::librarySort()
{
    QFETCH(QList<cFileRow>, table);
    QFETCH(int, column);
    QFETCH(int, direction);
    QFETCH(int, on);
    m_library->SetLibraryRows(table);
    // Sorts the other way first, so that the "off" row proves the table's order is restored and
    // not merely left untouched.
    if (on != 1)
        m_library->DoSorting(column, 1, 1);
    m_library->DoSorting(column, direction, on);
    QList<int> order;
    for (int row = 0; row < table.size(); ++row)
        order.append(m_library->SortVal(row));
    QTEST(order, "order");
    // One past the last row gives 0, which is why a row outside the order shows the table's first
    // entry in libraryColours.
    QCOMPARE(m_library->SortVal(int(table.size())), 0);
}

void tst_ListRows::libraryBestWidth()
{
    LibraryListRows rows(*m_library);
    QCOMPARE(rows.GetBestColumnWidth(1, oneCharacterPerPixel), 9.0 + 12);
    m_library->SetLibraryRows(
        {file("MyWebpage.html", "1", "html"), file("a much longer name.mp3", "1234567", "mp3")});
    QCOMPARE(rows.GetBestColumnWidth(0, oneCharacterPerPixel), 22.0 + 31 + 12);
    QCOMPARE(rows.GetBestColumnWidth(2, oneCharacterPerPixel), 9.0 + 12); // "1,234,567"
}

QTEST_MAIN(tst_ListRows)
#include "tst_listrows.moc"
