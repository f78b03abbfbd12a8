#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

// The desktop programs the walk uses from its client process, on the display DISPLAY names:
// xdotool for input that has to go through the X server (the tray icon), xprop for what the
// window manager set on a window, import for screenshots of the whole screen.
namespace DesktopTools {

// Runs the program to its end, events running meanwhile: its standard output, or an empty text
// (with a warning) when it failed.
QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr);
// Moves the pointer to the screen position and clicks the button there, count times.
bool click(const QPoint &screenPosition, int button, int count = 1);
// A property of the window as xprop prints it ("_NET_WM_STATE(ATOM) = ...").
QString windowProperty(const QWidget &window, const QString &property);
// The whole screen as a PNG file under the folder; false when import failed.
bool screenshot(const QString &folder, const QString &name);
// The widget grabbed into a PNG file under the folder.
bool grab(QWidget &widget, const QString &folder, const QString &name);

} // namespace DesktopTools
