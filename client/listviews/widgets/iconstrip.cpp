/*
 * Paints one picture holding the small images of the lists and lights, then hands out rectangles
 * and copies of it. The first call of image() runs paintStrip(), which walks the cells in number
 * order, moves the painter to each and picks a shape by number range; the lights row follows.
 * Painting and lookup share the constants of IconStrip, so a cell is found where it was drawn. The
 * badges use fonts, so a QGuiApplication must exist before the first call.
 */
#include "iconstrip.h"

#include "modmain.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

constexpr int FirstLocationCell = 36;
// Cell 317 (7381 - 7064) is the last badge. It lies in row 21, which ends at y 351, just above the
// lights row; up to 12 more cells would fit.
constexpr int LastLocationId = 7381;

void circle(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawEllipse(QPointF(12, 8), 6, 6);
}

void arrow(QPainter &p, const QColor &colour, bool up)
{
    QPolygonF shape = {{12, 1}, {19, 8}, {15, 8}, {15, 15}, {9, 15}, {9, 8}, {5, 8}};
    if (!up) {
        // The shape spans y 1 to 15, so mirroring about 8 keeps it inside the 16 pixel cell: the
        // tip at 1 moves to 15.
        for (QPointF &point : shape)
            point.setY(16 - point.y());
    }
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawPolygon(shape);
}

void server(QPainter &p, const QColor &colour, bool firewalled)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    p.drawRect(QRectF(7.5, 1.5, 9, 13));
    p.drawLine(QPointF(9, 5), QPointF(15, 5));
    if (firewalled) {
        p.setPen(QPen(QColor(160, 40, 0), 2));
        p.drawLine(QPointF(4, 2), QPointF(4, 15));
        p.drawLine(QPointF(20, 2), QPointF(20, 15));
    }
}

void fileType(QPainter &p, int kind)
{
    p.setPen(QPen(Qt::black, 1));
    switch (kind) {
    case 0: // sound: a note
        p.setBrush(QColor(40, 40, 160));
        p.drawEllipse(QPointF(9, 12), 3, 2.5);
        p.drawLine(QPointF(12, 12), QPointF(12, 2));
        p.drawLine(QPointF(12, 2), QPointF(17, 5));
        break;
    case 1: // video: a film strip
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(5.5, 2.5, 13, 11));
        p.setBrush(Qt::white);
        for (int y = 4; y < 13; y += 3) {
            p.drawRect(QRectF(6.5, y, 1.5, 1.5));
            p.drawRect(QRectF(16, y, 1.5, 1.5));
        }
        break;
    case 2: // image: a landscape
        p.setBrush(QColor(150, 200, 255));
        p.drawRect(QRectF(4.5, 2.5, 15, 11));
        p.setBrush(QColor(40, 140, 40));
        p.drawPolygon(QPolygonF({{5, 13}, {10, 6}, {14, 11}, {16, 9}, {19, 13}}));
        break;
    default: // any other file: a page
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{7, 1}, {14, 1}, {17, 4}, {17, 15}, {7, 15}}));
        p.drawLine(QPointF(9, 7), QPointF(15, 7));
        p.drawLine(QPointF(9, 10), QPointF(15, 10));
        break;
    }
}

void location(QPainter &p, int cell)
{
    // Cell 36 stands for location 7100, whose badge gets hue 340 (7100 * 47 % 360). As 47 and 360
    // share no factor, hues repeat only after 360 numbers, more than the 282 cells painted here.
    const qint32 id = cell + IconStrip::LocationOffset;
    const QString name = modMain::LocationName(id);
    QString letters;
    // The initials of the words make the badge. A word that starts with a bracket or other sign
    // adds none, and a name with fewer than two initials uses its first two characters as they
    // are.
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.at(0).isLetterOrNumber())
            letters += word.at(0).toUpper();
    }
    if (letters.size() < 2)
        letters = name.left(2);
    letters = letters.left(3);
    // A colour of its own per location, so that badges with the same letters differ.
    const QColor colour = QColor::fromHsv((id * 47) % 360, 90 + (id * 13) % 120, 200);
    p.setPen(QPen(colour.darker(170), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 1.5, 22, 13), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 1, 23, 14), Qt::AlignCenter, letters);
}

