/*
 * Maps each skin element to its rectangles on a sheet, paints the built-in sheet on that map, and
 * cuts pictures out of a given sheet. normalRect is the base of it all: pressedRect and
 * captionRoom derive from it, captionFont measures against that room, and builtIn paints into
 * those rectangles. A change to one rectangle therefore moves the painted picture and its caption
 * together.
 */
#include "skinsheet.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Besides painting, these two go into the sheet's colour pixels: Ink as the text colour, Face as
// the background.
const QColor Face(212, 208, 200);
const QColor Ink(49, 75, 89);

QRect buttonRect(int x, int y, int width)
{
    return QRect(x, y, width, 24);
}

constexpr int LargestCaptionPixels = 11;
constexpr int SmallestCaptionPixels = 7;

// A raised button with its caption; pressed it is sunken and its caption one pixel lower.
void paintButton(QPainter &p, const QRect &rect, SkinSheet::Element element, bool pressed)
{
    // The bevel swaps its light and dark edges when pressed, which makes the button look sunken.
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    p.fillRect(rect, pressed ? Face.darker(115) : Face);
    p.setPen(pressed ? Ink : Qt::white);
    p.drawLine(inner.topLeft(), inner.topRight());
    p.drawLine(inner.topLeft(), inner.bottomLeft());
    p.setPen(pressed ? Qt::white : Ink);
    p.drawLine(inner.bottomLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomRight());
    p.setFont(SkinSheet::captionFont(element, pressed));
    p.setPen(Ink);
    // captionRoom is in the button's own coordinates, so it is moved to the button's place on the
    // sheet.
    p.drawText(SkinSheet::captionRoom(element, pressed).translated(rect.topLeft()), Qt::AlignCenter,
               SkinSheet::caption(element));
}

void paintTitleGlyph(QPainter &p, const QRect &rect, int button, bool pressed)
{
    p.fillRect(rect, pressed ? Ink : Face.darker(105));
    p.setPen(pressed ? Face : Ink);
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    // A 13 x 11 button leaves a square of 6 x 6 for the glyph.
    const QRect g = rect.adjusted(3, 2, -4, -3);
    switch (button) {
    case 0: // help
        p.drawText(rect, Qt::AlignCenter, QStringLiteral("?"));
        break;
    case 1: // minimise to the tray
        p.drawLine(g.bottomLeft(), g.bottomRight());
        break;
    case 2: // exit
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
        break;
    default: // maximise
        p.drawRect(g);
        break;
    }
}

void paintTitleBar(QPainter &p, const QRect &rect)
{
    QLinearGradient shade(rect.topLeft(), rect.topRight());
    shade.setColorAt(0, Ink);
    shade.setColorAt(1, Ink.lighter(170));
    p.fillRect(rect, shade);
    // The 16-pixel icon area at the left, then the name.
    p.fillRect(QRect(rect.left() + 4, rect.top() + 4, 16, 16), Face);
    p.setPen(Ink);
    p.drawEllipse(QRect(rect.left() + 6, rect.top() + 6, 11, 11));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect.adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvalen"));
}

} // namespace

QString SkinSheet::caption(Element element)
{
    static const char *const screens[] = {"Hosts",   "Uploads",    "Downloads", "Search",
                                          "Monitor", "Statistics", "Options"};
    // The screen buttons are the first seven enumerators, so their offset indexes the table
    // directly.
    if (element <= SkinSheet::ScreenButton6)
        return QString::fromLatin1(screens[element - SkinSheet::ScreenButton0]);
    switch (element) {
    case SkinSheet::Connect:
        return QStringLiteral("Connect");
    case SkinSheet::Search:
        return QStringLiteral("Search");
    case SkinSheet::Stop:
        return QStringLiteral("Stop");
    case SkinSheet::Download:
        return QStringLiteral("Download");
    case SkinSheet::Downloads0:
        return QStringLiteral("Abort Selected");
    case SkinSheet::Downloads2:
        return QStringLiteral("Clear Completed");
    default:
        // The middle downloads button has no enumerator of its own and can't be a case label. The
        // uploads buttons get an empty caption here.
        return element == SkinSheet::Downloads0 + 1 ? QStringLiteral("Resume Selected") : QString();
    }
}

QRect SkinSheet::captionRoom(Element element, bool pressed)
{
    // A 64 x 24 button leaves 57 x 19 for its caption, and a 96 x 24 one leaves 89 x 19.
    const QRect room = QRect(QPoint(0, 0), normalRect(element).size()).adjusted(3, 2, -4, -3);
    return pressed ? room.translated(1, 1) : room;
}

