/*
 * Checks how column widths, column order and sort state get from the settings file into the lists
 * and back. The smaller tests feed stored texts or globals to a cLVManager and read back what it
 * made of them. The restart test goes the whole way: it loads the settings, builds a window over
 * eight lists, changes three of them, saves, drops everything and builds it again from the same
 * folder. Settings live in process-wide objects, so each test starts with reset globals and a
 * temporary folder of its own, and the settings have to be loaded before a layout is initialised
 * from them.
 */
#include "cinifile.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "fakelist.h"
#include "globals.h"
#include "inifile.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "settingskeys.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

// Six of the eight layouts are played by fake owners. The other two, hosts and library, come from
// the real connections and the real library.
const ListLayout FakeLayouts[] = {ListLayout::Uploads, ListLayout::Downloads, ListLayout::Search1,
                                  ListLayout::Search2, ListLayout::Search3,   ListLayout::Spy};

} // namespace

// The column layouts: stored texts that cannot be used, what is read back from the list, and
// the eight layouts through the settings file and a restart.
class tst_ListLayouts : public QObject
{
    Q_OBJECT

private slots:
    // The folder and the settings path are set after the reset and point into a new temporary
    // directory, so a test begins without a settings file.
    void init();
    // Tests that build no window pass through here as well; dropping empty pointers and containers
    // does nothing.
    void cleanup();
    void storedTexts_data();
    void storedTexts();
    void libraryUsesTheFirstFiveOfTwentyWidths();
    void savedHostsLayoutHasSixteenEntries();
    void newVersionResetsTheLayouts();
    void layoutsSurviveARestart();

private:
    // A window with every list over the loaded settings.
    void makeWindow();
    // Must run before makeWindow is called a second time, as makeWindow appends to m_rows.
    void dropWindow();
    QString stored(const QString &section, const QString &key) const
    {
        // Read from the file afresh and not from the globals, so it proves what was written.
        // "<absent>" tells a missing key from one stored with an empty text.
        return IniFile(cIniFile::instance().Ini_File).value(section, key).value_or("<absent>");
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<cLibrary> m_library;
    std::map<ListLayout, std::unique_ptr<FakeOwner>> m_owners;
    std::vector<std::unique_ptr<FakeRows>> m_rows;
    std::unique_ptr<MainWindowStub> m_window;
};

void tst_ListLayouts::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    resetGlobals();
    globals().ProgramFolder = m_home->path();
    cIniFile::instance().Ini_File = cIniFile::iniPathFor(m_home->path());
}

void tst_ListLayouts::cleanup()
{
    dropWindow();
    resetGlobals();
}

void tst_ListLayouts::makeWindow()
{
    // Loading comes first because InitializeLayout takes its widths, order and sort from the
    // globals this fills.
    cIniFile::instance().Get_Ini_File();
    m_engine = std::make_unique<cNetworkEngine>();
    m_library = std::make_unique<cLibrary>(m_engine->pool());
    m_window = std::make_unique<MainWindowStub>();
    m_window->setHosts(m_engine->connections());
    m_window->setLibrary(*m_library);
    for (ListLayout layout : FakeLayouts) {
        auto owner = std::make_unique<FakeOwner>();
        owner->setRecords(3);
        owner->lvManager.InitializeLayout(layout);
        // A stored sort is only state in the manager until the owner is told to sort. The restart
        // test finds this call in the owner's log.
        if (owner->lvManager.SortOn())
            owner->DoSorting(owner->lvManager.SortColumn(), owner->lvManager.SortDirection(), 1);
        m_rows.push_back(std::make_unique<FakeRows>(*owner));
        m_window->addList(*m_rows.back());
        // Moving the pointer leaves the owner itself where it is, so the reference given to
        // FakeRows above stays good.
        m_owners[layout] = std::move(owner);
    }
    m_window->show();
}

// Reverse of the order in makeWindow: the window uses the lists, the rows refer to their owners,
// and the library was built on the engine's pool.
void tst_ListLayouts::dropWindow()
{
    m_window.reset();
    m_rows.clear();
    m_owners.clear();
    m_library.reset();
    m_engine.reset();
}

