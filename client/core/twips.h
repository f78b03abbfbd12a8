#pragma once

#include <QtGlobal>

#include <algorithm>

// The window's places and sizes are designed in twips: fifteen make one logical pixel.
constexpr int tw(double twips)
{
    return qRound(twips / 15.0);
}

// A size worked out from the window's own size never goes below nothing.
constexpr int twSize(double twips)
{
    return std::max(0, tw(twips));
}
