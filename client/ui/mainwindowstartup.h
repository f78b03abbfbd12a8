#pragma once

#include "startupwindow.h"

#include <memory>

class cNetworkEngine;
class frm_Main;

// Start-up's hold on the main window: what each step asks, done through the window's own
// controls and menu actions.
class MainWindowStartup : public StartupWindow
{
public:
    explicit MainWindowStartup(cNetworkEngine &engine);
    ~MainWindowStartup() override;

    frm_Main &window() const { return *m_window; }

    QWidget &widget() override;
    void load(const std::function<void(const QString &)> &progress) override;
    void tickSpeedFormat(int format) override;
    void tickDisconnectFreeloaders(bool on) override;
    void loadNormalWindow() override;
    void clickGraphMenu(int index) override;
    void resetGraphHeight(float maximum) override;
    void setGraphColors(const QString &colors) override;
    void startLights() override;
    void pressScreenButton(int screen) override;
    void startUpdateTimer() override;
    void tickAutoConnect() override;
    void tickAllowIncoming() override;

private:
    std::unique_ptr<frm_Main> m_window;
};
