#pragma once

#include <QString>

class BoxPlugin;
class QObject;

// Loads the box-removal plug-in from its one place beside the executable, never from a
// search path. Nothing when it is not installed or does not load.
namespace BoxPluginLoader {

QString pluginPath();
// The plug-in's root object stays loaded for the rest of the run.
BoxPlugin *load();

} // namespace BoxPluginLoader
