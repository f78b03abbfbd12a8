#pragma once

#include <functional>

class cNetworkEngine;

// The three things start-up asks of the options dialog: fetch the news, open the listening
// port from the port box, rescan the shared folders. Until the dialog takes them over they go
// straight to the engine: no news, the port of the settings, the library's own rescan.
struct StartupOptionCalls
{
    std::function<void()> fetchNews;
    std::function<void()> openListenPort;
    std::function<void()> rescanFiles;

    static StartupOptionCalls direct(cNetworkEngine &engine);
};
