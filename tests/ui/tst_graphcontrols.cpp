/*
 * Drives the main window's graph menu and statistics screen with real clicks and menu triggers,
 * then compares labels, check marks, the graph's colours and the global settings with expected
 * values. Each test first sets the globals it needs, then calls loadWindow, since the window takes
 * its starting state from them. init gives every test or data row fresh globals, counters and a
 * temporary settings folder; cleanup removes the question handlers, the window and the engine.
 * Colour choices come from a handler set through Prompt, so no dialog waits for a user.
 */
#include "cgrapher.h"
#include "cnetworkengine.h"
#include "cstat.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "frmstatus.h"
#include "globals.h"
#include "graphcontrols.h"
#include "graphframe.h"
#include "mainwindowstartup.h"
#include "prompt.h"
#include "screenshotpath.h"
#include "statsframe.h"
#include "timescale.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// The graph's menu and the statistics screen's controls on the real window, with the options
// dialog that start-up makes beside it.
class tst_GraphControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuOpensOnARightReleaseOverTheGraph_data();
    void menuOpensOnARightReleaseOverTheGraph();
    void speedUnitCaption_data();
    void speedUnitCaption();
    void speedBoxConvertedOnlyWhenTheUnitChanges();
    void colourItemsAskForTheirPart_data();
    void colourItemsAskForTheirPart();
    void cancelledColourChangesNothing();
    void gridAndTotalItemsFollowTheirLegend();
    void statisticsShownAsMessagesOrBytes();
    void breakdownLinkShowsTheWholeClient();

private:
    void loadWindow();
    frm_Main &window() const { return m_startup->window(); }
    GraphControls &graph() const { return *window().findChild<GraphControls *>(); }
    // Searches the window's children at any depth by object name and type; gives null when none
    // fits. Names carry the index of a control array, as in "lblLegend(13)".
    template <typename T> T *control(const QString &name) const
    {
        return window().findChild<T *>(name);
    }
    // The graph draws one more step, which writes its captions anew.
    void redrawGraph() { window().TheGraph().UpdateGraph(1, 1, 1, 1); }

    // Members are destroyed in reverse order, so the start-up object, which was built on a
    // reference to the engine, goes before the engine, and the engine before its settings folder.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<MainWindowStartup> m_startup;
};

void tst_GraphControls::initTestCase()
{
    TimeScale::setFactor(0.05);
}

void tst_GraphControls::init()
{
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    // Set after loadSettings so that these values are the ones in force when the window is made. A
    // test that needs others, such as screen 5 for the statistics, changes them before loadWindow.
    Globals &g = globals();
    g.AutoConnect = false;
    g.GraphOn = true;
    g.LastScreen = 0;
}

void tst_GraphControls::cleanup()
{
    // The handlers go first: the colour handlers capture locals of the test that set them, which
    // no longer exist here.
    Prompt::setAsker({});
    Prompt::setColourAsker({});
    // The window side refers to the engine and must be gone before it. The globals are reset last,
    // after both.
    m_startup.reset();
    m_engine.reset();
    resetGlobals();
    cStat::instance().reset();
}

void tst_GraphControls::loadWindow()
{
    // The engine has to exist first, because the start-up object keeps working on it for the
    // window's whole life.
    m_engine = std::make_unique<cNetworkEngine>();
    m_startup = std::make_unique<MainWindowStartup>(*m_engine);
    m_startup->load({});
    window().resize(800, 640);
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
}

void tst_GraphControls::menuOpensOnARightReleaseOverTheGraph_data()
{
    // Each row is the object name of one widget in the graph's area; all of them must open the
    // same menu.
    QTest::addColumn<QString>("over");
    QTest::newRow("frame") << "picLegend";
    QTest::newRow("picture") << "TheOldInOut";
    QTest::newRow("scale") << "lblGraphMax";
    QTest::newRow("line name") << "lblLegend(0)";
    QTest::newRow("line value") << "lblLegend(13)";
}

