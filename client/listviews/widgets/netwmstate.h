#pragma once

class QWidget;

// The window manager's state hints that Qt's window flags leave out, on an X11 display; on
// any other platform nothing happens.
namespace NetWmState {

// Keeps the window's button off the taskbar, or lets it back. Called before the window is
// mapped it writes the window's own _NET_WM_STATE, which the window manager reads when it maps
// it; on a mapped window it asks the window manager.
void setSkipTaskbar(QWidget &window, bool skip);

} // namespace NetWmState
