/*
 * Keeps one Globals, built on first use and reset in place, so references to it stay valid.
 */
#include "globals.h"

#include "settingskeys.h"

namespace {

Globals makeDefaults(const QString &programFolder)
{
    Globals g;
    g.ProgramFolder = programFolder;
    // Runs after the folder is set, since some defaults are made from it.
    applyDefaults(g);
    return g;
}

} // namespace

Globals &globals()
{
    static Globals g = makeDefaults(QString());
    return g;
}

void resetGlobals()
{
    Globals &g = globals();
    g = makeDefaults(g.ProgramFolder);
}
