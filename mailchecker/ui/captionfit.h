#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

// Our fonts run wider than the font the dialogs were laid out for, and some languages run
// longer than others. The designed layout stays where every text fits; where one does not,
// the layout widens as a whole, as far as the widest need, and the last pixels are found
// beside the control.
namespace CaptionFit {

// A text box that must show a value whole, and its widest value.
struct ValueBox
{
    QLineEdit *box;
    QString widest;
};

// Fits every caption under window (labels that do not wrap, check boxes, radio buttons,
// group box titles) and every value box into the room its rows leave it:
// 1. a right-aligned label spans just its text, freeing the room left of it;
// 2. when a text needs more than its free room, every named control's left edge and width,
//    and the window's width, grow by the largest such need (up to half as wide again);
// 3. each control then takes what it needs as far as its rows are free (a control laid out
//    under its right neighbour ends before it where its text allows), and a text that still
//    does not fit is set a little smaller.
void fitCaptions(QWidget *window, const QList<ValueBox> &valueBoxes = {});

} // namespace CaptionFit