void tst_GraphControls::menuOpensOnARightReleaseOverTheGraph()
{
    QFETCH(QString, over);
    // Unit 1 is set before the window exists, so the check marks tested below show that opening
    // the menu reflects the setting.
    globals().SpeedFormat = 1;
    loadWindow();
    for (int item : {0, 8})
        window().mnuViewGraph_Click(item);
    QWidget *target = control<QWidget>(over);
    QVERIFY(target && target->isVisible());
    QMenu &menu = window().mnuGraphPop();
    const QPoint inside(2, 2);
    // A left click comes first: it must leave the menu closed, so that the opening below is due to
    // the right button alone.
    QTest::mouseClick(target, Qt::LeftButton, {}, inside);
    QVERIFY(!menu.isVisible());

    QTest::mouseClick(target, Qt::RightButton, {}, inside);
    QTRY_VERIFY(menu.isVisible());
    QVERIFY(graph().mnuDisplaySpeedType(1)->isChecked());
    QVERIFY(!graph().mnuDisplaySpeedType(0)->isChecked());
    // The menu's corner lies exactly at the mouse position, turned from the target's own
    // coordinates into screen ones.
    QCOMPARE(menu.geometry().topLeft(), target->mapToGlobal(inside));
    // The pictures are the same for every row, so just one row takes them.
    if (over == QLatin1String("TheOldInOut")) {
        // Each submenu opened beside it, as the user sees them.
        const QList<QAction *> items = menu.actions();
        QVERIFY(menu.grab().save(screenshotPath(QStringLiteral("graph-menu.png"))));
        for (int i = 0; i < 3; ++i) {
            QMenu *sub = items.at(i)->menu();
            sub->popup(menu.geometry().topRight());
            QTRY_VERIFY(sub->isVisible());
            QVERIFY(sub->grab().save(screenshotPath(QStringLiteral("graph-menu-%1.png").arg(i))));
            sub->hide();
        }
    }
    // An open popup would hold the mouse and keyboard, so it is closed before the window is taken
    // down.
    menu.hide();
}

void tst_GraphControls::speedUnitCaption_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("caption");
    // The maximum is kept in KB per second; the caption in bits multiplies it by 8, so 20 reads
    // 160 and 10000 reads 80000.
    QTest::newRow("bits") << 20 << 1 << "Max: 160 Kbps";
    QTest::newRow("bytes") << 20 << 0 << "Max: 20 KBps";
    QTest::newRow("largest maximum in bits") << 10000 << 1 << "Max: 80000 Kbps";
}

void tst_GraphControls::speedUnitCaption()
{
    QFETCH(int, maximum);
    QFETCH(int, unit);
    QFETCH(QString, caption);
    globals().GraphMaximum = maximum;
    // Starts from the opposite unit, 0 for 1 and 1 for 0, so that the trigger has a real change to
    // make.
    globals().SpeedFormat = 1 - unit;
    loadWindow();
    graph().mnuDisplaySpeedType(unit)->trigger();
    QCOMPARE(globals().SpeedFormat, unit);
    QVERIFY(graph().mnuDisplaySpeedType(unit)->isChecked());
    QVERIFY(!graph().mnuDisplaySpeedType(1 - unit)->isChecked());
    QLabel *scale = control<QLabel>(QStringLiteral("lblGraphMax"));
    QCOMPARE(scale->text(), caption);
    // The caption stays when the graph draws its next step.
    redrawGraph();
    QCOMPARE(scale->text(), caption);
    // The options dialog shows the same unit.
    const OptionsControls &options = m_startup->options().controls();
    QVERIFY(options.optSpeedDisplay.at(size_t(unit))->isChecked());
    QVERIFY(!options.optSpeedDisplay.at(size_t(1 - unit))->isChecked());
}

