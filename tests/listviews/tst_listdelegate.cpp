/*
 * Draws one row of a one-record list off the screen grab and compares its pixels with pictures
 * painted by hand. Each test goes through drawRow, which puts a text and a display code into the
 * fake owner and rows, redraws, and returns the viewport as an image. expectedText paints the
 * matching text on white at the same size, and sameRegion compares the two inside a rectangle. The
 * fixture is rebuilt for each test and data row, so no width, code or selection carries over. The
 * last test reads the icon strip directly, without the view's picture.
 */
#include "fakelist.h"
#include "iconstrip.h"
#include "listdelegate.h"
#include "listmodel.h"
#include "mainlistview.h"

#include <QPainter>
#include <QtTest>

// The cells' pixels: icons, percentages with and without their bar, blank cells, selected
// rows; and the icon strip the icons come from.
class tst_ListDelegate : public QObject
{
    Q_OBJECT

private slots:
    // The view must be exposed before anything is grabbed. If the wait fails, Qt Test does not run
    // the test function.
    void init();
    void cleanup();
    void percentage_data();
    void percentage();
    void iconCell_data();
    void iconCell();
    void negativeCodeIsBlank();
    void selectedRow();
    void controlCharactersShowAsBlanks();
    void iconStrip();

private:
    // One row, column 0 of the given width, drawn; the viewport's picture.
    QImage drawRow(int width, int code, const QString &text, bool selected = false);
    // The text as a cell draws it, on white, from x 4 of a cell at 0.
    QImage expectedText(const QString &text, int left, int right) const;
    static bool sameRegion(const QImage &a, const QImage &b, const QRect &area);

    std::unique_ptr<FakeOwner> m_owner;
    std::unique_ptr<FakeRows> m_rows;
    std::unique_ptr<ListModel> m_model;
    std::unique_ptr<MainListView> m_view;
};

void tst_ListDelegate::init()
{
    m_owner = std::make_unique<FakeOwner>();
    m_owner->setRecords(1);
    m_rows = std::make_unique<FakeRows>(*m_owner);
    m_model = std::make_unique<ListModel>(*m_rows);
    m_view = std::make_unique<MainListView>();
    m_view->resize(400, 120);
    m_view->showList(m_model.get());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// Taken down in reverse of construction: the view shows the model, the model was built on the
// rows, and the rows on the owner.
void tst_ListDelegate::cleanup()
{
    m_view.reset();
    m_model.reset();
    m_rows.reset();
    m_owner.reset();
}

QImage tst_ListDelegate::drawRow(int width, int code, const QString &text, bool selected)
{
    // The records are replaced in place. The count stays at the one row the model was given in
    // init, so only a redraw is needed to bring the new text in.
    m_owner->records = {{text, QString(), QString()}};
    m_rows->codes = {code, 0, 0};
    m_rows->colour = RowColours::Black;
    m_model->SetColumnWidth(0, width);
    m_model->SetRowState(-1, 0);
    if (selected)
        m_model->SetRowState(0, ListControl::StateSelected);
    m_model->RedrawVisibleRows();
    // Both pictures are brought to RGB32 so that equal colours give equal pixel values, whatever
    // format the grab came in.
    return m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The right edge is exclusive and the text is elided to right minus left, so a column w wide
// passes w - 4. For an icon column of 23 pixels the box runs from 31 to 19 and has a negative
// width; that caller passes an empty text, which leaves the image white.
QImage tst_ListDelegate::expectedText(const QString &text, int left, int right) const
{
    QImage image(m_view->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(m_view->font());
    painter.setPen(Qt::black);
    const QRect box(left, 3, right - left, 20);
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     m_view->fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
    return image;
}

// The area's edges are inclusive as QRect counts them: height 18 from y 0 checks rows 0 to 17. The
// comparison stops at the first difference and logs its position. The area has to lie inside both
// images.
bool tst_ListDelegate::sameRegion(const QImage &a, const QImage &b, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                qWarning("pixel (%d, %d) differs", x, y);
                return false;
            }
        }
    }
    return true;
}

