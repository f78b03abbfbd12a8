#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

// A number box of the main window: it takes digits only, typed or pasted; a number above its
// cap is rewritten to the cap (a run of digits too long for any number is above every cap);
// every change of its text, from the user or from code, hands the number to its action at
// once. A text that is no number (empty) changes nothing.
class LimitBox : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(qint64 value)>;

    // Owned by the box.
    LimitBox(QLineEdit &box, qint64 cap, Action action);

    // Kilobits a second as a box shows them to the KB a second a limit takes: divided by 8,
    // a half going to the even neighbour.
    static qint64 bitsToBytes(qint64 bits);

private:
    void onChange(const QString &text);

    QLineEdit &m_box;
    qint64 m_cap;
    Action m_action;
};
