/*
 * Drives one MainListView and its ListModel over a small fake owner and checks what users and
 * owners see of it. A test calls show with a record count, acts on the model or the header, and
 * then reads the model, the header, Qt's signals or the owner's log of calls. The log is emptied
 * after the list is shown, so it holds just what the test caused. The fake list has three columns,
 * 60, 80 and 100 pixels wide, in the order 0, 1, 2, and the expected widths and orders start from
 * there.
 */
#include "columnmenu.h"
#include "fakelist.h"
#include "listmodel.h"
#include "mainlistview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// The shared list over a small owner: row counts that keep selection and scroll, one row
// inserted at a time, the three-state sort cycle, hidden and shown columns, the column menu,
// the best width and the empty list.
class tst_ListMachinery : public QObject
{
    Q_OBJECT

private slots:
    // Makes only the view. The model and its owner come from show, because each test wants its own
    // record count.
    void init();
    void cleanup();
    void countsKeepSelectionAndScroll();
    void unchangedCountDrawsVisibleRowsOnce();
    void insertVirtualItem_data();
    void insertVirtualItem();
    void sortCycle_data();
    void sortCycle();
    void hidingTheSortColumnEndsSorting();
    void shownColumnComesBackLast();
    void dragToZeroHides();
    void columnMenuChecksVisibleColumns();
    void bestWidth_data();
    void bestWidth();
    void switchingListsSavesAndShows();
    void emptyListPaintsLinesAndLegends();

private:
    // An owner made with keepsSelection false is not asked for its selection around a sort.
    void show(int records, bool keepsSelection = true);
    QList<int> selectedRows() const { return m_model->GetSelectedRows(); }

    std::unique_ptr<FakeOwner> m_owner;
    std::unique_ptr<FakeRows> m_rows;
    std::unique_ptr<MainListView> m_view;
    std::unique_ptr<ListModel> m_model;
};

void tst_ListMachinery::init()
{
    m_view = std::make_unique<MainListView>();
    m_view->resize(400, 300);
}

void tst_ListMachinery::cleanup()
{
    // The view goes first, while the model it shows still exists; then the model, its rows and
    // their owner.
    m_view.reset();
    m_model.reset();
    m_rows.reset();
    m_owner.reset();
}

// Needs the view from init. The records are set before the model is built over them, and the log
// is cleared last to drop the calls that showing causes.
void tst_ListMachinery::show(int records, bool keepsSelection)
{
    m_owner = std::make_unique<FakeOwner>(keepsSelection);
    m_owner->setRecords(records);
    m_rows = std::make_unique<FakeRows>(*m_owner);
    m_model = std::make_unique<ListModel>(*m_rows);
    m_view->showList(m_model.get());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_owner->log.clear();
}

// Growing and shrinking must reach the view as rows added or removed at the end, because a model
// reset would lose the view's selection and scroll position.
void tst_ListMachinery::countsKeepSelectionAndScroll()
{
    show(200);
    m_model->SetRowState(60, ListControl::StateSelected);
    // Setting the state of row 62 leaves row 60 selected, so the two calls add up.
    m_model->SetRowState(62, ListControl::StateSelected | ListControl::StateFocused);
    m_view->verticalScrollBar()->setValue(50);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);

    m_model->UpdateItemCount(250);
    QCOMPARE(inserted.size(), 1);
    // Argument 0 of the signal is the parent index; 1 and 2 are the first and last row. Going from
    // 200 to 250 rows reports 200 to 249 in one signal.
    QCOMPARE(inserted.first().at(1).toInt(), 200);
    QCOMPARE(inserted.first().at(2).toInt(), 249);
    m_model->SetItemCount(120);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 120);
    m_model->UpdateItemCount(120);
    QCOMPARE(m_model->GetItemCount(), 120);
    QCOMPARE(m_model->rowCount(), 120);

    // Covers all three count changes above, the unchanged one included.
    QVERIFY(reset.isEmpty());
    QCOMPARE(selectedRows(), QList<int>({60, 62}));
    QCOMPARE(m_model->GetSelectedCount(), 2);
    QCOMPARE(m_model->GetFocusedRow(), 62);
    QCOMPARE(m_view->verticalScrollBar()->value(), 50);

    // Rows removed below the selection take it with them.
    m_model->SetItemCount(61);
    QCOMPARE(selectedRows(), QList<int>({60}));
    m_model->ClearList();
    QCOMPARE(m_model->GetSelectedCount(), 0);
    QCOMPARE(m_model->GetFocusedRow(), -1);
}

