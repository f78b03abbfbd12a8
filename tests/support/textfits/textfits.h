#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QFont;
class QWidget;

// A text that does not fit the room its control gives it.
struct TextMisfit
{
    QString control; // class, object name and the chain of parents that have one
    QString text;
    QSize needed;
    QSize available;
};

// Every visible label, button, check box, radio button, group box title, spin box and tab bar
// under root (root included) whose text is wider or taller than its control shows it, measured
// with the control's own font and style.
QList<TextMisfit> textMisfits(const QWidget *root);

// For controls that paint their own text: the misfit of text drawn with font into room, or
// nothing when it fits.
std::optional<TextMisfit> textMisfit(const QWidget *control, const QString &text, const QFont &font,
                                     const QRect &room);

// One line per misfit, for a test's failure message.
QString describeMisfits(const QList<TextMisfit> &misfits);
