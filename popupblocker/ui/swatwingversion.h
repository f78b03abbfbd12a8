#pragma once

#include <QString>

// Swatwing's own version, shown as major.minor.revision.
namespace SwatwingVersion {

constexpr int Major = 1;
constexpr int Minor = 0;
constexpr int Revision = 0;

inline QString text()
{
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision);
}

} // namespace SwatwingVersion
