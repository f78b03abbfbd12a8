#include "configtext.h"

#include "numbertext.h"

#include <cmath>

namespace ConfigText {

qint16 interval(const QString &text)
{
    constexpr qint16 Default = 5;
    const double minutes = NumberText::leadingValue(text).value_or(0);
    if (!(minutes >= 1 && minutes <= 999))
        return Default;
    return qint16(std::nearbyint(minutes));
}

qint32 port(const QString &text, qint32 previous)
{
    // Clamped just past the range, so that a larger number is refused rather than cut.
    const std::optional<qint64> number = NumberText::wholeNumber(text, 0, 65536);
    if (!number || *number < 1 || *number > 65535)
        return previous;
    return qint32(*number);
}

} // namespace ConfigText
