// swatwing: closes pop-up browser windows by its lists, from the tray.
#include "boxpluginloader.h"
#include "datafolder.h"
#include "desktopprompts.h"
#include "folderrefusal.h"
#include "frmmain.h"
#include "frmsafesmart.h"
#include "popupengine.h"
#include "singleinstance.h"
#include "swatwingcommandline.h"
#include "swatwingfiles.h"
#include "swatwingsettings.h"
#include "terminationwatcher.h"
#include "xcbwindowsystem.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>

int main(int argc, char **argv)
{
    // It watches the windows of the user's own desktop: no display, nothing to do.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("swatwing needs an X display (DISPLAY is not set): start it on your "
                   "desktop.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("swatwing"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = app.arguments().mid(1);
    // Start-up's boxes have no window of the program to open over.
    DesktopPrompts::install();
    DataFolder::Problem unmade;
    const QString folder = DataFolder::resolve(QStringLiteral("swatwing"), arguments, unmade);
    if (folder.isEmpty())
        return FolderRefusal::tell(QStringLiteral("Swat Wing"), unmade);
    const SwatwingCommandLine commandLine = SwatwingCommandLine::fromArguments(arguments);
    const bool homeGiven = !SwatwingCommandLine::homeArgument(arguments).isEmpty();
    const SwatwingSettings settings(folder, QCoreApplication::applicationFilePath(),
                                    homeGiven ? folder : QString());

    // A stop ends the program in order: one during the start's wait for a lock ends that wait,
    // one that comes before the event loop runs waits for it, so that the start's saves finish
    // and the exit saves follow.
    TerminationWatcher watcher;
    SingleInstance instance(settings);
    switch (instance.begin(commandLine)) {
    case SingleInstance::Start::Run:
        break;
    case SingleInstance::Start::Refused:
        return FolderRefusal::tell(QStringLiteral("Swat Wing"), instance.problem());
    case SingleInstance::Start::SecondStart:
    case SingleInstance::Start::ForceClose:
        return 0;
    }

    SwatwingFiles::writeMissing(folder);
    XcbWindowSystem windows;
    PopupEngine engine(windows, folder, settings.settingsFile());
    frmSafeSmart::install(engine, windows);
    frmMain window(engine, settings, commandLine);
    DesktopPrompts::install(&window);
    window.setBoxPlugin(BoxPluginLoader::load());

    QObject::connect(&window, &frmMain::programEnded, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &window,
                     &frmMain::windowsEnding);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.windowsEnding(); });

    window.FormLoad();
    return app.exec();
}