void tst_ListDelegate::percentage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("filled"); // bar pixels, -1 for no bar
    // At 50 pixels the cell shows text alone and at 51 the bar appears. The 155-pixel rows give
    // the bar an inside of 100 pixels, x 49 to 148, so one percent is one pixel and "50" fills 50.
    QTest::newRow("50 px") << 50 << "12.34"
                           << "12.3%" << -1;
    QTest::newRow("50 px, 100") << 50 << "100"
                                << "100.0%" << -1;
    QTest::newRow("51 px") << 51 << "12.34"
                           << "12.3%" << 0;
    QTest::newRow("half") << 155 << "50"
                          << "50.0%" << 50;
    // These two values sit on either side of the point where the text loses its decimal: 99.95
    // reads "100.0%" and 99.96 reads "100%". Both fill all 100 pixels.
    QTest::newRow("99.95") << 155 << "99.95"
                           << "100.0%" << 100;
    QTest::newRow("99.96") << 155 << "99.96"
                           << "100%" << 100;
    QTest::newRow("100") << 155 << "100"
                         << "100%" << 100;
    QTest::newRow("not a number") << 155 << "n/a"
                                  << "n/a" << -1;
}

void tst_ListDelegate::percentage()
{
    QFETCH(int, width);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(int, filled);
    const QImage row = drawRow(width, RowDisplay::PercentBar, value);
    // With a bar the text's box ends at 54, and without one it runs to 4 pixels before the
    // column's edge.
    const int right = filled >= 0 ? 54 : width - 4;
    // The text's left part, clear of the bar's outline.
    QVERIFY(sameRegion(row, expectedText(shown, 4, right), QRect(0, 0, std::min(46, right), 18)));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    if (filled < 0) {
        QCOMPARE(row.pixel(47, 9), white);
        return;
    }
    // The 51-pixel cell has no room for the fixed sample points below, such as x 100, so only its
    // text is compared.
    if (width < 100)
        return;
    // Outline from x 47 to w - 5 and y 3 to 15; the inverted fill from x 49, y 5 to 13.
    QCOMPARE(row.pixel(47, 9), black);
    QCOMPARE(row.pixel(width - 5, 9), black);
    QCOMPARE(row.pixel(100, 3), black);
    QCOMPARE(row.pixel(100, 15), black);
    QCOMPARE(row.pixel(48, 4), white);
    QCOMPARE(row.pixel(100, 4), white);
    QCOMPARE(row.pixel(100, 14), white);
    // The last filled pixel and the first unfilled one pin the fill's length. For "50" these are x
    // 98 black and x 99 white; for "100" they are x 148 black and x 149 white, just inside the
    // outline at 150.
    QCOMPARE(row.pixel(49 + filled - 1, 9), black);
    QCOMPARE(row.pixel(49 + filled - 1, 5), black);
    QCOMPARE(row.pixel(49 + filled - 1, 13), black);
    QCOMPARE(row.pixel(49 + filled - 1, 14), white);
    QCOMPARE(row.pixel(49 + filled, 9), white);
}

void tst_ListDelegate::iconCell_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("text");
    QTest::newRow("23 px: cut icon, no text") << 23 << false;
    QTest::newRow("24 px: icon") << 24 << false;
    QTest::newRow("150 px: icon and text") << 150 << true;
}

void tst_ListDelegate::iconCell()
{
    QFETCH(int, width);
    QFETCH(bool, text);
    const int cell = 5;
    const QImage row = drawRow(width, cell, "name");
    QImage expected = expectedText(text ? QStringLiteral("name") : QString(), 31, width - 4);
    QPainter painter(&expected);
    const QRect source = IconStrip::cellRect(cell);
    // The icon starts at x 3, so a 23-pixel column leaves 20 pixels for it. At 24 the full 24 are
    // drawn and the clip cuts them at the column's edge.
    const int shownWidth = width >= 24 ? 24 : width - 3;
    painter.setClipRect(0, 0, width, 19);
    painter.drawImage(QPoint(3, 2), IconStrip::image(),
                      QRect(source.topLeft(), QSize(shownWidth, 16)));
    // Painting has to end before the image's pixels are read.
    painter.end();
    QVERIFY(sameRegion(row, expected, QRect(0, 0, width, 18)));
}