void tst_GraphControls::speedBoxConvertedOnlyWhenTheUnitChanges()
{
    // The limit is held in KB per second whatever unit the box shows. The window starts in unit 0,
    // so the box first reads the same 20.
    globals().MaximumUploadSpeed = 20;
    loadWindow();
    QLineEdit *box = control<QLineEdit>(QStringLiteral("txt_MaxUploadSpeed"));
    QLabel *caption = control<QLabel>(QStringLiteral("label(5)"));
    QCOMPARE(box->text(), QStringLiteral("20"));
    const struct
    {
        int unit;
        const char *box;
        const char *caption;
    } steps[] = {{1, "160", "Maximum upload speed [Kbps]"},
                 {1, "160", "Maximum upload speed [Kbps]"},
                 {0, "20", "Maximum upload speed [KBps]"},
                 {0, "20", "Maximum upload speed [KBps]"}};
    for (const auto &step : steps) {
        graph().mnuDisplaySpeedType_Click(step.unit);
        QCOMPARE(box->text(), QLatin1String(step.box));
        QCOMPARE(caption->text(), QLatin1String(step.caption));
        // The box's own rule sets the limit again from the converted number: the same.
        QCOMPARE(globals().MaximumUploadSpeed, 20);
    }
    // The box holds digits only: from bits a number that does not divide by 8 becomes the
    // whole number the limit is (halves to the even one), not a fraction.
    graph().mnuDisplaySpeedType_Click(1);
    // 20 / 8 is 2.5 and becomes 2, 28 / 8 is 3.5 and becomes 4, 164 / 8 is 20.5 and becomes 20.
    // Rounding halves upwards would give 3 and 21 for the first and last.
    for (const auto &[bits, bytes] : {std::pair{"20", "2"}, {"28", "4"}, {"164", "20"}}) {
        box->setText(QLatin1String(bits));
        graph().mnuDisplaySpeedType_Click(0);
        QCOMPARE(box->text(), QLatin1String(bytes));
        QCOMPARE(globals().MaximumUploadSpeed, QString(QLatin1String(bytes)).toInt());
        // Back to bits, so that the next pair's text is again entered as a number of bits.
        graph().mnuDisplaySpeedType_Click(1);
    }
}

void tst_GraphControls::colourItemsAskForTheirPart_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("part");
    // Menu items and graph parts are numbered differently: item 2 is part 4, while items 4 and 5
    // are parts 2 and 3. A part of -1 marks an item that has no colour.
    QTest::newRow("incoming") << 0 << 0;
    QTest::newRow("outgoing") << 1 << 1;
    QTest::newRow("total messaging") << 2 << 4;
    QTest::newRow("downloads") << 4 << 2;
    QTest::newRow("uploads") << 5 << 3;
    QTest::newRow("transfers") << 6 << 5;
    QTest::newRow("total") << 8 << 6;
    QTest::newRow("foreground is the grid") << 10 << cGrapher::GridPart;
    QTest::newRow("background") << 11 << cGrapher::BackgroundPart;
    QTest::newRow("separator") << 3 << -1;
    QTest::newRow("separator before the grid") << 9 << -1;
}

void tst_GraphControls::colourItemsAskForTheirPart()
{
    QFETCH(int, item);
    QFETCH(int, part);
    QCOMPARE(GraphControls::colourPartOf(item), part);
    loadWindow();
    cGrapher &drawn = window().TheGraph();
    // The colours as one text, numbers parted by semicolons, with a part's number as its place in
    // the list.
    const QString before = drawn.getColors();
    QList<Prompt::ColourQuestion> asked;
    Prompt::setColourAsker(
        [&asked](const Prompt::ColourQuestion &question, Prompt::ColourReply reply) {
            asked.append(question);
            // The reply is given inside the question, so the new colour is already in place when
            // mnuGraphColor_Click returns.
            reply(0x102030u); // red 0x10, green 0x20, blue 0x30
        });
    graph().mnuGraphColor_Click(item);
    if (part < 0) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(drawn.getColors(), before);
        return;
    }
    QCOMPARE(asked.size(), 1);
    // Offered the part's colour, with a black table of custom colours.
    QCOMPARE(asked.first().colour,
             cGrapher::toColour(before.split(QLatin1Char(';')).at(part).toInt()).rgb() & 0xFFFFFFu);
    for (const quint32 custom : asked.first().customColours)
        QCOMPARE(custom, 0u);
    // The graph keeps red in the lowest byte.
    QCOMPARE(drawn.LineColor(part), 0x302010);
    // Only the chosen part's entry is replaced in the old list, so the comparison also proves that
    // the other colours stayed.
    QStringList expected = before.split(QLatin1Char(';'));
    expected[part] = QString::number(0x302010);
    QCOMPARE(drawn.getColors(), expected.join(QLatin1Char(';')));
}

