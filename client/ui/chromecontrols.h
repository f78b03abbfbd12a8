#pragma once

#include <QObject>

class MiniWindow;
class QWidget;
class SystemMenu;
class TrayMenu;
class WindowKeys;
class frm_Main;

// The main window's chrome: the skinned title bar (system menu from its icon area or a right
// click, drag elsewhere, double-click to maximise), the title buttons, the background drag, the
// plain look's "Setup" and "Help", the mini window, the tray menu and the keys.
class ChromeControls : public QObject
{
    Q_OBJECT

public:
    // The icon area at the title bar's left, in pixels.
    static constexpr int IconArea = 16;

    explicit ChromeControls(frm_Main &window);

    MiniWindow &miniWindow() const { return *m_mini; }
    TrayMenu &trayMenu() const { return *m_trayMenu; }
    SystemMenu &systemMenu() const { return *m_systemMenu; }
    WindowKeys &keys() const { return *m_keys; }

    void Butt_Title_Click(int Index);
    void toggleMaximised();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool titleBarEvent(QEvent *event);
    bool backgroundPress(QEvent *event);

    frm_Main &m_window;
    MiniWindow *m_mini;
    TrayMenu *m_trayMenu;
    SystemMenu *m_systemMenu;
    WindowKeys *m_keys;
    QWidget *m_titleBar;
};
