#pragma once

#include <QString>

class cGrapher;
class cSkin;

// What the options dialog reads and sets on the main window. The window implements it; a
// dialog without one acts on the engine alone. The connection flags the dialog writes reach
// the window's boxes through the connection manager.
class OptionsWindowLink
{
public:
    virtual ~OptionsWindowLink() = default;

    // CurrentScreen: 0 is the hosts screen, the one that shows the graph.
    virtual int currentScreen() const = 0;
    // The uploads screen's maximum-upload-speed caption (label(5)) and box.
    virtual QString uploadSpeedCaption() const = 0;
    virtual void setUploadSpeedCaption(const QString &caption) = 0;
    virtual QString uploadSpeedText() const = 0;
    virtual void setUploadSpeedText(const QString &text) = 0;
    // The graph legend (lblGraphMax) and the statistics screen's "Reported Speed" value.
    virtual void setGraphLegend(const QString &text) = 0;
    virtual void setReportedSpeed(const QString &text) = 0;
    // TheGraph, and the hosts screen's graph area.
    virtual cGrapher &graph() = 0;
    virtual void ShowGraph() = 0;
    virtual void HideGraph() = 0;
    virtual cSkin &skin() = 0;
};
