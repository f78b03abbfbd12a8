#pragma once

#include "rowdisplay.h"

#include <QList>
#include <QRect>

class QPainter;

// Paints an empty list: white, then its lines with their legend icons; legend lines are left
// out with noLegends. Positions are under the header.
class EmptyListPainter
{
public:
    static void paint(QPainter &painter, const QRect &area, const QList<EmptyListLine> &lines,
                      bool noLegends);
};
