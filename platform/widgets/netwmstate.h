#pragma once

#include <QList>

class QWidget;

// The window manager's state hints that Qt's window flags leave out, on an X11 display; on
// any other platform nothing happens.
namespace NetWmState {

inline constexpr char SkipTaskbar[] = "_NET_WM_STATE_SKIP_TASKBAR";
inline constexpr char SkipPager[] = "_NET_WM_STATE_SKIP_PAGER";
inline constexpr char Hidden[] = "_NET_WM_STATE_HIDDEN"; // minimised

// Turns the states on or off. A window not mapped yet gets them written into its own
// _NET_WM_STATE, which Qt keeps when it maps the window (a window withdrawn and mapped again
// loses them: call again before each showing); a mapped window's states are the window
// manager's, so it is asked for each one that differs.
// A window without a native window gets one here, at its size and place of the moment: set them
// first. Qt passes a hidden window's later sizes to its native window only when it shows, and a
// report of the native window's size that comes before then resizes the widget to it.
void setStates(QWidget &window, const QList<const char *> &states, bool on);

} // namespace NetWmState
