#pragma once

#include "windowsystem.h"

#include <functional>

// Reads one pass over the desktop: recognises browser windows and browser dialogs by their
// class and hands over each title, address and dialog text with the window it came from.
class BrowserScanner
{
public:
    using Mark = std::function<void(const QString &text, quint32 handle)>;

    explicit BrowserScanner(WindowSystem &windows) : m_windows(windows) {}

    void scan(const Mark &mark);

    // The first child of the class whose text holds "://"; empty when none.
    static QString childUrl(const QList<WindowInfo> &children, const QString &className);
    // The first non-empty text of a "Static" child: a script dialog's message.
    static QString staticText(const QList<WindowInfo> &children);
    // An HTML dialog holds a browser view.
    static bool hasIEServerChild(const QList<WindowInfo> &children);
    // Linux browsers whose windows are read like the classic browser frame.
    static bool isLinuxBrowserClass(const QString &className);

private:
    void scanWindow(const WindowInfo &window, const Mark &mark);
    void scanDialog(const WindowInfo &window, const Mark &mark);
    void scanPageChildren(const WindowInfo &window, const QString &pageClass,
                          const QString &addressClass, const Mark &mark);

    WindowSystem &m_windows;
};