// Guards the cost of a refresh in a long list: the number of row reads must follow the height of
// the view and not the 100000 rows.
void tst_ListMachinery::unchangedCountDrawsVisibleRowsOnce()
{
    show(100000);
    m_view->verticalScrollBar()->setValue(40000);
    // Paints at once, so that drawing still pending from the scroll is done before the counter is
    // set to 0.
    m_view->viewport()->repaint();
    const int first = m_view->rowAt(0);
    const int last = m_view->rowAt(m_view->viewport()->height() - 1);
    // rowAt gives -1 where there is no row, so this makes sure rows fill the view down to its last
    // pixel.
    QVERIFY(first >= 0 && last > first);
    m_rows->calls = 0;
    m_model->UpdateItemCount(100000);
    m_view->viewport()->repaint();
    // One read for each visible row, a partly visible last one included. With rows 40000 to 40014
    // in view that would be 15.
    QCOMPARE(m_rows->calls, last - first + 1);
}

void tst_ListMachinery::insertVirtualItem_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::addColumn<int>("focusedAfter");
    // Rows 2 and 5 selected, 5 focused, in a list of 10.
    QTest::newRow("top") << 0 << true << QList<int>{3, 6} << 6;
    QTest::newRow("middle") << 4 << true << QList<int>{2, 6} << 6;
    // A position equal to the count appends and is valid. -1 and 11 are refused: no signal, and
    // the count stays at 10.
    QTest::newRow("end") << 10 << true << QList<int>{2, 5} << 5;
    QTest::newRow("before start") << -1 << false << QList<int>{2, 5} << 5;
    QTest::newRow("past end") << 11 << false << QList<int>{2, 5} << 5;
}

void tst_ListMachinery::insertVirtualItem()
{
    QFETCH(int, position);
    QFETCH(bool, inserted);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(int, focusedAfter);
    show(10);
    m_model->SetRowState(2, ListControl::StateSelected);
    m_model->SetRowState(5, ListControl::StateSelected | ListControl::StateFocused);
    QSignalSpy rows(m_model.get(), &QAbstractItemModel::rowsInserted);
    m_model->InsertVirtualItem(position);
    QCOMPARE(rows.size(), inserted ? 1 : 0);
    if (inserted) {
        QCOMPARE(rows.first().at(1).toInt(), position);
        QCOMPARE(rows.first().at(2).toInt(), position);
    }
    QCOMPARE(m_model->GetItemCount(), inserted ? 11 : 10);
    QCOMPARE(selectedRows(), selectedAfter);
    QCOMPARE(m_model->GetFocusedRow(), focusedAfter);
}

void tst_ListMachinery::sortCycle_data()
{
    QTest::addColumn<bool>("keepsSelection");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("arrowColumn");
    QTest::addColumn<Qt::SortOrder>("arrow");
    QTest::addColumn<QStringList>("lastCalls");
    // The log entry reads column, direction, sort on. The selection is fetched before the sort and
    // set again after it, since sorting changes which row a record is in.
    const QStringList keeping = {"GetSelected", "DoSorting 1 1 1", "SetSelected"};
    QTest::newRow("one click") << true << QList<int>{1} << true << 1 << 0 << 1
                               << Qt::DescendingOrder
                               << QStringList{"GetSelected", "DoSorting 1 0 1", "SetSelected"};
    QTest::newRow("two clicks") << true << QList<int>{1, 1} << true << 1 << 1 << 1
                                << Qt::AscendingOrder << keeping;
    // The third click turns sorting off but keeps column 1 and direction 1 in the model. The arrow
    // column of -1 means no arrow, and the arrow's direction is then not compared.
    QTest::newRow("three clicks") << true << QList<int>{1, 1, 1} << false << 1 << 1 << -1
                                  << Qt::AscendingOrder
                                  << QStringList{"GetSelected", "DoSorting 1 1 0", "SetSelected"};
    QTest::newRow("four clicks") << true << QList<int>{1, 1, 1, 1} << true << 1 << 0 << 1
                                 << Qt::DescendingOrder
                                 << QStringList{"GetSelected", "DoSorting 1 0 1", "SetSelected"};
    // While sorted, a click on another column takes over the present direction, here 1. Once
    // sorting is off, as in the next row, a click starts again with direction 0.
    QTest::newRow("other column keeps direction")
        << true << QList<int>{1, 1, 2} << true << 2 << 1 << 2 << Qt::AscendingOrder
        << QStringList{"GetSelected", "DoSorting 2 1 1", "SetSelected"};
    QTest::newRow("other column while unsorted")
        << true << QList<int>{1, 1, 1, 2} << true << 2 << 0 << 2 << Qt::DescendingOrder
        << QStringList{"GetSelected", "DoSorting 2 0 1", "SetSelected"};
    QTest::newRow("order only owner") << false << QList<int>{0} << true << 0 << 0 << 0
                                      << Qt::DescendingOrder << QStringList{"DoSorting 0 0 1"};
}

