#pragma once

class QWidget;

// Puts the desktop in place behind the platform's interfaces: Prompt questions become
// window-modal message boxes, file and folder questions file dialogs, text questions input
// boxes and colour questions colour dialogs, opened the same way; UrlOpener opens through the
// desktop's default applications.
namespace DesktopPrompts {

// Every dialog opens over `parent`. Without one each opens over the modal window in front,
// else over the active window (the one whose click asked), else over the main window: a
// question the program raises on its own (from a timer, a socket) blocks that window. A dialog
// with none of these has no owner and blocks nothing.
void install(QWidget *parent = nullptr);

// The program's main window, for the dialogs of an install() without a parent.
void setMainWindow(QWidget *window);

} // namespace DesktopPrompts
