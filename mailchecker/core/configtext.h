#pragma once

#include <QString>

// How the configuration dialog reads its number boxes.
namespace ConfigText {

// The interval box: the number at the start of the text; below 1 or above 999 (or no
// number) gives 5, else the number rounded, halves to the even neighbour.
qint16 interval(const QString &text);

// The port box: a whole number 1 to 65535; any other text keeps the previous port.
qint32 port(const QString &text, qint32 previous);

} // namespace ConfigText