void tst_ListMachinery::sortCycle()
{
    QFETCH(bool, keepsSelection);
    QFETCH(QList<int>, clicks);
    show(5, keepsSelection);
    for (int column : clicks) {
        // Cleared before every click, so the final comparison sees the calls of the last one.
        m_owner->log.clear();
        const QHeaderView *header = m_view->horizontalHeader();
        // A real mouse click at the column's present place, 5 pixels in from its left edge, so the
        // header's own click handling is part of the test.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    }
    QTEST(m_model->Sorted(), "on");
    QTEST(m_model->SortKey(), "column");
    QTEST(m_model->SortOrder(), "direction");
    QTEST(m_view->horizontalHeader()->sortIndicatorSection(), "arrowColumn");
    QFETCH(int, arrowColumn);
    if (arrowColumn >= 0)
        QTEST(m_view->horizontalHeader()->sortIndicatorOrder(), "arrow");
    QTEST(m_owner->log, "lastCalls");
}

void tst_ListMachinery::hidingTheSortColumnEndsSorting()
{
    show(5);
    m_model->columnClicked(2);
    m_owner->log.clear();
    // Hiding a column that is not the sort column leaves the sort and its arrow alone.
    m_model->HideColumn(1);
    QVERIFY(m_model->Sorted());
    QCOMPARE(m_view->horizontalHeader()->sortIndicatorSection(), 2);
    m_model->HideColumn(2);
    QVERIFY(!m_model->Sorted());
    QCOMPARE(m_view->horizontalHeader()->sortIndicatorSection(), -1);
    // The sort state ends without a DoSorting call to the owner.
    QVERIFY(m_owner->log.isEmpty());
    QCOMPARE(m_model->GetColumnWidths(), QList<int>({60, 0, 0}));
    // Each hidden column moves to the front: 0, 1, 2 becomes 1, 0, 2 and then 2, 1, 0.
    QCOMPARE(m_model->GetColumnOrder(), QList<int>({2, 1, 0}));
}

// A shown column does not get its old width back: 150 is forgotten and it returns with 80, at the
// end of the order.
void tst_ListMachinery::shownColumnComesBackLast()
{
    show(5);
    m_model->SetColumnWidth(0, 150);
    m_model->HideColumn(0);
    m_model->ShowColumn(0);
    QCOMPARE(m_model->GetColumnWidths(), QList<int>({80, 80, 100}));
    QCOMPARE(m_model->GetColumnOrder(), QList<int>({1, 2, 0}));
}

void tst_ListMachinery::dragToZeroHides()
{
    show(5);
    QHeaderView *header = m_view->horizontalHeader();
    QWidget *handle = header->viewport();
    // A divider drag as the header reports it: a press, the size it sets, the release.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(200, 5));
    header->resizeSection(2, 0);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(200, 5));
    QVERIFY(header->isSectionHidden(2));
    // Dragging to zero has the same result as HideColumn: the column is hidden, first in the
    // order, and its width reads 0.
    QCOMPARE(m_model->GetColumnOrder().first(), 2);
    QCOMPARE(m_model->GetColumnWidths(), QList<int>({60, 80, 0}));
}

void tst_ListMachinery::columnMenuChecksVisibleColumns()
{
    show(5);
    m_model->HideColumn(1);
    ColumnMenu menu(*m_model);
    // The items follow the column numbers and not the order on screen: column 1 was moved to the
    // front by hiding, yet it is still the second item.
    const QList<QAction *> items = menu.actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0)->text(), QStringLiteral("Location/Provider"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("Host"));
    QVERIFY(items.at(0)->isChecked());
    QVERIFY(!items.at(1)->isChecked());
    QVERIFY(items.at(2)->isChecked());
    // An unchecked item shows its column and a checked one hides it. The order goes from 1, 0, 2
    // to 0, 2, 1, and hiding column 0 leaves it in front.
    items.at(1)->trigger(); // shows
    items.at(0)->trigger(); // hides
    QCOMPARE(m_model->GetColumnWidths(), QList<int>({0, 80, 100}));
    QCOMPARE(m_model->GetColumnOrder(), QList<int>({0, 2, 1}));

    // The header's right click opens it.
    QSignalSpy shown(m_view.get(), &MainListView::columnMenuShown);
    // The signal is emitted directly in place of a right click; the test needs only the view's own
    // signal that the menu was shown.
    emit m_view->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(shown.size(), 1);
}

