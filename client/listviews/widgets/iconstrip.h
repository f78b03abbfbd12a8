#pragma once

#include <QImage>
#include <QRect>

// The picture that list cells, empty-list legends and the status lights draw from: cells of
// 24 x 16 pixels, 15 to a row. Cells 1 to 35 are the lists' status and type pictures, cells
// from 36 the hosts' locations (location number - 7064), each a badge with letters of its
// name. The row at y 352 holds the status lights: 16 x 16 at base + 16 x state, bases 0
// (arrow right: incoming and outgoing), 80 (lamp: network), 160 (arrow up: uploads), 240
// (arrow down: downloads), states grey, green, blue, yellow, red, on white that counts as
// transparent. Painted once, by code.
class IconStrip
{
public:
    static constexpr int Width = 360;
    static constexpr int Height = 368;
    static constexpr int CellWidth = 24;
    static constexpr int CellHeight = 16;
    static constexpr int CellsPerRow = 15;
    static constexpr int LocationOffset = 7064;
    static constexpr int LightsTop = 352;
    static constexpr int LightSize = 16;
    static constexpr int LightStates = 5;

    // The image set of a status light (0 uploads, 1 downloads, 2 incoming, 3 network,
    // 4 outgoing): x of its state-0 image in the lights row.
    static int lightBase(int light);
    static QRect lightRect(int light, int state);

    static const QImage &image();
    // Where cell k lies in the picture; an empty rectangle outside it.
    static QRect cellRect(int k);
    static QImage cell(int k);
};
