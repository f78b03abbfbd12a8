#pragma once

#include "datafolder.h"
#include "swatwingsettings.h"

#include <memory>

class SwatwingCommandLine;

// One running copy per settings file. A later start leaves its request in the settings
// (ForceShow) and ends; the running copy polls for it.
class SingleInstance
{
public:
    enum class Start
    {
        Run,         // no copy runs: this one goes on
        SecondStart, // a copy runs: beeped and asked it to show its window
        ForceClose,  // asked the running copy, if any, to end
        Refused      // the data folder cannot be used: problem() says why
    };
    struct Requests
    {
        bool show = false;
        bool end = false;
    };

    explicit SingleInstance(const SwatwingSettings &settings);
    ~SingleInstance();

    // Takes the lock, or leaves the request for the copy that holds it.
    Start begin(const SwatwingCommandLine &line);
    DataFolder::Problem problem() const { return m_problem; }

    // One poll of the running copy: nothing while its tray icon is shown (the request waits);
    // a show request, then an end request, each cleared as it is taken.
    static Requests poll(const SwatwingSettings &settings, bool trayIconShown);

private:
    SwatwingSettings m_settings;
    std::unique_ptr<HeldLock> m_lock;
    DataFolder::Problem m_problem;
};
