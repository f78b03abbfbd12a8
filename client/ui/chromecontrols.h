#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class MiniWindow;
class QMouseEvent;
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
    bool backgroundEvent(QEvent *event);
    // The drag a left press armed starts once the pointer has travelled the drag distance with
    // the button still held. Started by the press itself, a quick click (a touchpad tap) could
    // end before the window manager takes the pointer, which then carries the window along with
    // no button held until the next click.
    bool dragOnMove(const QMouseEvent &move);

    frm_Main &m_window;
    MiniWindow *m_mini;
    TrayMenu *m_trayMenu;
    SystemMenu *m_systemMenu;
    WindowKeys *m_keys;
    QWidget *m_titleBar;
    std::optional<QPoint> m_dragFrom; // where the press that may become a drag was
};
