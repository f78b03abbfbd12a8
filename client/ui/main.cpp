#include "cfiledbproxy.h"
#include "cinifile.h"
#include "cnetworkengine.h"
#include "datafolder.h"
#include "desktopprompts.h"
#include "folderrefusal.h"
#include "frm_main.h"
#include "keystrokes.h"
#include "mainwindowstartup.h"
#include "programversion.h"
#include "prompt.h"
#include "startupsequence.h"
#include "terminationwatcher.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QTextStream>

namespace {

// Another copy keeps this data folder: nothing here is read or written. The user is told,
// and the program ends once the box is answered (or when asked to stop).
int sayAlreadyRunning(QApplication &app, QTextStream &err, const QString &folder)
{
    const QString text = QStringLiteral("Corvalen is already running with this data folder");
    err << text << ": " << folder << Qt::endl;
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app,
                     [] { QCoreApplication::exit(0); });
    Prompt::ask({QStringLiteral("Corvalen"), text, Prompt::Buttons::Ok, Prompt::Icon::Information},
                [](Prompt::Answer) { QCoreApplication::exit(0); });
    return app.exec();
}

} // namespace

// Corvalen: the splash and, on a first start, the setup wizard, then the main window over
// the engine. Start-up's progress and the listening port are also told on standard output.
// Closing the window, Ctrl+C or SIGTERM end it in order, saving what it keeps.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvalen"));
    // The window hides to the tray; the program ends when the window unloads.
    QApplication::setQuitOnLastWindowClosed(false);
    // Strokes are followed from the first key on, so that no window of the program, the
    // wizard's boxes included, takes a key held down before it appeared.
    KeyStrokes::instance();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("Data folder."), QStringLiteral("DIR")});
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Local address to listen and connect from."),
                                  QStringLiteral("ADDR"));
    parser.addOption(bind);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    DesktopPrompts::install();
    DataFolder::Problem unmade;
    const QString folder = DataFolder::resolve(QStringLiteral("corvalen"), app.arguments(), unmade);
    if (folder.isEmpty())
        return FolderRefusal::tell(QStringLiteral("Corvalen"), unmade);
    // From here a stop ends the program in order (below); one that comes before the event loop
    // runs waits for it, and one during the wait for the lock ends that wait.
    TerminationWatcher termination;
    // Taken before anything of the folder is read, held until the last file is written.
    const DataFolder::Lock lock =
        DataFolder::lock(folder, QStringLiteral("corvalen"), cNetworkEngine::keptFiles(folder));
    if (lock.state == DataFolder::Lock::State::InUse)
        return sayAlreadyRunning(app, err, folder);
    if (lock.state != DataFolder::Lock::State::Held)
        return FolderRefusal::tell(QStringLiteral("Corvalen"), lock.problem);
    const auto stopped = [&out] { out << "Corvalen stopped" << Qt::endl; };
    // Stopped while it waited for the lock: nothing of the folder is read yet.
    if (TerminationWatcher::stopRequested()) {
        stopped();
        return 0;
    }
    QHostAddress bindAddress;
    if (parser.isSet(bind) && (!bindAddress.setAddress(parser.value(bind)) ||
                               bindAddress.protocol() != QAbstractSocket::IPv4Protocol)) {
        err << "Corvalen: --bind takes an IPv4 address\n";
        return 2;
    }
    out << "Corvalen " << programVersionText() << ": data folder " << folder << ", settings "
        << cIniFile::iniPathFor(folder) << Qt::endl;

    QPointer<frm_Main> window;
    MainWindowStartup *mainWindow = nullptr;
    StartupSequence startup({folder, bindAddress, cFileDBProxy::defaultProgram()},
                            [&window, &mainWindow, &app](cNetworkEngine &engine) {
                                auto made = std::make_unique<MainWindowStartup>(engine);
                                mainWindow = made.get();
                                window = &made->window();
                                // What the program asks on its own is modal over it.
                                DesktopPrompts::setMainWindow(window);
                                // The unload saved what is kept: the program ends. Not
                                // quit(): it asks the windows to close, gives up at one that
                                // only hides (the options dialog, opened at start when the
                                // port is taken), and does not end while a window it did not
                                // reach (the splash) is up.
                                QObject::connect(
                                    window, &frm_Main::unloaded, &app,
                                    [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
                                return made;
                            });
    startup.setStartupOptionCalls(
        [&mainWindow](cNetworkEngine &) { return mainWindow->optionCalls(); });
    const auto tell = [&out](const QString &line) { out << line << Qt::endl; };
    QObject::connect(&startup, &StartupSequence::progress, &app, tell);
    QObject::connect(&startup, &StartupSequence::said, &app, tell);
    QObject::connect(&startup, &StartupSequence::ended, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);

    // Asked to stop: before the window exists nothing is kept, and the program just ends. Then
    // the window unloads without asking; as the unload saves the host cache, the saved lists
    // and the unfinished downloads, a stop that comes before start-up has read them waits.
    bool stopWaits = false;
    QObject::connect(&startup, &StartupSequence::savedDataLoaded, &app, [&] {
        if (stopWaits && window)
            window->Unload();
    });
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [&] {
        if (!window)
            // Not quit(): the wizard refuses to close, and quit() would ask it.
            QCoreApplication::exit(0);
        else if (startup.hasLoadedSavedData())
            window->Unload();
        else
            stopWaits = true;
    });

    startup.start();
    const int result = app.exec();
    stopped();
    return result;
}