// The defaults are "1;2;3" for widths and "2;0;1" for the order, so the used columns show which
// text was rejected. Each text is judged alone and falls back as a whole: one bad entry discards
// all of that text, but not the other one.
void tst_ListLayouts::storedTexts_data()
{
    QTest::addColumn<QString>("widths");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("usedWidths");
    QTest::addColumn<QString>("usedOrder");
    QTest::newRow("usable") << "10;20;30"
                            << "1;2;0"
                            << "10;20;30"
                            << "1;2;0";
    // Only as many entries as there are columns are looked at, so the "x" and the 7 after the
    // third entry do no harm.
    QTest::newRow("extra entries") << "10;20;30;40;x"
                                   << "2;1;0;7"
                                   << "10;20;30"
                                   << "2;1;0";
    QTest::newRow("too few") << "10;20"
                             << "0;1"
                             << "1;2;3"
                             << "2;0;1";
    QTest::newRow("empty") << ""
                           << ""
                           << "1;2;3"
                           << "2;0;1";
    QTest::newRow("not a number") << "10;x;30"
                                  << "0;one;2"
                                  << "1;2;3"
                                  << "2;0;1";
    // Only the widths fall back here; the order "0;1;2" is usable and kept.
    QTest::newRow("negative width") << "10;-1;30"
                                    << "0;1;2"
                                    << "1;2;3"
                                    << "0;1;2";
    // An order has to name each column once. "0;0;1" leaves out column 2, and the 3 in the next
    // row is past the last column, so both give the default order while the widths stay.
    QTest::newRow("repeated position") << "10;20;30"
                                       << "0;0;1"
                                       << "10;20;30"
                                       << "2;0;1";
    QTest::newRow("position out of range") << "10;20;30"
                                           << "0;1;3"
                                           << "10;20;30"
                                           << "2;0;1";
    QTest::newRow("blanks around numbers") << " 10; 20 ;30"
                                           << "1; 2;0"
                                           << "10;20;30"
                                           << "1;2;0";
}

void tst_ListLayouts::storedTexts()
{
    QFETCH(QString, widths);
    QFETCH(QString, order);
    cLVManager manager;
    manager.InitializeSettings(3, widths, order, 2, 1, true, 5100, 99, 7100, "1;2;3", "2;0;1");
    QTEST(manager.GetColumnWidthsString(), "usedWidths");
    QTEST(manager.GetColumnPositionsString(), "usedOrder");
    // The sort settings are taken over as given, whatever became of the two texts.
    QCOMPARE(manager.SortColumn(), 2);
    QCOMPARE(manager.SortDirection(), 1);
    QVERIFY(manager.SortOn());
    QCOMPARE(manager.titles(), QStringList({"Location/Provider", "Host", "Status"}));
}

// The widths run 10, 20 up to 200, so the result shows that the first five are used and the rest
// ignored. The order was not set and comes out as the layout's default.
void tst_ListLayouts::libraryUsesTheFirstFiveOfTwentyWidths()
{
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.append(QString::number(i * 10));
    globals().LibraryWidths = twenty.join(';');
    cLVManager manager;
    manager.InitializeLayout(ListLayout::Library);
    QCOMPARE(manager.GetColumnWidthsString(), QStringLiteral("10;20;30;40;50"));
    QCOMPARE(manager.GetColumnPositionsString(), QStringLiteral("1;0;2;3;4"));
}

// Hidden columns keep their place in both texts: a width of 0 and an entry in the order. Saving
// writes to the manager and to the globals alike, and the width set to 44 must turn up second in
// both.
void tst_ListLayouts::savedHostsLayoutHasSixteenEntries()
{
    FakeOwner owner;
    owner.lvManager.InitializeLayout(ListLayout::Hosts);
    FakeRows rows(owner);
    ListModel model(rows);
    MainListView view;
    view.showList(&model);
    QCOMPARE(model.GetColumnCount(), 16);
    model.SetColumnWidth(1, 44);
    owner.SaveListView();
    QCOMPARE(owner.lvManager.GetColumnWidthsString(),
             QStringLiteral("111;44;90;0;0;0;0;0;0;0;80;0;52;59;93;49"));
    QCOMPARE(globals().HostsWidths, owner.lvManager.GetColumnWidthsString());
    QCOMPARE(owner.lvManager.GetColumnPositionsString(),
             QStringLiteral("1;3;4;5;6;7;8;9;11;0;2;10;13;14;12;15"));
    // No row was focused, and the save records that as -1.
    QCOMPARE(owner.lvManager.focusedRow(), -1);
}

// A file carrying another version number loses its stored layouts on loading: neither the ten
// widths of 1 nor the sort flag may get through.
void tst_ListLayouts::newVersionResetsTheLayouts()
{
    QFile file(cIniFile::instance().Ini_File);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General GUI]\nVersion=0.0.1\n[Downloads]\nDownloadsWidths=1;1;1;1;1;1;1;1;1;1\n"
               "DownloadsSortOn=True\n");
    // The text has to be on disk before the settings are read from the same path.
    file.close();
    cIniFile::instance().Get_Ini_File();
    cLVManager manager;
    manager.InitializeLayout(ListLayout::Downloads);
    QCOMPARE(manager.GetColumnWidthsString(), QStringLiteral("86;90;55;77;58;58;0;104;0;0"));
    QVERIFY(!manager.SortOn());
}

