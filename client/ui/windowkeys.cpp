/*
 * Watches the whole application's events and acts on keys meant for the main window before its
 * controls get them. eventFilter() drops repeats of one event with seenBefore(), lets m_pressed
 * follow presses and releases, and passes the key to keyDown() or keyUp(). Only the screen keys
 * are swallowed; other keys go on to the control.
 */
#include "windowkeys.h"

#include "frm_main.h"
#include "helppages.h"
#include "iconpattern.h"

#include <QApplication>
#include <QKeyEvent>

WindowKeys::WindowKeys(frm_Main &window)
    : QObject(&window), m_window(window), m_pattern(new IconPattern(window))
{
    qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys()
{
    qApp->removeEventFilter(this);
}

bool WindowKeys::seenBefore(QObject *watched, const QEvent *event)
{
    // The same event handed on to a parent of the control that had it.
    bool again = false;
    // The address alone proves little, as a later event may reuse it. Type and address must match,
    // and the new receiver must be an ancestor of the last one, which the QPointer shows to be
    // still alive.
    if (event == m_lastEvent && event->type() == m_lastType && m_lastReceiver &&
        watched != m_lastReceiver && watched->isWidgetType() && m_lastReceiver->isWidgetType())
        again = static_cast<QWidget *>(watched)->isAncestorOf(
            static_cast<QWidget *>(m_lastReceiver.data()));
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastReceiver = watched;
    return again;
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Keys held while another window takes the keyboard come up there, not here.
    if (watched == &m_window && type == QEvent::WindowDeactivate)
        m_pressed.releaseToActOn(*event);
    // The filter sits on the application, so keys of dialogs and other windows come by here too
    // and are passed on.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != &m_window)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (seenBefore(watched, event))
        return false;
    // Presses are handed over as well as releases, and before the two part ways, so that a release
    // can be matched with its press.
    const bool ownRelease = m_pressed.releaseToActOn(*event);
    if (type == QEvent::KeyRelease) {
        if (ownRelease)
            keyUp(key->key());
        return false;
    }
    return keyDown(key->key());
}

bool WindowKeys::keyDown(int key)
{
    if (m_window.CurrentScreen() == frm_Main::MiniScreen)
        return false;
    if (key >= Qt::Key_F2 && key <= Qt::Key_F8) {
        m_sequence.reset();
        // The key codes are consecutive: F2 gives 0 and F8 gives 6.
        m_window.ShowScreen(key - Qt::Key_F2);
        return true;
    }
    if (m_sequence.advance(key))
        m_pattern->FillWithIconPattern();
    return false;
}

void WindowKeys::keyUp(int key)
{
    if (key == Qt::Key_F1)
        HelpPages::open(m_window.CurrentScreen());
}
