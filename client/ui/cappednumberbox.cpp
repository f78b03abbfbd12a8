/*
 * Watches a line edit and reports each number it holds, after replacing one above the cap with the
 * cap. It is a child of the box and goes with it, so callers need not keep the pointer.
 */
#include "cappednumberbox.h"

#include "digitsvalidator.h"

#include <QLineEdit>

#include <algorithm>

CappedNumberBox::CappedNumberBox(QLineEdit &box, qint64 cap, Changed changed)
    : QObject(&box), m_box(box), m_cap(cap), m_changed(std::move(changed))
{
    box.setValidator(new DigitsValidator(&box));
    connect(&box, &QLineEdit::textChanged, this, &CappedNumberBox::textChanged);
}

std::optional<qint64> CappedNumberBox::capped(QString &text, qint64 cap)
{
    bool isNumber = false;
    const qint64 value = text.toLongLong(&isNumber);
    const bool digitsOnly =
        std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    // toLongLong also takes signs and surrounding spaces, hence the digit test, which an empty
    // text would pass. With a cap of 100, "250" becomes "100" and "007" stays as typed and gives
    // 7.
    if (text.isEmpty() || !digitsOnly)
        return std::nullopt;
    // Digits too many for a number are above any cap.
    if (!isNumber || value > cap) {
        text = QString::number(cap);
        return cap;
    }
    return value;
}

void CappedNumberBox::textChanged(const QString &text)
{
    QString shown = text;
    const std::optional<qint64> value = capped(shown, m_cap);
    if (!value)
        return;
    if (shown != text) {
        // The capped text comes back here as a change of its own.
        m_box.setText(shown);
        return;
    }
    m_changed(*value);
}