// A negative code suppresses the text too: "Unknown" is handed over, yet the whole cell must stay
// white.
void tst_ListDelegate::negativeCodeIsBlank()
{
    const QImage row = drawRow(150, -7065, "Unknown");
    QImage white(row.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QVERIFY(sameRegion(row, white, QRect(0, 0, 150, 18)));
}

void tst_ListDelegate::selectedRow()
{
    const QImage row = drawRow(155, RowDisplay::PercentBar, "50", true);
    const QColor highlight = m_view->palette().color(QPalette::Active, QPalette::Highlight);
    QCOMPARE(row.pixel(2, 1), highlight.rgb());
    // x 300 lies beyond the 155-pixel first column, so the highlight has to reach past the cell
    // that holds the bar.
    QCOMPARE(row.pixel(300, 1), highlight.rgb());
    // The bar's fill shows the inverse of the highlight, its outline white like the text.
    QCOMPARE(row.pixel(60, 9),
             qRgb(255 - highlight.red(), 255 - highlight.green(), 255 - highlight.blue()));
    QCOMPARE(row.pixel(47, 9), qRgb(255, 255, 255));
    // Glyph shapes depend on the font, so one pure white pixel in the text's area is enough. The
    // range stops at x 39 to keep the bar's white outline at 47 from counting.
    bool whiteText = false;
    for (int x = 4; x < 40 && !whiteText; ++x) {
        for (int y = 3; y < 16; ++y)
            whiteText = whiteText || row.pixel(x, y) == qRgb(255, 255, 255);
    }
    QVERIFY(whiteText);
}

// Each control character becomes one blank and runs are not merged, so "\r\n" gives two.
void tst_ListDelegate::controlCharactersShowAsBlanks()
{
    QCOMPARE(ListDelegate::printable(QStringLiteral("a\tb\nc\x01")), QStringLiteral("a b c "));
    const QImage row = drawRow(200, 0, QStringLiteral("a\r\nb"));
    QVERIFY(sameRegion(row, expectedText(QStringLiteral("a  b"), 4, 196), QRect(0, 0, 200, 18)));
}

void tst_ListDelegate::iconStrip()
{
    const QImage &strip = IconStrip::image();
    // The strip holds 15 cells of 24 pixels across and 23 of 16 pixels down, 345 in all. Cell 16
    // is therefore the second cell of the second row, at (24, 16), and 344 is the last valid
    // number.
    QCOMPARE(strip.size(), QSize(360, 368));
    QCOMPARE(IconStrip::cellRect(16), QRect(24, 16, 24, 16));
    QVERIFY(IconStrip::cell(345).isNull());
    QVERIFY(IconStrip::cell(-1).isNull());
    // Every cell the rows use has a picture, and cells 1 to 35 each a picture of their own.
    for (int k = 1; k <= 7381 - 7064; ++k) {
        const QImage cell = IconStrip::cell(k);
        QCOMPARE(cell.size(), QSize(24, 16));
        bool painted = false;
        for (int y = 0; y < 16 && !painted; ++y) {
            for (int x = 0; x < 24 && !painted; ++x)
                painted = qAlpha(cell.pixel(x, y)) > 0;
        }
        QVERIFY2(painted, qPrintable(QString::number(k)));
    }
    for (int a = 1; a <= 35; ++a) {
        for (int b = a + 1; b <= 35; ++b)
            QVERIFY2(IconStrip::cell(a) != IconStrip::cell(b),
                     qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
    }
}

QTEST_MAIN(tst_ListDelegate)
#include "tst_listdelegate.moc"
