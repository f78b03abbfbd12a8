#pragma once

#include "optionswindowlink.h"

class frm_Main;

// The options dialog's hold on the main window: the boxes, captions and graph it writes into.
class MainWindowOptionsLink : public OptionsWindowLink
{
public:
    explicit MainWindowOptionsLink(frm_Main &window) : m_window(window) {}

    int currentScreen() const override;
    QString uploadSpeedCaption() const override;
    void setUploadSpeedCaption(const QString &caption) override;
    QString uploadSpeedText() const override;
    void setUploadSpeedText(const QString &text) override;
    void setGraphLegend(const QString &text) override;
    void setReportedSpeed(const QString &text) override;
    cGrapher &graph() override;
    void ShowGraph() override;
    void HideGraph() override;
    cSkin &skin() override;

private:
    frm_Main &m_window;
};