QFont SkinSheet::captionFont(Element element, bool pressed)
{
    // One size for both states, so that a press does not change it, and for every button of
    // the same width, so that a row of them looks alike: the largest at which each of their
    // bold captions fits.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    const int room = captionRoom(element, false).width();
    int pixels = LargestCaptionPixels;
    // pixels carries over from one caption to the next and only shrinks: if one needs 9, the later
    // ones start at 9. Seven is the floor and is taken without measuring.
    for (int e = ScreenButton0; e <= Downloads2; ++e) {
        const auto other = Element(e);
        if (captionRoom(other, false).width() != room)
            continue;
        for (; pixels > SmallestCaptionPixels; --pixels) {
            font.setPixelSize(pixels);
            if (QFontMetrics(font).horizontalAdvance(caption(other)) <= room)
                break;
        }
    }
    font.setPixelSize(pixels);
    // The fit was measured in bold, the wider form; the font returned is bold only for the pressed
    // state.
    font.setBold(pressed);
    return font;
}

QRect SkinSheet::normalRect(Element element)
{
    if (element <= ScreenButton6)
        return buttonRect(64 * (element - ScreenButton0), 0, 64);
    switch (element) {
    case Connect:
        return buttonRect(64, 48, 64);
    case Search:
        return buttonRect(320, 48, 64);
    case Stop:
        return buttonRect(384, 48, 64);
    case Download:
        return buttonRect(288, 96, 96);
    // The uploads buttons share the rectangles of the first and last downloads buttons, so they
    // are cut from the same pictures. This is why builtIn can stop its loop at Downloads2.
    case Uploads0:
        return buttonRect(0, 96, 96);
    case Uploads1:
        return buttonRect(192, 96, 96);
    case TitleBar:
        return QRect(0, 192, 200, 24);
    default:
        break;
    }
    if (element >= Downloads0 && element <= Downloads2)
        return buttonRect(96 * (element - Downloads0), 96, 96);
    // On the sheet the order from the left is help, minimise, maximise, exit, but the enumerators
    // put exit before maximise, so the last two positions are swapped.
    static const int titleX[] = {396, 409, 435, 422};
    if (element >= Title0 && element <= Title3)
        return QRect(titleX[element - Title0], 170, 13, 11);
    return {};
}

QRect SkinSheet::pressedRect(Element element)
{
    if (element == TitleBar)
        return {};
    const QRect normal = normalRect(element);
    // Each pressed image lies directly below its normal one: the screen buttons take y 0 to 23 and
    // 24 to 47, and the next row starts at 48. A new rectangle needs the same free space beneath
    // it.
    return normal.translated(0, normal.height());
}

QImage SkinSheet::builtIn()
{
    QImage sheet(BuiltInSize, QImage::Format_RGB32);
    sheet.fill(Face);
    QPainter p(&sheet);
    for (int e = ScreenButton0; e <= Downloads2; ++e) {
        const auto element = Element(e);
        paintButton(p, normalRect(element), element, false);
        paintButton(p, pressedRect(element), element, true);
    }
    // The title bar comes before its glyphs because it leaves its bold 12-pixel font on the
    // painter, and the question mark is drawn with that font.
    paintTitleBar(p, normalRect(TitleBar));
    for (int button = 0; button < 4; ++button) {
        const auto element = Element(Title0 + button);
        paintTitleGlyph(p, normalRect(element), button, false);
        paintTitleGlyph(p, pressedRect(element), button, true);
    }
    p.end();
    // Row 145 lies just below the last button row, which ends at 143, so these pixels touch no
    // picture.
    sheet.setPixel(TextColourPixel, Ink.rgb());
    sheet.setPixel(BackgroundPixel, Face.rgb());
    return sheet;
}

QImage SkinSheet::cut(const QImage &sheet, const QRect &rect)
{
    QImage image(rect.size(), QImage::Format_RGB32);
    // A sheet too small to hold the background pixel gets the built-in face colour instead. The
    // fill shows wherever the sheet has no picture or is transparent.
    image.fill(sheet.valid(BackgroundPixel) ? sheet.pixel(BackgroundPixel) : Face.rgb());
    QPainter p(&image);
    p.drawImage(QPoint(0, 0), sheet, rect);
    return image;
}
