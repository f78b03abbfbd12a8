/*
 * Turns mouse events on the splitter bar into a new division between the monitor frame and the
 * main list. An event filter on the bar feeds press, move and release to handlers that share
 * m_anchor, the last pointer x in twips, or NoDrag when no drag runs. Moves shift just the bar;
 * the frame, its list and the main list get their new sizes once, at the drop.
 */
#include "monitorsplitter.h"

#include "frm_main.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "twips.h"

#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int Margin = 50;

int rounded(double twips)
{
    return int(std::lround(twips));
}

} // namespace

MonitorSplitter::MonitorSplitter(frm_Main &window, QWidget &picSplit, QWidget &frame1,
                                 QWidget &monitorList)
    : QObject(&window), m_window(window), m_picSplit(picSplit), m_frame1(frame1),
      m_monitorList(monitorList)
{
    picSplit.installEventFilter(this);
}

// The two margins win over the subtraction. With scaleWidth 800 and frameLeft 5, a drop at 30
// gives 50, at 780 gives 750 and at 300 gives 295.
int MonitorSplitter::monitorWidth(int left, int frameLeft, int scaleWidth)
{
    if (left <= Margin)
        return Margin;
    if (left >= scaleWidth - Margin)
        return scaleWidth - Margin;
    return left - frameLeft;
}

bool MonitorSplitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_picSplit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click in place of the second press, so it has to start a drag as well.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        MouseDown(mouse->button(), mouse->position().x() * 15);
        return true;
    }
    case QEvent::MouseMove:
        MouseMove(static_cast<QMouseEvent *>(event)->position().x() * 15);
        return true;
    case QEvent::MouseButtonRelease:
        MouseUp(static_cast<QMouseEvent *>(event)->position().x() * 15);
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void MonitorSplitter::MouseDown(Qt::MouseButton button, double x)
{
    if (button == Qt::LeftButton) {
        colour(true);
        m_anchor = rounded(x);
        return;
    }
    // Another button ends a drag where the pointer is.
    if (dragging())
        MouseUp(x);
    m_anchor = NoDrag;
}

void MonitorSplitter::MouseMove(double x)
{
    // x is relative to the bar, so it is also the distance the bar has to move; an unchanged x is
    // skipped.
    if (!dragging() || rounded(x) == m_anchor)
        return;
    // The splitter's left edge follows the pointer.
    m_picSplit.move(m_picSplit.x() + tw(x), m_picSplit.y());
    m_anchor = rounded(x);
}

void MonitorSplitter::MouseUp(double x)
{
    if (dragging())
        drop(x);
    m_window.vlv().viewport()->update();
}

void MonitorSplitter::drop(double x)
{
    if (rounded(x) != m_anchor)
        m_picSplit.move(m_picSplit.x() + tw(x), m_picSplit.y());
    m_anchor = NoDrag;
    colour(false);
    const int scaleWidth = m_window.width();
    const int width = monitorWidth(m_picSplit.x(), m_frame1.x(), scaleWidth);
    m_frame1.resize(width, m_frame1.height());
    m_monitorList.setGeometry(0, 0, width, m_monitorList.height());
    m_window.moveMainList(m_frame1.x() + width + m_picSplit.width(), tw(1750),
                          scaleWidth - tw(270) - width, m_window.height() - tw(2130));
    // Places the bar 75 twips (5 pixels) past the frame's width. Its dropped position was needed
    // until here to work out that width.
    m_picSplit.move(width + tw(75), m_picSplit.y());
}

void MonitorSplitter::colour(bool dragging)
{
    // The window's foreground colour while dragged, its background colour at rest.
    QPalette colours = m_picSplit.palette();
    colours.setColor(QPalette::Window,
                     m_window.palette().color(dragging ? QPalette::WindowText : QPalette::Window));
    m_picSplit.setPalette(colours);
    m_picSplit.setAutoFillBackground(true);
}
