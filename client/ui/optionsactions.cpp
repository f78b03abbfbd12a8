/*
 * Wires the listening port and the shared-file rescan straight to the engine, which the lambdas
 * hold by reference and must not outlive.
 */
#include "optionsactions.h"

#include "clibrary.h"
#include "cnetworkengine.h"
#include "globals.h"

OptionsActions OptionsActions::direct(cNetworkEngine &engine)
{
    OptionsActions actions;
    actions.openListenPort = [&engine] {
        engine.pool().Init_Listen_Port(QString::number(globals().Port));
    };
    actions.rescanFiles = [&engine] {
        if (cLibrary *library = engine.library())
            library->RescanFiles();
    };
    return actions;
}
