/*
 * Tiles a window with a small picture on request. The request just sets a flag and schedules a
 * repaint; the event filter does the drawing when the paint event arrives, because Qt allows
 * painting on a widget only during one.
 */
#include "iconpattern.h"

#include "iconstrip.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

const QRect PatternPicture{264, 32, 24, 16};

} // namespace

IconPattern::IconPattern(QWidget &window) : QObject(&window), m_window(window)
{
    m_window.installEventFilter(this);
}

void IconPattern::FillWithIconPattern()
{
    m_pending = true;
    m_window.update();
}

bool IconPattern::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Paint && m_pending) {
        m_pending = false;
        paint();
    }
    return QObject::eventFilter(watched, event);
}

void IconPattern::paint()
{
    const QImage picture = IconStrip::image().copy(PatternPicture);
    const int columns = qRound(m_window.width() / 16.0);
    const int rows = qRound(m_window.height() / 16.0);
    QPainter painter(&m_window);
    // The inclusive bounds cover what rounding drops: a height of 100 gives 6 rows, and rows 0 to
    // 6 reach 112 pixels.
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j)
            painter.drawImage(QPoint(PatternPicture.width() * i, PatternPicture.height() * j),
                              picture);
    }
}
