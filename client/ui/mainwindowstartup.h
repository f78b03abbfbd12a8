#pragma once

#include "startupoptioncalls.h"
#include "startupwindow.h"

#include <memory>

class cNetworkEngine;
class MainWindowOptionsLink;
class frm_Main;
class frmOptions;

// Start-up's hold on the main window: what each step asks, done through the window's own
// controls and menu actions.
class MainWindowStartup : public StartupWindow
{
public:
    explicit MainWindowStartup(cNetworkEngine &engine);
    ~MainWindowStartup() override;

    frm_Main &window() const { return *m_window; }
    frmOptions &options() const { return *m_options; }
    // Start-up's news, port and rescan, run by the options dialog (made by the load).
    StartupOptionCalls optionCalls();

    QWidget &widget() override;
    void load(const std::function<void(const QString &)> &progress) override;
    void fillConnectBox(const QStringList &savedHosts) override;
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
    cNetworkEngine &m_engine;
    std::unique_ptr<frm_Main> m_window;
    std::unique_ptr<MainWindowOptionsLink> m_link;
    // Made hidden with the window, gone before it.
    std::unique_ptr<frmOptions> m_options;
};
