#pragma once

#include <QString>

#include <optional>

// The number boxes of the options dialog: a box holds a decimal number or nothing usable.
namespace OptionNumbers {

// The number in the text: an optional sign, digits with an optional fraction, blanks around
// it allowed. Anything else (empty, letters, exponents) is no number.
std::optional<double> decimalNumber(const QString &text);

// To the nearest whole number, an exact half to the even neighbour.
qint64 roundHalfEven(double value);

struct Bounded
{
    QString text; // what the box shows afterwards
    qint32 value; // the setting
};

// A number above high becomes high, then one below low becomes low (when there is a low),
// each written into the box; the value is the box's number rounded. Nothing when the text is
// no number: the box and its setting stay.
std::optional<Bounded> bounded(const QString &text, std::optional<qint32> low, qint32 high);

} // namespace OptionNumbers