void tst_GraphControls::cancelledColourChangesNothing()
{
    loadWindow();
    const QString before = window().TheGraph().getColors();
    int asked = 0;
    Prompt::setColourAsker([&asked](const Prompt::ColourQuestion &, Prompt::ColourReply reply) {
        ++asked;
        // An empty reply is how the colour question reports a cancel.
        reply(std::nullopt);
    });
    for (int item = 0; item < 12; ++item)
        graph().mnuGraphColor(item)->trigger();
    // Of the twelve items 3, 7 and 9 ask nothing. The count shows that the other nine did ask, so
    // the unchanged colours are not due to questions left out.
    QCOMPARE(asked, 9);
    QCOMPARE(window().TheGraph().getColors(), before);
}

void tst_GraphControls::gridAndTotalItemsFollowTheirLegend()
{
    loadWindow();
    GraphFrame &frame = window().picLegend();
    const auto shownLabels = [&frame] {
        int shown = 0;
        // isHidden tells whether the label itself was hidden, not whether it can be seen on
        // screen, so the count does not depend on the frame being shown.
        for (int i = 0; i < GraphFrame::LegendLabels; ++i)
            shown += frame.legend(i).isHidden() ? 0 : 1;
        return shown;
    };
    QCOMPARE(shownLabels(), 0);
    graph().mnuViewGraph(10)->trigger();
    QVERIFY(graph().mnuViewGraph(10)->isChecked());
    QVERIFY(window().TheGraph().LineEnables(cGrapher::GridLine));
    // The grid is switched on like a line but has no legend, so the count stays 0.
    QCOMPARE(shownLabels(), 0);
    graph().mnuViewGraph(8)->trigger();
    // The total owns two labels, its name at 6 and its value at 13, seven places further on.
    QVERIFY(!frame.legend(6).isHidden() && !frame.legend(13).isHidden());
    QCOMPARE(shownLabels(), 2);
    // A second trigger turns each item off again and must take its labels with it.
    graph().mnuViewGraph(8)->trigger();
    graph().mnuViewGraph(10)->trigger();
    QCOMPARE(shownLabels(), 0);
    QVERIFY(!window().TheGraph().LineEnables(cGrapher::GridLine));
}

void tst_GraphControls::statisticsShownAsMessagesOrBytes()
{
    // The window opens on the statistics screen, so that its controls are visible and can be
    // clicked.
    globals().LastScreen = 5;
    loadWindow();
    cStat &stat = cStat::instance();
    // Two pings in: the count reads 2, the bytes 46.
    stat.PingIn = stat.MessagesIn = stat.Messages = 2;
    QLabel *pingsIn = window().fraStats().value(1);
    QRadioButton *messages = control<QRadioButton>(QStringLiteral("optStat(0)"));
    QRadioButton *bytes = control<QRadioButton>(QStringLiteral("optStat(1)"));
    // Bytes first, then messages, so that each click changes the choice. The same label serves
    // both, so its text is copied after each click.
    QTest::mouseClick(bytes, Qt::LeftButton);
    const QString inBytes = pingsIn->text();
    QTest::mouseClick(messages, Qt::LeftButton);
    const QString inMessages = pingsIn->text();
    QCOMPARE(inMessages, QStringLiteral("2"));
    QVERIFY2(inBytes.startsWith(QLatin1String("46")), qPrintable(inBytes));
    // Clicking the choice already made fills the table again.
    stat.PingIn = stat.MessagesIn = stat.Messages = 3;
    QTest::mouseClick(messages, Qt::LeftButton);
    QCOMPARE(pingsIn->text(), QStringLiteral("3"));
}

void tst_GraphControls::breakdownLinkShowsTheWholeClient()
{
    globals().LastScreen = 5;
    loadWindow();
    QLabel *link = control<QLabel>(QStringLiteral("lblStatDisplay"));
    QVERIFY(link && link->isVisible());
    QCOMPARE(link->text(), QStringLiteral("View Message Breakdown"));
    frmStatus &status = window().frm_Status();
    // Asking for the status window does not show it; that is left to the click on the link.
    QVERIFY(!status.isVisible());
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_VERIFY(status.isVisible());
    // Not modal: the main window stays usable while the breakdown is open.
    QVERIFY(!status.isModal());
    QVERIFY(status.grab().save(screenshotPath(QStringLiteral("message-breakdown.png"))));
}

// Supplies main() with a QApplication. The class with Q_OBJECT stands in a source file, so its moc
// output has to be included after it.
QTEST_MAIN(tst_GraphControls)
#include "tst_graphcontrols.moc"
