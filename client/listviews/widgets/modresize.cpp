/*
 * Enforces the main window's minimum size and handles double-clicks on it through an event filter
 * that is active between HookMainWindow and UnhookMainWindow.
 */
#include "modresize.h"

#include "cprettyicons.h"

#include <QMouseEvent>
#include <QWidget>

modResize::modResize(QWidget &window, const cPrettyIcons &lights,
                     std::function<void()> toggleWindow, QObject *parent)
    : QObject(parent), m_window(&window), m_lights(lights), m_toggleWindow(std::move(toggleWindow))
{
}

void modResize::HookMainWindow()
{
    // The flag makes a repeated hook or unhook do nothing, and the window pointer is null once the
    // window is destroyed.
    if (!m_window || m_hooked)
        return;
    m_hooked = true;
    m_window->setMinimumSize(MinimumSize);
    m_window->installEventFilter(this);
}

void modResize::UnhookMainWindow()
{
    if (!m_window || !m_hooked)
        return;
    m_hooked = false;
    // Only the filter goes; the minimum size stays set on the window.
    m_window->removeEventFilter(this);
}

bool modResize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        const auto *click = static_cast<QMouseEvent *>(event);
        if (click->button() != Qt::LeftButton)
            break;
        const QPoint at = click->position().toPoint();
        // The position is asked at each click. With the lights at 400, x from 400 to 480 counts,
        // both ends included.
        const int left = m_lights.GetLeftPosition();
        if (at.x() >= left && at.x() <= left + LightsHitWidth && at.y() <= LightsHitHeight &&
            !m_window->isMaximized() && m_toggleWindow)
            m_toggleWindow();
        // A left double-click is consumed even when it misses the lights; other buttons go on to
        // the base class.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
