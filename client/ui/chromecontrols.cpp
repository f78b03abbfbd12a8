/*
 * Turns mouse input on the main window's title bar, buttons and bare background into window
 * actions. The constructor makes this object an event filter on the title bar and on the window,
 * and eventFilter passes each one's events to its own handler. Both handlers share m_dragFrom: a
 * left press may arm it, a release clears it, and dragOnMove starts the drag once the pointer has
 * gone far enough. Their result matters: true ends the event here, false lets the widget have it
 * too.
 */
#include "chromecontrols.h"

#include "cskin.h"
#include "frm_main.h"
#include "helppages.h"
#include "miniwindow.h"
#include "skinbutton.h"
#include "systemmenu.h"
#include "traymenu.h"
#include "windowkeys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

ChromeControls::ChromeControls(frm_Main &window)
    : QObject(&window), m_window(window), m_mini(new MiniWindow(window)),
      m_trayMenu(new TrayMenu(window)), m_systemMenu(new SystemMenu(window)),
      m_keys(new WindowKeys(window)), m_titleBar(&window.skinButton(SkinSheet::TitleBar))
{
    m_titleBar->installEventFilter(this);
    m_window.installEventFilter(this);
    // The buttons are found by counting on from Title0, so their four SkinSheet values must stay
    // consecutive and in the order Butt_Title_Click expects.
    for (int i = 0; i < 4; ++i)
        connect(&m_window.skinButton(SkinSheet::Element(SkinSheet::Title0 + i)),
                &SkinButton::clicked, this, [this, i] { Butt_Title_Click(i); });
    connect(&m_window.cmdArray(0), &QPushButton::clicked, &m_window, &frm_Main::openOptionsDialog);
    connect(&m_window.cmdArray(1), &QPushButton::clicked, this,
            [this] { HelpPages::open(m_window.CurrentScreen()); });
}

void ChromeControls::Butt_Title_Click(int Index)
{
    switch (Index) {
    case 0:
        HelpPages::open(m_window.CurrentScreen());
        break;
    case 1:
        // The window then hides to the tray.
        m_window.showMinimized();
        break;
    case 2:
        m_window.close();
        break;
    case 3:
        toggleMaximised();
        break;
    default:
        break;
    }
}

void ChromeControls::toggleMaximised()
{
    if (m_window.isMaximized())
        m_window.showNormal();
    else
        m_window.showMaximized();
}

bool ChromeControls::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by address only: events still come while the window is being destroyed.
    if (watched == m_titleBar)
        return titleBarEvent(event);
    if (watched == &m_window)
        return backgroundEvent(event);
    return QObject::eventFilter(watched, event);
}

bool ChromeControls::titleBarEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove)
        return dragOnMove(*static_cast<QMouseEvent *>(event));
    // Past this test the event is consumed whatever its button, even when nothing is done with it;
    // other event types go on to the title bar.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonDblClick) {
        if (mouse->button() == Qt::LeftButton)
            toggleMaximised();
    } else if (type == QEvent::MouseButtonRelease) {
        m_dragFrom.reset();
        if (mouse->button() == Qt::RightButton)
            m_systemMenu->popupFor(mouse->globalPosition().toPoint());
    } else if (mouse->button() == Qt::LeftButton) {
        // An x of 16 still opens the menu; 17 is the first that can arm a drag.
        if (mouse->position().x() <= IconArea) {
            // Below the title bar, at the window's left edge.
            m_systemMenu->popupFor(m_window.frameGeometry().topLeft() +
                                   QPoint(0, m_titleBar->height()));
        } else if (!m_window.isMaximized()) {
            // A maximised window stays where it is; a move would also eat the double-click
            // that restores it.
            m_dragFrom = mouse->globalPosition().toPoint();
        }
    }
    return true;
}

bool ChromeControls::backgroundEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Only the bare background: a control that leaves a press to its parent (a label, the
        // lights, whose double-click a move would swallow) does not move the window.
        if (press->button() == Qt::LeftButton && !m_window.childAt(press->position().toPoint()))
            m_dragFrom = press->globalPosition().toPoint();
        return false;
    }
    case QEvent::MouseMove:
        return dragOnMove(*static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        m_dragFrom.reset();
        return false;
    default:
        return false;
    }
}

bool ChromeControls::dragOnMove(const QMouseEvent &move)
{
    if (!m_dragFrom)
        return false;
    // A move without the left button means that the release was not seen here, so the old press is
    // forgotten.
    if (!move.buttons().testFlag(Qt::LeftButton)) {
        m_dragFrom.reset();
        return false;
    }
    // The distance adds up both axes: with a start distance of 10, moving 6 across and 3 down
    // makes 9 and waits, while 6 and 4 starts the drag.
    const QPoint travelled = move.globalPosition().toPoint() - *m_dragFrom;
    if (travelled.manhattanLength() < QApplication::startDragDistance())
        return false;
    // Disarmed before the drag begins, so one press starts at most one drag even if its release
    // does not arrive here.
    m_dragFrom.reset();
    m_window.skin().FormDrag();
    return true;
}
