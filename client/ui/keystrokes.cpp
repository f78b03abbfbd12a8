#include "keystrokes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

KeyStrokes &KeyStrokes::instance()
{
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
    const QEvent::Type type = event->type();
    // A key from the display reaches a window first, once, before any control of it.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType())
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const bool release = type == QEvent::KeyRelease;
    m_continues = !release && m_lastWasRelease && key->key() == m_lastKey &&
                  key->timestamp() != 0 && key->timestamp() == m_lastTime;
    m_lastKey = key->key();
    m_lastWasRelease = release;
    m_lastTime = key->timestamp();
    return false;
}
