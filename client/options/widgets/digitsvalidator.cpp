/*
 * Filters the text of a box down to its ASCII digits and keeps the cursor beside the same digit;
 * an empty box is acceptable.
 */
#include "digitsvalidator.h"

DigitsValidator::DigitsValidator(QObject *parent, qint64 maximum)
    : QValidator(parent), m_maximum(maximum)
{
}

QValidator::State DigitsValidator::validate(QString &input, int &pos) const
{
    QString digits;
    int newPos = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar ch = input.at(i);
        if (ch < u'0' || ch > u'9')
            continue;
        digits.append(ch);
        // Counts the digits kept before the cursor: "12a3" with pos 3 becomes "123" with pos 2.
        if (i < pos)
            ++newPos;
    }
    if (m_maximum >= 0 && !digits.isEmpty()) {
        bool fits = false;
        const qint64 value = digits.toLongLong(&fits);
        if (!fits || value > m_maximum)
            return Invalid;
    }
    input = digits;
    pos = newPos;
    return Acceptable;
}
