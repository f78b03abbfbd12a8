/*
 * Paints the program's pictures in code instead of loading them. A picture number selects a
 * drawing routine, which works on a transparent square of fixed size, and icon wraps the same
 * result; the banner has its own size. QPixmap needs the GUI application object to exist first.
 */
#include "traypictures.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

constexpr int Size = 32;

void drawEnvelope(QPainter &p, const QRectF &r, const QColor &fill)
{
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(fill);
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    // The flap's tip lies a little below the middle: for a top of 9 and a height of 14 it is at 9
    // + 7.7 = 16.7.
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.55);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void drawFlying(QPainter &p)
{
    drawEnvelope(p, QRectF(9, 9, 20, 14), Qt::white);
    p.setPen(QPen(Qt::darkGray, 1.5));
    for (int y : {12, 16, 20})
        p.drawLine(QPointF(1, y), QPointF(7, y)); // speed lines: flying to the left
}

void drawCount(QPainter &p, int count)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Two digits need the smaller font to fit the width of 32.
    font.setPixelSize(count < 10 ? 28 : 21);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString::number(count));
}

void drawStack(QPainter &p, int mailbox)
{
    // Indexed without a check, so mailbox must be 0 to 9. White stands at both 4 and 7; the
    // magenta outline below tells 4 apart.
    static const std::array<QColor, 10> colours = {
        QColor(Qt::red),   QColor(Qt::blue),    QColor(Qt::green),     QColor(Qt::cyan),
        QColor(Qt::white), QColor(Qt::yellow),  QColor(Qt::lightGray), QColor(Qt::white),
        QColor(Qt::black), QColor(Qt::darkGray)};
    const QColor colour = colours[mailbox];
    // Drawn from back to front: the sheet at (9, 13) comes first and the one at (3, 5) last,
    // covering part of the others.
    for (int k = 2; k >= 0; --k) {
        const QRectF r(3 + 3 * k, 5 + 4 * k, 20, 13);
        p.setPen(QPen(mailbox == 4 ? QColor(Qt::magenta) : QColor(Qt::black), 1.2));
        p.setBrush(colour);
        p.drawRect(r);
    }
    // The small diamond in the corner.
    QPolygonF diamond({QPointF(27, 2), QPointF(31, 6), QPointF(27, 10), QPointF(23, 6)});
    p.setPen(Qt::black);
    p.setBrush(colour);
    p.drawPolygon(diamond);
}

void drawMagnifier(QPainter &p, int frame)
{
    drawEnvelope(p, QRectF(2, 12, 22, 15), Qt::white);
    // The four lens positions go clockwise round a square, so showing the frames in order makes
    // the lens circle over the envelope. frame must be 0 to 3.
    const QPointF centres[] = {{12, 12}, {20, 12}, {20, 20}, {12, 20}};
    const QPointF centre = centres[frame];
    p.setPen(QPen(QColor(90, 60, 20), 3));
    // Starts about 7 pixels from the centre, just at the rim of the lens; in the lowest right
    // frame it ends at (30, 30), still inside the picture.
    p.drawLine(centre + QPointF(5, 5), centre + QPointF(10, 10));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(180, 220, 255, 160));
    p.drawEllipse(centre, 6, 6);
}

} // namespace

namespace TrayPictures {

QPixmap pixmap(int number)
{
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Each range is turned into its routine's own count or index: 104 draws the count 1, 123 the
    // count 20, and 130 the stack of mailbox 6. The bounds keep the array indexes valid. A number
    // outside them all leaves the picture transparent.
    if (number == 101)
        drawFlying(p);
    else if (number == 103)
        drawEnvelope(p, QRectF(3, 8, 26, 17), QColor(220, 20, 20));
    else if (number >= 104 && number <= 123)
        drawCount(p, number - 103);
    else if (number >= 124 && number <= 133)
        drawStack(p, number - 124);
    else if (number >= 134 && number <= 137)
        drawMagnifier(p, number - 134);
    return picture;
}

QIcon icon(int number)
{
    return QIcon(pixmap(number));
}

QPixmap banner()
{
    QPixmap picture(292, 54);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(44);
    p.setFont(font);
    p.setPen(QColor(255, 140, 0));
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Tarnbell"));
    return picture;
}

} // namespace TrayPictures
