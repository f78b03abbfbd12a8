/*
 * Centres a window on an area, keeping the window's size.
 */
#include "centredplacement.h"

#include <QRect>
#include <QWidget>

void placeCentred(QWidget &window, const QRect &area)
{
    QRect place = window.rect();
    place.moveCenter(area.center());
    window.setGeometry(place);
}
