/*
 * Builds the start-up calls that go straight to the engine, held by reference; fetchNews stays
 * empty, so callers test it before calling.
 */
#include "startupoptioncalls.h"

#include "clibrary.h"
#include "cnetworkengine.h"
#include "globals.h"

StartupOptionCalls StartupOptionCalls::direct(cNetworkEngine &engine)
{
    StartupOptionCalls actions;
    actions.openListenPort = [&engine] {
        engine.pool().Init_Listen_Port(QString::number(globals().Port));
    };
    actions.rescanFiles = [&engine] {
        if (cLibrary *library = engine.library())
            library->RescanFiles();
    };
    return actions;
}
