#include "limitbox.h"

#include "digitsvalidator.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The number a text of digits stands for; one too long for any number counts as the largest.
std::optional<qint64> valueOf(const QString &text)
{
    if (text.isEmpty() ||
        !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool fits = false;
    const qint64 value = text.toLongLong(&fits);
    return fits ? value : std::numeric_limits<qint64>::max();
}

} // namespace

LimitBox::LimitBox(QLineEdit &box, qint64 cap, Action action)
    : QObject(&box), m_box(box), m_cap(cap), m_action(std::move(action))
{
    box.setValidator(new DigitsValidator(&box));
    connect(&box, &QLineEdit::textChanged, this, &LimitBox::onChange);
}

qint64 LimitBox::bitsToBytes(qint64 bits)
{
    const qint64 whole = bits / 8;
    const qint64 rest = bits % 8;
    if (rest > 4 || (rest == 4 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

void LimitBox::onChange(const QString &text)
{
    const std::optional<qint64> value = valueOf(text);
    if (!value)
        return;
    if (*value > m_cap) {
        // The rewritten text comes back here as a change of its own.
        m_box.setText(QString::number(m_cap));
        return;
    }
    m_action(*value);
}
