/*
 * Prints a number by a small pattern language. formatNumber picks the section by the sign of the
 * value, parseSection takes that section apart into literal texts and digit rules, and
 * formatSection applies them to the magnitude. The minus sign is added in formatNumber alone, so
 * formatSection must be given a value that is not negative. The pattern is parsed anew at each
 * call and nothing is kept.
 */
#include "numberformat.h"

#include <QStringList>

#include <cmath>

namespace {

bool isDigitPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

// One section of a pattern, taken apart.
struct Section
{
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    bool grouping = false;
    int scaleThousands = 0;
    bool hasPoint = false;
    int minDecimals = 0;
    int maxDecimals = 0;
};

Section parseSection(const QString &text)
{
    // The number spans from the first to the last placeholder or point; the text around it is
    // literal. "###,###,##0.0#" gives grouping, one required integer digit and one to two
    // decimals.
    Section s;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigitPlaceholder(text[i]) || text[i] == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        // Without a placeholder the section is plain text: "-" for zero prints just "-", as no
        // integer digit is required.
        s.prefix = text;
        return s;
    }
    s.prefix = text.left(first);
    // Commas right after the last placeholder still belong to the number (scaling).
    qsizetype end = last + 1;
    while (end < text.size() && text[end] == u',')
        ++end;
    s.suffix = text.mid(end);

    const QString number = text.mid(first, end - first);
    const qsizetype point = number.indexOf(u'.');
    const QString integerPart = point < 0 ? number : number.left(point);
    const QString fractionPart = point < 0 ? QString() : number.mid(point + 1);
    s.hasPoint = point >= 0;

    qsizetype integerEnd = integerPart.size();
    while (integerEnd > 0 && integerPart[integerEnd - 1] == u',') {
        ++s.scaleThousands;
        --integerEnd;
    }
    bool seenPlaceholder = false;
    for (qsizetype i = 0; i < integerEnd; ++i) {
        const QChar c = integerPart[i];
        if (c == u'0')
            ++s.minIntegerDigits;
        if (c == u',' && seenPlaceholder)
            s.grouping = true;
        seenPlaceholder = seenPlaceholder || isDigitPlaceholder(c);
    }
    for (const QChar c : fractionPart) {
        if (!isDigitPlaceholder(c))
            continue;
        ++s.maxDecimals;
        // The last "0" sets the minimum, so "0.#0" requires both decimals.
        if (c == u'0')
            s.minDecimals = s.maxDecimals;
    }
    return s;
}

QString groupThousands(const QString &digits)
{
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one with 6
        // left and one with 3 left.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u',';
        result += digits[i];
    }
    return result;
}

QString formatSection(double magnitude, const Section &s)
{
    const double scaled = magnitude / std::pow(1000.0, s.scaleThousands);
    const double factor = std::pow(10.0, s.maxDecimals);
    // Half away from zero; the small nudge keeps 0.125 from rounding down on its binary form.
    const long double units = std::floor((long double)scaled * factor + 0.5L + 1e-9L);
    // Larger values would not fit the 64-bit integer used below, so they are printed without
    // grouping or padding.
    if (!std::isfinite(double(units)) || units > 1.8e19L)
        return s.prefix + QString::number(scaled, 'f', s.maxDecimals) + s.suffix;

    // Splitting after rounding lets a carry reach the integer part: 9.996 with two decimals
    // becomes 1000 units, hence 10 and "00".
    const quint64 all = quint64(units);
    const quint64 unitFactor = quint64(factor);
    const quint64 integerValue = all / unitFactor;
    QString fraction = QString::number(all % unitFactor).rightJustified(s.maxDecimals, u'0');
    // With no decimals the remainder is still the text "0", which has to go.
    if (s.maxDecimals == 0)
        fraction.clear();
    while (fraction.size() > s.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);

    // Zero starts as no digits at all, so "#.0" prints ".5"; a "0" in the pattern pads it back.
    QString integer = integerValue == 0 ? QString() : QString::number(integerValue);
    integer = integer.rightJustified(s.minIntegerDigits, u'0');
    if (s.grouping)
        integer = groupThousands(integer);

    QString result = s.prefix + integer;
    if (s.hasPoint)
        result += u'.' + fraction;
    return result + s.suffix;
}

} // namespace

QString formatNumber(double value, const QString &pattern)
{
    const QStringList sections = pattern.split(u';');
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(0, parseSection(sections[2]));
    if (value < 0) {
        // A negative section of its own replaces the sign: a minus appears only if the pattern
        // contains one.
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return formatSection(-value, parseSection(sections[1]));
        return u'-' + formatSection(-value, parseSection(sections[0]));
    }
    return formatSection(value, parseSection(sections[0]));
}
