/*
 * Checks a MonitorList widget against a fake row source, comparing its model, its selection and
 * its saved column widths with expected values. The rows live in m_monitor. A test changes them
 * there first and then tells the widget through PushMonitorRow or SetMonitorItemCount, so the
 * widget finds the new text when it reads a row. init() builds a fresh exposed widget for each
 * test, and cleanup() destroys it while the row source still exists.
 */
#include "globals.h"
#include "monitorlist.h"
#include "monitorrows.h"

#include <QHeaderView>
#include <QtTest>

namespace {

// A ring of queries, newest first, as the monitor hands its rows out.
struct FakeMonitor : MonitorRows
{
    QStringList queries;
    QString MonitorText(int row, int column) const override
    {
        // A row outside the ring gives an empty string, so an index past the end never reaches
        // at().
        if (row < 0 || row >= queries.size())
            return {};
        return column == 0 ? queries.at(row) : QStringLiteral("%1 kbps").arg(row);
    }
    void push(const QString &query) { queries.prepend(query); }
};

} // namespace

// The monitor list: rows pushed in at the top, full or not, the selection moving down with
// its row, the focused query, the column titles and the widths kept in twips.
class tst_MonitorList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pushWhileFilling();
    void pushWhenFull();
    void focusedText();
    void titles();
    void widths_data();
    void widths();

private:
    void push(const QString &query, int full);

    FakeMonitor m_monitor;
    std::unique_ptr<MonitorList> m_list;
};

void tst_MonitorList::init()
{
    resetGlobals();
    m_monitor = {};
    m_list = std::make_unique<MonitorList>();
    m_list->setRows(&m_monitor);
    m_list->resize(300, 200);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void tst_MonitorList::cleanup()
{
    m_list.reset();
}

// Keeps the source and the widget in step. With full at 3 and three rows held, the oldest is
// dropped before the new one goes in, so the size stays 3. With full at 0 nothing is dropped.
void tst_MonitorList::push(const QString &query, int full)
{
    if (full > 0 && m_monitor.queries.size() == full)
        m_monitor.queries.removeLast();
    m_monitor.push(query);
    m_list->PushMonitorRow(full);
}

void tst_MonitorList::pushWhileFilling()
{
    push("one", 0);
    push("two", 0);
    // Newest first, "two" is row 0 and "one" is row 1, so this picks "one". The next push should
    // carry it to row 2.
    m_list->selectionModel()->setCurrentIndex(m_list->model()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    push("three", 0);
    QCOMPARE(m_list->model()->rowCount(), 3);
    QCOMPARE(m_list->model()->index(0, 0).data().toString(), QStringLiteral("three"));
    // The selected query moved down with its row.
    QCOMPARE(m_list->selectionModel()->currentIndex().row(), 2);
    QCOMPARE(m_list->GetMonitorSelectedText(), QStringLiteral("one"));
}

void tst_MonitorList::pushWhenFull()
{
    for (const char *query : {"a", "b", "c"})
        push(query, 0);
    // "b" selected and focused at row 1; "a" at the bottom row 2.
    m_list->selectionModel()->setCurrentIndex(m_list->model()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    // The rows go from c, b, a to d, c, b, which puts "b" at row 2. The next push makes them e, d,
    // c and "b" is gone.
    push("d", 3);
    QCOMPARE(m_list->model()->rowCount(), 3);
    QCOMPARE(m_list->GetMonitorSelectedText(), QStringLiteral("b"));
    QCOMPARE(m_list->selectionModel()->selectedRows().size(), 1);
    // The selection reaches the bottom and goes with the row pushed out.
    push("e", 3);
    QCOMPARE(m_list->GetMonitorSelectedText(), QString());
    QVERIFY(m_list->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(m_list->model()->index(0, 0).data().toString(), QStringLiteral("e"));
    QCOMPARE(m_list->model()->index(2, 0).data().toString(), QStringLiteral("c"));
}

void tst_MonitorList::focusedText()
{
    QCOMPARE(m_list->GetMonitorSelectedText(), QString());
    m_monitor.queries = {QString(300, QLatin1Char('q')), "short"};
    m_list->SetMonitorItemCount(2);
    // NoUpdate moves the current index without selecting anything, so the text has to come from
    // the focus and not from the selection.
    m_list->selectionModel()->setCurrentIndex(m_list->model()->index(0, 1),
                                              QItemSelectionModel::NoUpdate);
    // The whole query, never cut, whatever column has the focus.
    QCOMPARE(m_list->GetMonitorSelectedText(), QString(300, QLatin1Char('q')));
    QVERIFY(m_list->rowsPerPage() >= 5);
    QVERIFY(m_list->isShown());
}

void tst_MonitorList::titles()
{
    QCOMPARE(m_list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Search"));
    QCOMPARE(m_list->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Min Speed"));
    // The flag is flipped without telling the model, so the title has to be worked out at the time
    // of the call.
    globals().MonitorHits = true;
    QCOMPARE(m_list->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Hit Count"));
}

void tst_MonitorList::widths_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QList<int>>("pixels");
    QTest::addColumn<int>("resizeFirstTo");
    QTest::addColumn<QString>("written");
    QTest::newRow("unchanged keeps its text")
        << "3500;1100" << QList<int>{233, 73} << -1 << "3500;1100";
    // A pixel is 15 twips here: 3500 / 15 gives 233, and 100 pixels are written back as 1500. The
    // untouched second column keeps 1100, although 73 * 15 would be 1095.
    QTest::newRow("resized") << "3500;1100" << QList<int>{233, 73} << 100 << "1500;1100";
    QTest::newRow("fraction") << "3500.6;1100" << QList<int>{233, 73} << -1 << "3500.6;1100";
}

void tst_MonitorList::widths()
{
    QFETCH(QString, loaded);
    QFETCH(int, resizeFirstTo);
    m_list->applyWidths(loaded);
    QHeaderView *header = m_list->horizontalHeader();
    QTEST(QList<int>({header->sectionSize(0), header->sectionSize(1)}), "pixels");
    // A value of -1 in the data row means no resize, which leaves the loaded text to come back as
    // it was.
    if (resizeFirstTo >= 0)
        header->resizeSection(0, resizeFirstTo);
    QTEST(m_list->widthsText(), "written");
}

QTEST_MAIN(tst_MonitorList)
#include "tst_monitorlist.moc"
