// The bandwidth graph's pixels: levels and clipping, the grid and its moving vertical lines,
// lines switched off, width changes, colours and enables as the settings keep them.

#include "cgrapher.h"
#include "globals.h"

#include <QtTest>

namespace {

// A picture box that gives w = 500 and h = 100.
constexpr QSize Box(505, 104);
// W and H are Box less 5 pixels of width and 4 of height. init() checks them against the graph, so
// a change to Box needs both changed too.
constexpr int W = 500;
constexpr int H = 100;

QRgb colourOf(qint32 stored)
{
    // rgb() gives an opaque QRgb, the form in which QImage::pixel() returns the picture's pixels,
    // so the two compare with ==.
    return cGrapher::toColour(stored).rgb();
}

// The rows of column x that hold the colour.
QList<int> rowsIn(const QImage &image, int x, QRgb colour)
{
    QList<int> rows;
    // Rows are collected from the top down, so expected lists must ascend. A colour found nowhere
    // gives an empty list.
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == colour)
            rows.append(y);
    }
    return rows;
}

} // namespace

class tst_Graph : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void levels_data();
    void levels();
    void grid();
    void lineOffFollowsTheRates();
    void resetWidth_data();
    void resetWidth();
    void gridOffClears();
    void colours();
    void enables_data();
    void enables();
    void maxCaption_data();
    void maxCaption();

private:
    std::unique_ptr<cGrapher> m_graph;
};

void tst_Graph::init()
{
    // maxCaption() writes to the shared settings, which outlive the graph, so they are reset
    // before each new graph is made.
    resetGlobals();
    m_graph = std::make_unique<cGrapher>();
    m_graph->setPictureSize(Box);
    m_graph->InitGraph();
    // A maximum of 20 over 100 rows makes 5 pixels per unit: a rate r belongs on row 100 - 5r, the
    // sum behind the rows in levels_data().
    m_graph->ResetGraphHeight(20);
    QCOMPARE(m_graph->width(), W);
    QCOMPARE(m_graph->height(), H);
}

void tst_Graph::levels_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("the maximum at the top") << 20.0f << QList<int>{0};
    QTest::newRow("half way") << 10.0f << QList<int>{50};
    // y = 100 lies below the picture; 25 above it.
    QTest::newRow("zero at the bottom edge") << 0.0f << QList<int>{};
    // 100 - 5 * 25 = -25: the segment vanishes and is not pinned to row 0.
    QTest::newRow("above the maximum, clipped") << 25.0f << QList<int>{};
    // 100 - 7.5 rounds to 92, half to even.
    QTest::newRow("half a pixel rounds to even") << 1.5f << QList<int>{92};
}

void tst_Graph::levels()
{
    QFETCH(float, rate);
    QFETCH(QList<int>, rows);

    m_graph->setLineEnables(0, true);
    // Three updates are the fewest that leave two level segments, as the first one is spent on the
    // climb.
    for (int update = 0; update < 3; ++update)
        m_graph->UpdateGraph(rate, 0, 0, 0);
    const QRgb in = colourOf(m_graph->LineColor(0));
    const QImage &picture = m_graph->picture();
    // Two level segments, each from w - 23 to w - 12 (its end left open), the older 11 left;
    // the first one climbed from 0.
    for (const int x : {W - 23, W - 13, W - 33, W - 24})
        QCOMPARE(rowsIn(picture, x, in), rows);
    // Column 488 moves to 477 with the next shift of 11, which is where the next segment begins,
    // so it must still be free of this line.
    QCOMPARE(rowsIn(picture, W - 12, in), QList<int>{});
    QCOMPARE(m_graph->legendValue(1), "--");
}

void tst_Graph::grid()
{
    m_graph->setLineEnables(cGrapher::GridLine, true);
    // Draws the picture anew with the grid in its starting position. The columns counted below
    // hold only until the first update moves them.
    m_graph->InitGraph();
    const QRgb grid = colourOf(m_graph->LineColor(cGrapher::GridPart));
    const QImage &picture = m_graph->picture();
    // The lines are 26 rows apart; the next would be row 100, just below the picture.
    QCOMPARE(rowsIn(picture, 5, grid), QList<int>({22, 48, 74}));
    QList<int> columns;
    for (int x = 0; x < W; ++x) {
        // Row 10 lies on none of the horizontal lines, so a match here belongs to a vertical one.
        if (picture.pixel(x, 10) == grid)
            columns.append(x);
    }
    QCOMPARE(columns.size(), 19);
    QCOMPARE(columns.first(), 20);
    // The vertical spacing is 26 too: 20 + 18 * 26 = 488, and a twentieth line at 514 would be
    // outside.
    QCOMPARE(columns.last(), 488);

    // The first update only moves the old lines, 488 going to 477. A new line at 487 comes with
    // the second.
    m_graph->UpdateGraph(0, 0, 0, 0);
    QVERIFY(m_graph->picture().pixel(W - 13, 10) != grid);
    QCOMPARE(m_graph->picture().pixel(488 - 11, 10), grid);
    m_graph->UpdateGraph(0, 0, 0, 0);
    QCOMPARE(m_graph->picture().pixel(W - 13, 10), grid);
    // The fresh strip on the right keeps the horizontal lines.
    QCOMPARE(m_graph->picture().pixel(W - 1, 74), grid);
}

