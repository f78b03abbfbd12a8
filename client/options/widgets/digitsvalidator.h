#pragma once

#include <QValidator>

// A box that takes digits only: whatever else is typed or pasted is dropped, so Backspace and
// the digits are all that change it. With a maximum, a number above it is refused, or, for a
// limit box, a number that reaches it becomes the maximum.
class DigitsValidator : public QValidator
{
    Q_OBJECT

public:
    enum class Over
    {
        Refused,
        BecomesMaximum
    };

    explicit DigitsValidator(QObject *parent = nullptr, qint64 maximum = -1,
                             Over over = Over::Refused);

    State validate(QString &input, int &pos) const override;

private:
    qint64 m_maximum;
    Over m_over;
};
