/*
 * Checks the helpers for column widths, flat buttons and window sizes on real Qt widgets that are
 * never shown. Each test builds its own widgets on the stack, calls the helper and reads the
 * result back from the widget itself.
 */
#include "windowutilities.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

class TestWindowUtilities : public QObject
{
    Q_OBJECT

private slots:
    void columnsFitContentAndHeader()
    {
        QStandardItemModel model(1, 5);
        model.setHorizontalHeaderLabels({"Title", "Engine", "Count", "Black List Entry", "Time"});
        model.setItem(0, 0, new QStandardItem(QString(60, QLatin1Char('W'))));
        QTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        // Far too narrow to start with, so the widths checked below can only come from
        // AutoSizeColumns. Column 3 has no cell text, so its width has to come from the header.
        for (int c = 0; c < 5; ++c)
            view.setColumnWidth(c, 5);
        AutoSizeColumns(&view);
        QVERIFY(view.columnWidth(0) > view.fontMetrics().horizontalAdvance(QString(50, 'W')));
        QVERIFY(view.columnWidth(3) >= view.fontMetrics().horizontalAdvance("Black List Entry"));
        QVERIFY(view.horizontalHeader()->stretchLastSection());

        QTableView empty;
        AutoSizeColumns(&empty); // no model: nothing to do
    }

    void flatButtonsComeBackAsTheyWere()
    {
        QWidget form;
        auto *plain = new QPushButton("Plain", &form);
        auto *styled = new QPushButton("Styled", &form);
        styled->setStyleSheet("color: red;");
        SetFlatButtons(&form, -1);
        QVERIFY(plain->styleSheet().contains("border: 1px solid"));
        // If this call saved the present sheets again, mode 0 would give back the flat look
        // instead of the empty sheet and the red text.
        SetFlatButtons(&form, -1); // a second attachment keeps the first look
        SetFlatButtons(&form, 7);  // other modes do nothing
        QVERIFY(styled->styleSheet().contains("border: 1px solid"));
        SetFlatButtons(&form, 0);
        QCOMPARE(plain->styleSheet(), QString());
        QCOMPARE(styled->styleSheet(), QStringLiteral("color: red;"));
        SetFlatButtons(&form, 0); // detaching twice changes nothing
        QCOMPARE(styled->styleSheet(), QStringLiteral("color: red;"));
    }

    void minimumSizeAndScreen()
    {
        QWidget window;
        HookMinSize(&window, 344, 404);
        QCOMPARE(window.minimumSize(), QSize(344, 404));
        QCOMPARE(window.maximumSize(), window.screen()->size());
        window.resize(100, 100);
        QCOMPARE(window.size(), QSize(344, 404));
        // Only a multiple of 15 is asked for, so 0 passes too.
        QCOMPARE(NonClientHeight(&window) % 15, 0);
        QCOMPARE(NonClientWidth(&window) % 15, 0);
    }
};

// Widgets need a QApplication, which QTEST_MAIN makes and QTEST_GUILESS_MAIN does not.
QTEST_MAIN(TestWindowUtilities)
#include "tst_windowutilities.moc"
