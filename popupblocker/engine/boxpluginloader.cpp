/*
 * Checks that the plug-in's file exists, then loads it and casts its root object, giving null if
 * any step fails.
 */
#include "boxpluginloader.h"

#include "boxplugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace BoxPluginLoader {

QString pluginPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/swatwing-boxplugin.so");
}

BoxPlugin *load()
{
    const QString path = pluginPath();
    if (!QFileInfo(path).isFile())
        return nullptr;
    // Destroying the loader does not unload the library, so the object outlives this local.
    QPluginLoader loader(path);
    return qobject_cast<BoxPlugin *>(loader.instance());
}

} // namespace BoxPluginLoader
