#pragma once

#include "keysequence.h"
#include "pressedkeys.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

class IconPattern;
class frm_Main;

// The main window's keys, seen before its controls get them: F2 to F8 pick the screens 0 to 5
// and the options dialog (not in the mini window, where every key but F1 is ignored), F1 opens
// the current screen's help page when the key's press came to the window too, any other key
// steps the hidden sequence.
class WindowKeys : public QObject
{
    Q_OBJECT

public:
    explicit WindowKeys(frm_Main &window);
    ~WindowKeys() override;

    IconPattern &pattern() const { return *m_pattern; }
    const KeySequence &sequence() const { return m_sequence; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyDown(int key);
    void keyUp(int key);
    // A key the focused control leaves reaches its parents too: it counts once.
    bool seenBefore(QObject *watched, const QEvent *event);

    frm_Main &m_window;
    IconPattern *m_pattern;
    KeySequence m_sequence;
    PressedKeys m_pressed;
    const QEvent *m_lastEvent = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    QPointer<QObject> m_lastReceiver;
};
