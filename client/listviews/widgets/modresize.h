#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QWidget;
class cPrettyIcons;

// The main window's size rules: never smaller than 561 x 67 (8415 x 1000 twips); a left
// double-click on the lights (up to 80 pixels right of their left, at most 20 from the top)
// toggles the mini window unless the window is maximised. Double-clicks on the window's own
// surface go no further. Maximised, the frameless window keeps to the work area by the
// window manager's rule, as every window does: a size set here would end the window
// manager's maximised state and leave the window unable to restore.
class modResize : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize MinimumSize{561, 67};
    static constexpr int LightsHitWidth = 80;
    static constexpr int LightsHitHeight = 20;

    modResize(QWidget &window, const cPrettyIcons &lights, std::function<void()> toggleWindow,
              QObject *parent = nullptr);

    void HookMainWindow();
    void UnhookMainWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    const cPrettyIcons &m_lights;
    std::function<void()> m_toggleWindow;
    bool m_hooked = false;
};
