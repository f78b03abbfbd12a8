/*
 * Draws the tray icons, tab icons and logo with QPainter at run time, so no image files are
 * loaded. The public functions wrap two switches, one by tray resource number and one by tab image
 * number; both start from a transparent canvas and share the window shape. Nothing is cached, so a
 * call paints anew. As with all pixmaps, a QGuiApplication must exist first.
 */
#include "swatwingpictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int IconSize = 32;

const QColor Navy(24, 48, 104);

QPixmap canvas(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap holds undefined pixels; without this fill they would show wherever no shape is
    // drawn.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A small browser window: title bar and page.
void drawWindow(QPainter &p, const QRectF &r, const QColor &bar)
{
    // The pen and brush stay changed on return, so callers set their own before they draw on.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setBrush(bar);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.22));
}

// The swatter: a meshed head on a handle, drawn across the picture.
void drawSwatter(QPainter &p, const QColor &head)
{
    // The move and turn hold for the swatter alone: the crossing line and the pause bars drawn
    // after it use plain picture coordinates.
    p.save();
    p.translate(IconSize / 2.0, IconSize / 2.0);
    // Positive angles turn clockwise, so -35 leans the head to the upper left and the handle to
    // the lower right.
    p.rotate(-35);
    p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 2), QPointF(0, 15));
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(head);
    const QRectF face(-8, -14, 16, 16);
    p.drawRoundedRect(face, 3, 3);
    p.setPen(QPen(QColor(0, 0, 0, 90), 0.8));
    // k takes -5, -2, 1 and 4: vertical lines at those places, horizontal ones at -11, -8, -5 and
    // -2, all inside the face.
    for (int k = -5; k <= 5; k += 3) {
        p.drawLine(QPointF(k, -13), QPointF(k, 1));
        p.drawLine(QPointF(-7, k - 6), QPointF(7, k - 6));
    }
    p.restore();
}

QPixmap trayPixmap(int resource)
{
    QPixmap pixmap = canvas(IconSize, IconSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (resource) {
    case 102: // active
        drawWindow(p, QRectF(2, 4, 22, 18), Navy);
        drawSwatter(p, QColor(40, 170, 60));
        break;
    case 105: // disabled: the swatter crossed out
        drawWindow(p, QRectF(2, 4, 22, 18), Qt::gray);
        drawSwatter(p, QColor(200, 200, 200));
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        // Drawn last, so that it lies over the swatter.
        p.drawLine(QPointF(4, 4), QPointF(28, 28));
        break;
    case 106: // flash: the hit
        p.setPen(QPen(QColor(230, 150, 0), 2));
        p.setBrush(QColor(255, 220, 40));
        p.drawPolygon(QPolygonF({QPointF(16, 1), QPointF(20, 11), QPointF(31, 12), QPointF(22, 19),
                                 QPointF(26, 31), QPointF(16, 24), QPointF(6, 31), QPointF(10, 19),
                                 QPointF(1, 12), QPointF(12, 11)}));
        break;
    case 107: // halted: paused
        drawWindow(p, QRectF(2, 4, 22, 18), Navy);
        drawSwatter(p, QColor(240, 160, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 120, 0));
        p.drawRect(QRectF(22, 20, 3, 10));
        p.drawRect(QRectF(27, 20, 3, 10));
        break;
    // 101 has no case of its own: it and any number not listed get this picture.
    default: // idle
        drawWindow(p, QRectF(2, 4, 22, 18), Qt::gray);
        drawSwatter(p, QColor(170, 170, 170));
        break;
    }
    return pixmap;
}

QPixmap tabPixmap(int image)
{
    QPixmap pixmap = canvas(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (image) {
    case 1: // PopUps: a window with a red cross
        // Edges at half pixels centre the one-pixel pen on whole pixels, which keeps thin lines
        // sharp under antialiasing.
        drawWindow(p, QRectF(1.5, 2.5, 13, 11), Navy);
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(5, 7), QPointF(11, 12));
        p.drawLine(QPointF(11, 7), QPointF(5, 12));
        break;
    case 2: // Synchronize: two arrows
        p.setPen(QPen(QColor(30, 110, 200), 2));
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: this arc
        // runs from 30 to 180 degrees and the next from 210 to 360. The arrowheads below sit where
        // they end, at the left and the right.
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 150 * 16);
        p.drawArc(QRectF(3, 3, 10, 10), 210 * 16, 150 * 16);
        p.setBrush(QColor(30, 110, 200));
        p.drawPolygon(QPolygonF({QPointF(1, 7), QPointF(5, 7), QPointF(3, 10)}));
        p.drawPolygon(QPolygonF({QPointF(11, 9), QPointF(15, 9), QPointF(13, 6)}));
        break;
    case 4: // Log: lined paper
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        // Three lines, at 4.5, 7.5 and 10.5.
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
        break;
    case 5: // About: an "i"
        p.setBrush(Navy);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawPoint(QPointF(8, 4.5));
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
        break;
    case 6: // Banned: a no-entry sign
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case 7: { // Help: a question mark
        p.setBrush(QColor(250, 230, 120));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font;
        font.setBold(true);
        // A size in pixels keeps the mark inside the circle whatever the screen's resolution in
        // dots per inch.
        font.setPixelSize(11);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 8: // Exclusions: a window with a green tick
        drawWindow(p, QRectF(1.5, 2.5, 13, 11), Navy);
        p.setPen(QPen(QColor(30, 150, 50), 2));
        p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(7, 12), QPointF(12, 6)}));
        break;
    // A number without a case, 3 among them, gives a wholly transparent picture.
    default:
        break;
    }
    return pixmap;
}

} // namespace

namespace SwatwingPictures {

QIcon programIcon()
{
    return QIcon(trayPixmap(102));
}

QIcon trayIcon(int resource)
{
    return QIcon(trayPixmap(resource));
}

QIcon tabIcon(int image)
{
    return QIcon(tabPixmap(image));
}

QPixmap logo()
{
    QPixmap pixmap = canvas(300, 64);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 32-pixel picture is stretched to 48.
    p.drawPixmap(QRect(8, 8, 48, 48), trayPixmap(102));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(30);
    p.setFont(font);
    // White on a transparent ground, so the text needs the dark strip behind it to be legible.
    p.setPen(Qt::white);
    p.drawText(QRect(66, 0, 234, 64), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Swat Wing"));
    return pixmap;
}

QPixmap logoExtender(int height)
{
    // A pixmap without height is null and cannot be painted on, so at least one row is made.
    QPixmap pixmap(1, qMax(1, height));
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(40, 80, 160));
    gradient.setColorAt(1, Navy);
    p.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

} // namespace SwatwingPictures
