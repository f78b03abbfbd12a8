/*
 * Draws one of two images and turns mouse presses and releases into signals, with m_pressed
 * choosing the image.
 */
#include "skinbutton.h"

#include <QMouseEvent>
#include <QPainter>

SkinButton::SkinButton(QWidget *parent) : QWidget(parent) {}

void SkinButton::setStaysPressed(std::function<bool(bool inside)> staysPressed)
{
    m_staysPressed = std::move(staysPressed);
}

void SkinButton::setImages(const QImage &normal, const QImage &pressed)
{
    m_normal = normal;
    m_pressedImage = pressed;
    // The normal image alone sets the size; a null pressed image falls back to it in shownImage.
    setFixedSize(normal.size());
    update();
}

void SkinButton::setPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A button that does nothing now shows faded.
    if (!isEnabled())
        painter.setOpacity(0.4);
    painter.drawImage(QPoint(0, 0), shownImage());
}

void SkinButton::mousePressEvent(QMouseEvent *event)
{
    emit pressedWith(event->button());
    setPressed(true);
}

void SkinButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the press's own button ends it; the others pressed meanwhile are ignored.
    if (event->buttons() != Qt::NoButton)
        return;
    // buttons() lists those still down after this release, so with two held, the last one let go
    // reaches this point.
    const QPointF at = event->position();
    const bool inside = at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height();
    // The pressed state is settled before clicked goes out, so a receiver already sees the final
    // isPressed().
    if (!(m_staysPressed && m_staysPressed(inside)))
        setPressed(false);
    if (inside)
        emit clicked();
}
