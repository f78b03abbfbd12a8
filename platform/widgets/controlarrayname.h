#pragma once

#include <QString>

// The object name of one control of a numbered set, "name(index)": how the windows name such
// controls and how their tests find them.
inline QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}
