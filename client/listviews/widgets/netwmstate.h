#pragma once

class QWidget;

// The window manager's state hints that Qt's window flags leave out, on an X11 display; on
// any other platform nothing happens.
namespace NetWmState {

// Keeps the mapped window's button off the taskbar, or lets it back: asks the window manager
// when the window's _NET_WM_STATE says otherwise.
void setSkipTaskbar(QWidget &window, bool skip);

} // namespace NetWmState
