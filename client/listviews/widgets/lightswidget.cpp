/*
 * Shows the status lights side by side on a flat background. State and position come from
 * cPrettyIcons, whose signals trigger a repaint or a move, so nothing here keeps a copy of them;
 * that object must outlive the widget. The images are cut once from the icon strip and shared by
 * every instance.
 */
#include "lightswidget.h"

#include "cprettyicons.h"
#include "iconstrip.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>

namespace {

constexpr int StripWidth = cPrettyIcons::Lights * IconStrip::LightSize;

// A light's image with its white pixels transparent.
const QImage &lightImage(int light, int state)
{
    // Built on the first call and kept, so the pixel loop runs once and paintEvent only draws.
    static const auto images = [] {
        std::array<std::array<QImage, IconStrip::LightStates>, cPrettyIcons::Lights> all;
        for (int l = 0; l < cPrettyIcons::Lights; ++l) {
            for (int s = 0; s < IconStrip::LightStates; ++s) {
                QImage image = IconStrip::image()
                                   .copy(IconStrip::lightRect(l, s))
                                   .convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (image.pixel(x, y) == qRgb(255, 255, 255))
                            image.setPixel(x, y, qRgba(0, 0, 0, 0));
                    }
                }
                all[l][s] = image;
            }
        }
        return all;
    }();
    // The state is clamped, so 7 shows as 4 (red); the light number is not, and must be below
    // cPrettyIcons::Lights.
    return images[light][std::clamp(state, 0, IconStrip::LightStates - 1)];
}

} // namespace

LightsWidget::LightsWidget(cPrettyIcons &lights, QWidget *parent)
    : QWidget(parent), m_lights(lights), m_background(palette().color(QPalette::Window))
{
    setFixedSize(StripWidth, IconStrip::LightSize);
    connect(&m_lights, &cPrettyIcons::lightsChanged, this, qOverload<>(&QWidget::update));
    connect(&m_lights, &cPrettyIcons::positionChanged, this, &LightsWidget::place);
    // The signal reports only later changes, so the starting position is fetched here.
    place();
}

void LightsWidget::setBackground(const QColor &colour)
{
    m_background = colour;
    update();
}

void LightsWidget::place()
{
    move(m_lights.GetLeftPosition(), m_lights.GetTopPosition());
}

void LightsWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_lights.enabled())
        return;
    for (int light = 0; light < cPrettyIcons::Lights; ++light)
        painter.drawImage(QPoint(light * IconStrip::LightSize, 0),
                          lightImage(light, m_lights.state(light)));
}

void LightsWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->ignore();
}
