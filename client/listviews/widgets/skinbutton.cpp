#include "skinbutton.h"

#include <QPainter>

SkinButton::SkinButton(QWidget *parent) : QWidget(parent) {}

void SkinButton::setImages(const QImage &normal, const QImage &pressed)
{
    m_normal = normal;
    m_pressedImage = pressed;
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
    painter.drawImage(QPoint(0, 0), shownImage());
}
