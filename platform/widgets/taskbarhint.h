#pragma once

class QWidget;

// Keeps a top-level window off the taskbar and the pager: on X11 the window is marked
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER before it is mapped. Call it
// before the window is first shown; a window hidden and shown again loses the marks (the
// window manager drops them on withdrawal). Elsewhere (offscreen) nothing happens.
namespace TaskbarHint {

void skipTaskbar(QWidget *window);

} // namespace TaskbarHint
