#pragma once

#include <QIcon>
#include <QPixmap>

// Swatwing's pictures, drawn by our code: a swatter over a window.
namespace SwatwingPictures {

QIcon programIcon();
// Tray icon resources 101 idle, 102 active, 105 disabled, 106 flash, 107 halted.
QIcon trayIcon(int resource);
// Tab images 1 to 8.
QIcon tabIcon(int image);
// The About pane's logo and the strip it sits on.
QPixmap logo();
QPixmap logoExtender(int height);

} // namespace SwatwingPictures
