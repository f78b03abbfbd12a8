/*
 * Turns the text of a number box into a setting: bounded() parses it with decimalNumber(), limits
 * the double and only then rounds it with roundHalfEven().
 */
#include "optionnumbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace OptionNumbers {

std::optional<double> decimalNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A long enough run of digits passes the pattern yet overflows a double, so the size is
    // checked here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

qint64 roundHalfEven(double value)
{
    // Floor keeps the fraction from 0 up to 1 for negatives too: -2.5 gives -3 and 0.5, and as -3
    // is odd the result is -2.
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double result = whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        result = whole + 1.0;
    return qint64(result);
}

std::optional<Bounded> bounded(const QString &text, std::optional<qint32> low, qint32 high)
{
    std::optional<double> number = decimalNumber(text);
    if (!number)
        return std::nullopt;
    Bounded result{text, 0};
    if (*number > high) {
        number = high;
        result.text = QString::number(high);
    }
    // Tested after high, so low wins should the two cross.
    if (low && *number < *low) {
        number = *low;
        result.text = QString::number(*low);
    }
    // No setting goes below what it can hold.
    result.value = qint32(roundHalfEven(std::max(*number, double(INT32_MIN))));
    return result;
}

} // namespace OptionNumbers
