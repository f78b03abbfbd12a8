#include "screenpixels.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cmath>

std::optional<ScreenPixels> ScreenPixels::showing(const QRect &devicePixels)
{
    QScreen *mostShown = QGuiApplication::primaryScreen();
    if (!mostShown)
        return std::nullopt;
    qint64 mostArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = ScreenPixels(*screen).deviceGeometry() & devicePixels;
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > mostArea) {
            mostArea = area;
            mostShown = screen;
        }
    }
    return ScreenPixels(*mostShown);
}

QRect ScreenPixels::deviceGeometry() const
{
    const QRect geometry = m_screen->geometry();
    return QRect(geometry.topLeft(), toDevice(geometry.size()));
}

QRect ScreenPixels::fromDevice(const QRect &devicePixels) const
{
    const QPoint origin = m_screen->geometry().topLeft();
    const qreal ratio = m_screen->devicePixelRatio();
    return QRect(origin + (devicePixels.topLeft() - origin) / ratio, devicePixels.size() / ratio);
}

QSize ScreenPixels::toDevice(QSize size) const
{
    return size * m_screen->devicePixelRatio();
}

QImage ScreenPixels::grab(const QRect &devicePixels) const
{
    // grabWindow() takes its part from the screen's top-left corner and in the screen's
    // device-independent pixels, which need not start or end on the part's device pixels: the
    // least that holds the part is taken, and cut to it.
    const qreal ratio = m_screen->devicePixelRatio();
    const QPoint start = devicePixels.topLeft() - m_screen->geometry().topLeft();
    const QPoint end = start + QPoint(devicePixels.width(), devicePixels.height());
    const QPoint first(int(std::floor(start.x() / ratio)), int(std::floor(start.y() / ratio)));
    const QPoint last(int(std::ceil(end.x() / ratio)), int(std::ceil(end.y() / ratio)));
    const QPoint span = last - first;
    const QImage grabbed =
        m_screen->grabWindow(0, first.x(), first.y(), span.x(), span.y()).toImage();
    if (grabbed.isNull())
        return grabbed;
    // Where Qt's own rounding puts the start of what it took.
    QImage part = grabbed.copy(QRect(start - first * ratio, devicePixels.size()));
    part.setDevicePixelRatio(ratio);
    return part;
}
