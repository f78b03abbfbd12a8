#pragma once

// The statistics windows are laid out in twips, fifteen to the pixel; a place or size keeps the
// whole pixels in it.
constexpr int twFloor(int twips)
{
    return twips / 15;
}
