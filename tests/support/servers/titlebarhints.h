#pragma once

#include <QString>

// What a window asks of the window manager's title bar, as the Motif hints (_MOTIF_WM_HINTS)
// say that Qt writes from its window flags, the hints through which a window manager offers
// or leaves out a window's title-bar buttons. In words: "title" when the window has a title
// bar, then those of "minimise", "maximise" and "close" that it allows. Read on the display
// that DISPLAY names.
QString titleBarHints(quint32 window);