// One light's shape in its five colours, one pixel apart from the cell edges.
void lights(QPainter &p, int base, int shape)
{
    const std::array<QColor, IconStrip::LightStates> colours = {
        QColor(140, 140, 140), QColor(0, 190, 0), QColor(0, 70, 255), QColor(240, 210, 0),
        QColor(230, 0, 0)};
    for (int state = 0; state < IconStrip::LightStates; ++state) {
        p.save();
        p.translate(base + state * IconStrip::LightSize, IconStrip::LightsTop);
        p.setPen(QPen(colours.at(state).darker(180), 1));
        p.setBrush(colours.at(state));
        switch (shape) {
        case 0: // arrow right
            p.drawPolygon(QPolygon({{1, 5}, {8, 5}, {8, 1}, {14, 7}, {8, 13}, {8, 9}, {1, 9}}));
            break;
        case 1: // lamp
            p.drawEllipse(QRect(2, 2, 11, 11));
            break;
        case 2: // arrow up
            p.drawPolygon(QPolygon({{7, 1}, {13, 7}, {9, 7}, {9, 14}, {5, 14}, {5, 7}, {1, 7}}));
            break;
        default: // arrow down
            p.drawPolygon(QPolygon({{7, 14}, {13, 8}, {9, 8}, {9, 1}, {5, 1}, {5, 8}, {1, 8}}));
            break;
        }
        p.restore();
    }
}

QImage paintStrip()
{
    QImage strip(IconStrip::Width, IconStrip::Height, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const std::array<QColor, 6> statuses = {QColor(0, 170, 0),     QColor(0, 80, 255),
                                            QColor(150, 150, 150), QColor(255, 150, 0),
                                            QColor(220, 0, 0),     QColor(130, 0, 130)};
    const std::array<QColor, 3> servers = {QColor(0, 190, 0), QColor(230, 210, 0),
                                           QColor(220, 0, 0)};
    const int lastCell = LastLocationId - IconStrip::LocationOffset;
    for (int k = 1; k <= lastCell; ++k) {
        p.save();
        p.translate(IconStrip::cellRect(k).topLeft());
        // The clip keeps strokes out of the neighbouring cells; restore() takes back clip, shift,
        // pen and font before the next cell.
        p.setClipRect(0, 0, IconStrip::CellWidth, IconStrip::CellHeight);
        if (k <= 6) {
            circle(p, statuses.at(k - 1));
        } else if (k <= 12) {
            arrow(p, statuses.at(k - 7), true);
        } else if (k <= 18) {
            // Three colours serve six cells: 13 to 15 are plain and 16 to 18 repeat the colours
            // with the side bars, so cell 17 is yellow with bars.
            server(p, servers.at((k - 13) % 3), k >= 16);
        } else if (k <= 31) {
            arrow(p, QColor::fromHsv((k - 19) * 27, 220, 210), false);
        } else if (k < FirstLocationCell) {
            fileType(p, k - 32);
        } else {
            location(p, k);
        }
        p.restore();
    }
    // Smoothing must be off for the lights: LightsWidget turns only pure white transparent, and
    // blended edge pixels would stay as a pale fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, IconStrip::LightsTop, IconStrip::Width, IconStrip::LightSize, Qt::white);
    for (int shape = 0; shape < 4; ++shape)
        lights(p, shape * IconStrip::LightStates * IconStrip::LightSize, shape);
    return strip;
}

} // namespace

const QImage &IconStrip::image()
{
    static const QImage strip = paintStrip();
    return strip;
}

// Cell 36 gives column 6 and row 2, thus x 144 and y 32. The bounds are those of the whole
// picture, so cells 330 to 344 map into the lights row.
QRect IconStrip::cellRect(int k)
{
    const QRect cell((k % CellsPerRow) * CellWidth, (k / CellsPerRow) * CellHeight, CellWidth,
                     CellHeight);
    if (k < 0 || !QRect(0, 0, Width, Height).contains(cell))
        return {};
    return cell;
}

QImage IconStrip::cell(int k)
{
    const QRect rect = cellRect(k);
    return rect.isEmpty() ? QImage() : image().copy(rect);
}

// Lights 2 and 4 share the right arrow at 0, as does an unknown number. Light 1 in state 2 lies at
// x 240 + 32 = 272.
int IconStrip::lightBase(int light)
{
    switch (light) {
    case 0:
        return 160;
    case 1:
        return 240;
    case 3:
        return 80;
    default:
        return 0;
    }
}

QRect IconStrip::lightRect(int light, int state)
{
    return QRect(lightBase(light) + state * LightSize, LightsTop, LightSize, LightSize);
}
