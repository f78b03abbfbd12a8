#include "pressedkeys.h"

#include <QKeyEvent>

bool PressedKeys::releaseToActOn(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::KeyPress: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        if (!key.isAutoRepeat())
            m_down.insert(key.key());
        return false;
    }
    case QEvent::KeyRelease: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        return !key.isAutoRepeat() && m_down.remove(key.key());
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        m_down.clear();
        return false;
    default:
        return false;
    }
}