void tst_ListMachinery::bestWidth_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expected"); // with one pixel per character
    // The width is that of the widest text, the five-character title included, plus 12. Three
    // characters lose to the title and give 17, ten give 22, and in column 0 the texts need 31
    // more for the icon: 53.
    QTest::newRow("empty list") << QStringList{} << 1 << 5 + 12;
    QTest::newRow("narrow texts") << QStringList{"ab", "abc"} << 1 << 5 + 12;
    QTest::newRow("wide text") << QStringList{"ab", "abcdefghij"} << 1 << 10 + 12;
    QTest::newRow("icon column") << QStringList{"ab", "abcdefghij"} << 0 << 10 + 31 + 12;
}

void tst_ListMachinery::bestWidth()
{
    QFETCH(QStringList, texts);
    QFETCH(int, column);
    show(0);
    for (const QString &text : texts)
        m_owner->records.append({text, text, text});
    const double width =
        m_rows->GetBestColumnWidth(column, [](const QString &text) { return int(text.size()); });
    QTEST(int(width), "expected");

    // A divider double-click sets the best width in the view's font.
    const QFontMetrics metrics = m_view->fontMetrics();
    int widest = metrics.horizontalAdvance(QStringLiteral("Title"));
    // The 31 pixels are added to texts in column 0 but not to the title.
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text) + (column == 0 ? 31 : 0));
    emit m_view->horizontalHeader()->sectionHandleDoubleClicked(column);
    QCOMPARE(m_model->GetColumnWidths().at(column), widest + 12);
}

void tst_ListMachinery::switchingListsSavesAndShows()
{
    show(5);
    m_model->SetColumnWidth(1, 33);
    FakeOwner other(false);
    other.setRecords(2);
    other.lvManager.InitializeSettings(3, "10;20;30", "2;1;0", 1, 1, true, 5500, 0, 0, "", "");
    FakeRows otherRows(other);
    ListModel otherModel(otherRows);
    // One call saves the layout of the list that leaves and sets up the one that comes, each
    // through its own owner.
    m_view->showList(&otherModel);
    QCOMPARE(m_owner->log, QStringList{"SaveListView"});
    QCOMPARE(other.log, QStringList{"InitListView"});
    QCOMPARE(m_owner->lvManager.GetColumnWidthsString(), QStringLiteral("60;33;100"));
    QVERIFY(!m_model->isShown());
    QVERIFY(otherModel.isShown());
    QCOMPARE(otherModel.GetColumnWidths(), QList<int>({10, 20, 30}));
    QCOMPARE(otherModel.GetColumnOrder(), QList<int>({2, 1, 0}));
    // The arrow comes from the new list's stored sort on column 1, without a click.
    QCOMPARE(m_view->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(otherModel.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("File Name"));
    // A list that is not shown keeps its count and reads as having no selection.
    m_model->SetItemCount(7);
    QCOMPARE(m_model->GetItemCount(), 7);
    QCOMPARE(m_model->GetFocusedRow(), -1);
    // The width of 33 must come back from what was saved at the switch. This also takes otherModel
    // off the view before it goes out of scope.
    m_view->showList(m_model.get());
    QCOMPARE(m_model->GetColumnWidths(), QList<int>({60, 33, 100}));
}

// The two pictures differ only in setNoLegends, so ink that vanishes between them belongs to the
// legends.
void tst_ListMachinery::emptyListPaintsLinesAndLegends()
{
    show(0);
    const QImage withLegends = m_view->viewport()->grab().toImage();
    m_view->setNoLegends(true);
    const QImage withoutLegends = m_view->viewport()->grab().toImage();
    // True as soon as one pixel in the area is not white; which text or icon it is does not
    // matter.
    auto inked = [](const QImage &image, const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    };
    // The first line under the header, the legend from y 44 with its icons at x 4.
    QVERIFY(inked(withLegends, QRect(4, 4, 80, 14)));
    QVERIFY(inked(withLegends, QRect(4, 42, 24, 16)));
    QVERIFY(inked(withLegends, QRect(234, 44, 80, 14)));
    QVERIFY(inked(withoutLegends, QRect(4, 4, 80, 14)));
    // The area from y 30 to 89 takes in both legend columns, those at x 4 and at x 234, and has to
    // be wholly white.
    QVERIFY(!inked(withoutLegends, QRect(0, 30, 380, 60)));
}

QTEST_MAIN(tst_ListMachinery)
#include "tst_listmachinery.moc"
