#pragma once

#include <QImage>
#include <QRect>

#include <optional>

class QScreen;

// A screen of the desktop, between the device pixels that X11 counts the whole desktop in (a
// window's place) and the device-independent pixels that Qt places windows and takes pictures
// in. Qt keeps each screen's top-left corner where X11 has it and divides what lies within by
// the screen's pixel ratio: beside another monitor, or scaled, a screen's two differ.
class ScreenPixels
{
public:
    // The screen that shows the most of the part; the primary one when none shows any of it.
    // Nothing while there is no screen.
    static std::optional<ScreenPixels> showing(const QRect &devicePixels);

    QScreen &screen() const { return *m_screen; }
    QRect fromDevice(const QRect &devicePixels) const;
    QSize toDevice(QSize size) const;
    // What the screen shows of the part, pixel for pixel, at the screen's pixel ratio; null
    // when it cannot be taken.
    QImage grab(const QRect &devicePixels) const;

private:
    explicit ScreenPixels(QScreen &screen) : m_screen(&screen) {}
    QRect deviceGeometry() const;

    QScreen *m_screen;
};
