#pragma once

#include <QRect>

// Window layouts are given in twips, 15 to a pixel.
namespace Twips {

constexpr int PerPixel = 15;

constexpr int pixels(int twips)
{
    return twips / PerPixel;
}

constexpr QRect rect(int left, int top, int width, int height)
{
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

} // namespace Twips
