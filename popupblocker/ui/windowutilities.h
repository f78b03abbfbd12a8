#pragma once

#include <QRect>
#include <QSize>

class QScreen;
class QTableView;
class QWidget;

// Small helpers that Swatwing's windows share.

// The windows are laid out in twips, fifteen to the pixel.
constexpr int TwipsPerPixel = 15;

// A command button of a dialog (1215 by 375 twips), and the room between two side by side.
constexpr QSize CommandButtonSize(81, 25);
constexpr int CommandButtonGap = 6;

// Places and sizes in twips, as a rectangle in pixels.
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
                 height / TwipsPerPixel);
}

// Every column as wide as its content and its header; the last one fills the rest.
void AutoSizeColumns(QTableView *list);

// The screen a dialog is centred on: its owner's, else the primary screen.
QScreen *centringScreen(const QWidget &dialog);

// The window cannot be made smaller than the minimum nor larger than its screen.
void HookMinSize(QWidget *window, int minimumWidth, int minimumHeight);

// Mode -1 gives every push button of the form a thin sunken edge in place of its 3-D look;
// mode 0 gives back the look it had before the first attachment; other modes do nothing.
void SetFlatButtons(QWidget *form, int mode);

// The window's frame (title bar, borders) in twips.
int NonClientHeight(QWidget *window);
int NonClientWidth(QWidget *window);
