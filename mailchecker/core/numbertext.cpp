/*
 * Reads numbers out of text with regular expressions and keeps the integer results within the
 * caller's range. leadingNumber builds on leadingValue and ignores what follows the number, so
 * "12abc" gives 12, while wholeNumber refuses that text.
 */
#include "numbertext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace NumberText {

std::optional<double> leadingValue(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

qint64 leadingNumber(const QString &text, qint64 minimum, qint64 maximum)
{
    const double value = std::nearbyint(leadingValue(text).value_or(0));
    if (std::isnan(value))
        return std::clamp<qint64>(0, minimum, maximum);
    // Both bounds are tested before the cast, because converting a double outside the range of
    // qint64 is undefined. "1e30" returns maximum here.
    if (value <= double(minimum))
        return minimum;
    if (value >= double(maximum))
        return maximum;
    return qint64(value);
}

std::optional<qint64> wholeNumber(const QString &text, qint64 minimum, qint64 maximum)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    const QRegularExpressionMatch match = whole.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == u'-';
    // Leading zeros aside, more than 18 digits is out of any field's range.
    QString digits = match.captured(2);
    // One digit stays, so "000" becomes "0".
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // Up to 18 digits fit a qint64, so toLongLong below cannot overflow.
    if (digits.size() > 18)
        return negative ? minimum : maximum;
    const qint64 value = negative ? -digits.toLongLong() : digits.toLongLong();
    return std::clamp(value, minimum, maximum);
}

} // namespace NumberText
