/*
 * Filters the application's events to order key strokes and window appearances on one rising
 * counter, and swallows a key event whose stroke began before its window was shown. isRepeat reads
 * the state left by the latest key event, so it is meant to be asked while that event is being
 * handled.
 */
#include "keystrokes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

KeyStrokes &KeyStrokes::instance()
{
    // The watcher belongs to the application object and dies with it; the guarded pointer then
    // turns null and a later call makes a new one.
    static QPointer<KeyStrokes> strokes;
    if (!strokes)
        strokes = new KeyStrokes(QCoreApplication::instance());
    return *strokes;
}

KeyStrokes::KeyStrokes(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyStrokes::isRepeat(const QKeyEvent &key) const
{
    return key.isAutoRepeat() || (key.type() == QEvent::KeyPress && m_continues &&
                                  key.key() == m_lastKey && key.timestamp() == m_lastTime);
}

bool KeyStrokes::eventFilter(QObject *watched, QEvent *event)
{
    // A key from the display reaches a window first, once, before any control of it.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::Show:
        m_windowShown.insert(watched, ++m_clock);
        return false;
    case QEvent::Hide:
        m_windowShown.remove(watched);
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyIsForEarlierStroke(watched, *static_cast<const QKeyEvent *>(event));
    default:
        return false;
    }
}

bool KeyStrokes::keyIsForEarlierStroke(const QObject *window, const QKeyEvent &key)
{
    const bool release = key.type() == QEvent::KeyRelease;
    // Has to be worked out before the lines below overwrite the previous event's key, kind and
    // time.
    m_continues = !release && m_lastWasRelease && key.key() == m_lastKey && key.timestamp() != 0 &&
                  key.timestamp() == m_lastTime;
    m_lastKey = key.key();
    m_lastWasRelease = release;
    m_lastTime = key.timestamp();
    if (!release && !isRepeat(key))
        m_strokeBegan.insert(key.key(), ++m_clock);
    const auto began = m_strokeBegan.constFind(key.key());
    const auto shown = m_windowShown.constFind(window);
    // A stroke begun at count 5 is kept from a window shown at 6; a fresh press gets 7 and passes.
    return began != m_strokeBegan.cend() && shown != m_windowShown.cend() && *began < *shown;
}
