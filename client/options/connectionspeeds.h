#pragma once

#include <QtGlobal>

// The entries of the connection-speed box and the speeds they stand for, in kilobits per
// second: "Modem", "ISDN", "DSL/Cable", "T1", "T3/LAN", "Unknown".
namespace ConnectionSpeeds {

inline constexpr qint32 Values[6] = {33, 64, 512, 1000, 10000, 0};
inline constexpr int Unknown = 5;

// The entry's speed; an entry outside the box is "Unknown".
constexpr qint32 value(int entry)
{
    return entry >= 0 && entry < 6 ? Values[entry] : 0;
}

// The entry of a stored speed; any speed the box does not list is "Unknown".
constexpr int entry(qint32 speed)
{
    for (int i = 0; i < Unknown; ++i) {
        if (Values[i] == speed)
            return i;
    }
    return Unknown;
}

} // namespace ConnectionSpeeds