void tst_ListLayouts::layoutsSurviveARestart()
{
    makeWindow();
    m_window->saveSettings();
    // A fresh program folder gets every layout's five keys at their defaults.
    int layoutKeys = 0;
    // Walks the program's own table of settings, so a layout key added there is checked against
    // its default without a change here.
    for (const SettingsKey &key : settingsKeys()) {
        if (!key.versionReset || key.key == "StartPosition")
            continue;
        ++layoutKeys;
        QCOMPARE(stored(key.section, key.key), key.defaultValue(globals()));
    }
    // Eight layouts with five keys each and one further key make 41. The exact count keeps the
    // loop from passing because it skipped keys.
    QCOMPARE(layoutKeys, 8 * 5 + 1);
    QCOMPARE(stored("Searches", "SpyWidths"), QStringLiteral("90;278;80;86;0;0;0;0"));
    QCOMPARE(stored("Monitor", "MonitorWidths"), QStringLiteral("3500;1100"));

    // Downloads: sorted on column 4 with direction 1, column 2 hidden, column 0 resized and
    // moved to the end.
    FakeOwner &downloads = *m_owners.at(ListLayout::Downloads);
    m_window->showList(downloads);
    ListModel &downloadList = *m_window->list(downloads);
    // The first click sorts with direction 0 and the second turns it to 1.
    downloadList.columnClicked(4);
    downloadList.columnClicked(4);
    downloadList.HideColumn(2);
    downloadList.SetColumnWidth(0, 123);
    QHeaderView *header = m_window->mainList().horizontalHeader();
    // moveSection takes visual positions, and hiding column 2 has already shifted the columns, so
    // column 0 is looked up first. Position 9 is the last of ten.
    header->moveSection(header->visualIndex(0), 9);
    // Taken after the move, as the reference for both the saved text and the order after the
    // restart.
    QList<int> order = downloadList.GetColumnOrder();
    // Search slot 1 alone gets a wider file column.
    m_window->showList(*m_owners.at(ListLayout::Search1));
    m_window->list(*m_owners.at(ListLayout::Search1))->SetColumnWidth(1, 300);
    // The library sorted by size; it is the list shown when the window closes.
    m_window->showList(*m_library);
    m_window->list(*m_library)->columnClicked(2);
    m_window->list(*m_library)->SetColumnWidth(3, 77);
    m_window->saveSettings();

    QCOMPARE(stored("Downloads", "DownloadsSortColumn"), QStringLiteral("4"));
    QCOMPARE(stored("Downloads", "DownloadsSortDirection"), QStringLiteral("1"));
    QCOMPARE(stored("Downloads", "DownloadsSortOn"), QStringLiteral("True"));
    // Column 2 is saved with width 0 because it is hidden; column 0 carries its new 123.
    QCOMPARE(stored("Downloads", "DownloadsWidths"), QStringLiteral("123;90;0;77;58;58;0;104;0;0"));
    QStringList orderTexts;
    for (int column : order)
        orderTexts.append(QString::number(column));
    QCOMPARE(stored("Downloads", "DownloadsOrder"), orderTexts.join(';'));
    // Hiding moves a column to the front, which is why 2 comes first; 0 was dragged to the end.
    QCOMPARE(order.first(), 2);
    QCOMPARE(order.last(), 0);
    QCOMPARE(stored("Searches", "Search1Widths"), QStringLiteral("90;300;69;93;55;0;0;0"));
    // Slots 2 and 3 still have 225, so the width set in slot 1 did not leak into its neighbours.
    QCOMPARE(stored("Searches", "Search2Widths"), QStringLiteral("90;225;69;93;55;0;0;0"));
    QCOMPARE(stored("Searches", "Search3Widths"), QStringLiteral("90;225;69;93;55;0;0;0"));
    QCOMPARE(stored("Searches", "SpyWidths"), QStringLiteral("90;278;80;86;0;0;0;0"));
    QCOMPARE(stored("Library", "LibraryWidths"), QStringLiteral("196;0;71;77;62"));
    QCOMPARE(stored("Library", "LibrarySortOn"), QStringLiteral("True"));
    QCOMPARE(stored("Library", "LibrarySortColumn"), QStringLiteral("2"));

    // The restart: the same layouts, and the saved sorts handed to their owners.
    dropWindow();
    // With the globals wiped, what comes back can only have been read from the file. The settings
    // path set in init still stands.
    resetGlobals();
    globals().ProgramFolder = m_home->path();
    makeWindow();
    FakeOwner &downloadsAgain = *m_owners.at(ListLayout::Downloads);
    // Checked before the list is shown, since showing adds entries to the log. The numbers are
    // column, direction and sort on.
    QCOMPARE(downloadsAgain.log, QStringList{"DoSorting 4 1 1"});
    m_window->showList(downloadsAgain);
    ListModel &again = *m_window->list(downloadsAgain);
    QCOMPARE(again.GetColumnWidths(), QList<int>({123, 90, 0, 77, 58, 58, 0, 104, 0, 0}));
    QCOMPARE(again.GetColumnOrder(), order);
    QVERIFY(again.Sorted());
    QCOMPARE(again.SortKey(), 4);
    QCOMPARE(again.SortOrder(), 1);
    QCOMPARE(m_window->mainList().horizontalHeader()->sortIndicatorSection(), 4);
    // Direction 1 is shown as Qt's ascending arrow, direction 0 as the descending one.
    QCOMPARE(m_window->mainList().horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    m_window->showList(*m_owners.at(ListLayout::Search2));
    QCOMPARE(m_window->list(*m_owners.at(ListLayout::Search2))->GetColumnWidths().at(1), 225);
}

QTEST_MAIN(tst_ListLayouts)
#include "tst_listlayouts.moc"
