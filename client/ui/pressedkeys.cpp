/*
 * Pairs a key's release with a press seen earlier in the same place, using a set of key codes that
 * loss of focus empties.
 */
#include "pressedkeys.h"

#include "keystrokes.h"

#include <QKeyEvent>

PressedKeys::PressedKeys()
{
    // The strokes are watched from the program's first key on.
    KeyStrokes::instance();
}

bool PressedKeys::releaseToActOn(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::KeyPress: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        if (!KeyStrokes::instance().isRepeat(key))
            m_down.insert(key.key());
        return false;
    }
    case QEvent::KeyRelease: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        // Tests for a repeat first, so a repeated release leaves the held key in the set.
        return !KeyStrokes::instance().isRepeat(key) && m_down.remove(key.key());
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        m_down.clear();
        return false;
    default:
        return false;
    }
}
