#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QLineEdit;

// A number box of a screen: it takes digits only (typed or pasted), a number above the cap
// turns into the cap, and each number it then holds goes to `changed`. An empty box changes
// nothing.
class CappedNumberBox : public QObject
{
    Q_OBJECT

public:
    using Changed = std::function<void(qint64 value)>;

    CappedNumberBox(QLineEdit &box, qint64 cap, Changed changed);

    // The value of the box's text, with the text capped; none for a text without a number.
    static std::optional<qint64> capped(QString &text, qint64 cap);

private:
    void textChanged(const QString &text);

    QLineEdit &m_box;
    qint64 m_cap;
    Changed m_changed;
};
