#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QFont;
class QLineEdit;
class QWidget;

// A text that does not fit the room its control gives it.
struct TextMisfit
{
    QString control; // class, object name and the chain of parents that have one
    QString text;
    QSize needed;
    QSize available;
    QString runsInto; // the control the text runs into, when it has room of its own
};

// Every visible label, button, check box, radio button, group box title, spin box and tab bar
// (of a tab widget or standing alone) under root (root included) whose text is wider or taller
// than its control shows it, or runs into a control beside it, measured with the control's own
// font and style.
QList<TextMisfit> textMisfits(const QWidget *root);

// For controls that paint their own text: the misfit of text drawn with font into room
// (control coordinates, left-aligned), or nothing when it fits.
std::optional<TextMisfit> textMisfit(const QWidget *control, const QString &text, const QFont &font,
                                     const QRect &room);

// Whether a text box shows its whole text (most boxes scroll by design; a number box must not).
std::optional<TextMisfit> lineEditMisfit(const QLineEdit *box);

// Every visible control under root that stands in a group box or a plain frame that draws a
// box, and is not wholly inside its frame: the frame's line runs through it or it stands past
// the frame, one line each.
QStringList frameCrossings(const QWidget *root);

// Every visible label, check box and button under root whose text breaks onto a line that
// starts with a colon (French sets a blank before it), one line each.
QStringList colonsAlone(const QWidget *root);

// One line per misfit, for a test's failure message.
QString describeMisfits(const QList<TextMisfit> &misfits);
