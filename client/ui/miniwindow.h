#pragma once

#include <QObject>
#include <QSize>

class frm_Main;

// The mini window: the main window shrunk to an always-on-top strip of the status lights, and
// back to the screen, size and look it had.
class MiniWindow : public QObject
{
    Q_OBJECT

public:
    static constexpr int Width = 90;
    static constexpr int LightsLeft = 4;

    explicit MiniWindow(frm_Main &window);

    bool isShown() const;
    void ToggleWindow();

private:
    void enter();
    void leave();

    frm_Main &m_window;
    QSize m_savedSize;
};
