#pragma once

#include <QString>

#include <optional>

namespace NumberText {

// The number at the start of a text as it stands (blanks skipped, sign, digits, decimal
// point, exponent); nullopt when the text does not begin with one.
std::optional<double> leadingValue(const QString &text);

// The number at the start of a text: blanks skipped, then the longest leading number (sign,
// digits, decimal point, exponent); 0 when the text does not begin with one. Rounded to a
// whole number, halves to the even neighbour, and clamped to minimum..maximum.
qint64 leadingNumber(const QString &text, qint64 minimum, qint64 maximum);

// A text that is a whole decimal number and nothing else (blanks around it allowed),
// clamped to minimum..maximum; nullopt for anything else.
std::optional<qint64> wholeNumber(const QString &text, qint64 minimum, qint64 maximum);

} // namespace NumberText
