#pragma once

#include <QString>

struct OptionsControls;
class OptionsWindowLink;
class cNetworkEngine;

// OK and Apply: copies the dialog's values into the settings and the objects that hold them,
// checks the two download folders and the forced address, keeps the numbers within their
// bounds (writing the bound into the box) and writes the settings file. A failed check keeps
// its own values out but stops nothing else; a settings file that cannot be saved is told.
class OptionsApplier
{
public:
    OptionsApplier(const OptionsControls &controls, cNetworkEngine &engine)
        : m_c(controls), m_engine(engine)
    {
    }

    void setWindow(OptionsWindowLink *window) { m_window = window; }

    // False when a folder check, the forced address or the save failed.
    bool ApplySettings();

private:
    bool applyFolders();
    void applyNumbers();
    void applyShared();
    void applySpeedUnit();
    void applyGraphMaximum();
    void applyConnectionSpeed();
    void applyFirewall();
    bool applyForcedIP();

    const OptionsControls &m_c;
    cNetworkEngine &m_engine;
    OptionsWindowLink *m_window = nullptr;
};
