/*
 * Switches the main window between its normal look and the mini strip. The window's current screen
 * is the sole record of the mode, and enter() stores the size that leave() gives back, so leave()
 * relies on an enter() before it.
 */
#include "miniwindow.h"

#include "cskin.h"
#include "frm_main.h"
#include "skinbutton.h"

MiniWindow::MiniWindow(frm_Main &window) : QObject(&window), m_window(window) {}

bool MiniWindow::isShown() const
{
    return m_window.CurrentScreen() == frm_Main::MiniScreen;
}

void MiniWindow::ToggleWindow()
{
    if (isShown())
        leave();
    else
        enter();
}

void MiniWindow::enter()
{
    SkinButton &titleBar = m_window.skinButton(SkinSheet::TitleBar);
    m_window.lights().LeftPosition(LightsLeft);
    m_savedSize = m_window.size();
    // Keeps the screen it leaves for the way back and hides the options dialog.
    m_window.switchScreen(frm_Main::MiniScreen);
    titleBar.hide();
    m_window.skin().FormonTop(true);
    // A hidden widget keeps its height: a title bar 20 pixels high gives a strip of 90 by 22.
    m_window.resize(Width, titleBar.height() + 2);
}

void MiniWindow::leave()
{
    m_window.switchScreen(m_window.savedScreen());
    m_window.skin().FormonTop(false);
    m_window.resize(m_savedSize);
}
