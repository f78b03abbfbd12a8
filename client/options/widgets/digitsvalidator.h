#pragma once

#include <QValidator>

// A box that takes digits only: whatever else is typed or pasted is dropped, so Backspace and
// the digits are all that change it. With a maximum, a number above it is refused.
class DigitsValidator : public QValidator
{
    Q_OBJECT

public:
    explicit DigitsValidator(QObject *parent = nullptr, qint64 maximum = -1);

    State validate(QString &input, int &pos) const override;

private:
    qint64 m_maximum;
};
