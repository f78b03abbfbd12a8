#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QWidget;
class cPrettyIcons;

// The main window's size rules: never smaller than 561 x 67 (8415 x 1000 twips); maximised
// while skinned it takes the screen's work area; a left double-click on the lights (up to 80
// pixels right of their left, at most 20 from the top) toggles the mini window unless the
// window is maximised. Double-clicks on the window's own surface go no further.
class modResize : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize MinimumSize{561, 67};
    static constexpr int LightsHitWidth = 80;
    static constexpr int LightsHitHeight = 20;

    modResize(QWidget &window, const cPrettyIcons &lights, std::function<bool()> skinned,
              std::function<void()> toggleWindow, QObject *parent = nullptr);

    void HookMainWindow();
    void UnhookMainWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitWorkArea();

    QPointer<QWidget> m_window;
    const cPrettyIcons &m_lights;
    std::function<bool()> m_skinned;
    std::function<void()> m_toggleWindow;
    bool m_hooked = false;
};