void tst_Graph::lineOffFollowsTheRates()
{
    // The line is still off: the rate must not be drawn, yet it must be remembered as the starting
    // level of the next segment.
    m_graph->UpdateGraph(0, 10, 0, 0);
    QCOMPARE(m_graph->legendValue(1), "--");
    m_graph->setLineEnables(1, true);
    m_graph->UpdateGraph(0, 10, 0, 0);
    // It starts at the level of the rate it missed, not at zero.
    QCOMPARE(rowsIn(m_graph->picture(), W - 23, colourOf(m_graph->LineColor(1))), QList<int>{50});
    QCOMPARE(m_graph->legendValue(1), "10 KBps");
}

void tst_Graph::resetWidth_data()
{
    QTest::addColumn<int>("width");
    // The new width less 500: how far old pixels move right. The right edge, where the newest
    // traffic is, stays in place.
    QTest::addColumn<int>("shift");

    QTest::newRow("same width") << 500 << 0;
    QTest::newRow("grows to 600") << 600 << 100;
    QTest::newRow("shrinks to 300") << 300 << -200;
}

void tst_Graph::resetWidth()
{
    QFETCH(int, width);
    QFETCH(int, shift);

    m_graph->setLineEnables(0, true);
    // Rate 20 is the maximum, so the level segment runs along row 0, the row compared below.
    m_graph->UpdateGraph(20, 0, 0, 0);
    m_graph->UpdateGraph(20, 0, 0, 0);
    // Held by value, because ResetWidth() changes the picture that picture() refers to.
    const QImage before = m_graph->picture();
    m_graph->ResetWidth(width);
    const QImage &after = m_graph->picture();
    QCOMPARE(after.width(), width);
    const QRgb background = colourOf(m_graph->LineColor(cGrapher::BackgroundPart));
    for (int x = 0; x < width; ++x) {
        // At width 600, x = 99 gives -1 and must be background, while x = 100 gives old column 0.
        // At width 300, x = 0 gives 200, so the oldest 200 columns are dropped.
        const int old = x - shift;
        const QRgb expected = old >= 0 && old < W ? before.pixel(old, 0) : background;
        QCOMPARE(after.pixel(x, 0), expected);
    }
}

void tst_Graph::gridOffClears()
{
    m_graph->setLineEnables(0, true);
    m_graph->setLineEnables(cGrapher::GridLine, true);
    m_graph->UpdateGraph(10, 0, 0, 0);
    m_graph->setLineEnables(cGrapher::GridLine, false);
    // QImage's == compares the format as well as the pixels, so this must be the format of the
    // graph's picture.
    QImage background(W, H, QImage::Format_RGB32);
    background.fill(cGrapher::toColour(m_graph->LineColor(cGrapher::BackgroundPart)));
    QCOMPARE(m_graph->picture(), background);
}

void tst_Graph::colours()
{
    QCOMPARE(m_graph->getColors(), cGrapher::DefaultColors);
    // Red is in the lowest byte, then green, then blue: 4569684 is 0x45BA54.
    QCOMPARE(cGrapher::toColour(4569684), QColor(0x54, 0xBA, 0x45));
    m_graph->setColors("1;2;3;4;5;6;7;8");
    QCOMPARE(m_graph->getColors(), "1;2;3;4;5;6;7;8;16777215");
    // Legend entry 2 takes the fifth stored colour, so legend and colour list do not share an
    // index.
    QCOMPARE(m_graph->legendColour(2), cGrapher::toColour(5));
    // A bad entry stops the list there.
    m_graph->setColors("9;x;9");
    // Entries two to nine are still those of the earlier call; the valid 9 behind the bad entry is
    // not reached.
    QCOMPARE(m_graph->getColors(), "9;2;3;4;5;6;7;8;16777215");
    // A new background draws the picture anew in it.
    m_graph->setLineColor(cGrapher::BackgroundPart, 255);
    QCOMPARE(m_graph->picture().pixel(0, 0), qRgb(255, 0, 0));
}

void tst_Graph::enables_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("enables");

    // Seven entries are given for eight lines, and the eighth comes out as on.
    QTest::newRow("default") << "1;1;1;1;1;1;1"
                             << "True;True;True;True;True;True;True;True";
    QTest::newRow("second and eighth off") << "True;False;True;True;True;True;True;False"
                                           << "True;False;True;True;True;True;True;False";
    QTest::newRow("unreadable is on") << "0;x;;0"
                                      << "False;True;True;False;True;True;True;True";
}

void tst_Graph::enables()
{
    QFETCH(QString, stored);
    QFETCH(QString, enables);

    m_graph->applyEnables(stored);
    // The result is spelled True and False whichever form was read.
    QCOMPARE(m_graph->getEnables(), enables);
}

void tst_Graph::maxCaption_data()
{
    QTest::addColumn<float>("maximum");
    QTest::addColumn<int>("speedFormat");
    QTest::addColumn<QString>("caption");

    QTest::newRow("bytes") << 20.0f << 0 << "Max: 20 KBps";
    // Bits are eight times the bytes: 20 * 8 = 160.
    QTest::newRow("bits") << 20.0f << 1 << "Max: 160 Kbps";
    QTest::newRow("beyond 16 bits") << 40000.0f << 0 << "Max: 40000 KBps";
    // A maximum of 0 is not taken over, so the 20 from init() stays in the caption.
    QTest::newRow("zero keeps the last") << 0.0f << 0 << "Max: 20 KBps";
}

void tst_Graph::maxCaption()
{
    QFETCH(float, maximum);
    QFETCH(int, speedFormat);
    QFETCH(QString, caption);

    globals().SpeedFormat = qint16(speedFormat);
    m_graph->ResetGraphHeight(maximum);
    QCOMPARE(m_graph->maxCaption(), caption);
}

QTEST_MAIN(tst_Graph)
#include "tst_graph.moc"
