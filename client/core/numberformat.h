#pragma once

#include <QString>

// Formats a number by a display pattern of the kind "###,###,###,##0;;-":
// "0" a required digit, "#" an optional one, "," between digits groups the thousands,
// "," right before the decimal point (or the end of the digits) divides by 1000 each,
// "." the decimal point; other characters are printed as they stand. Sections
// "positive;negative;zero": an empty negative section prints "-" and the positive one,
// a zero section is printed for the value 0. Rounds half away from zero.
QString formatNumber(double value, const QString &pattern);
