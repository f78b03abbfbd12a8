/*
 * Runs the program's start-up as a list of steps, one per turn of the event loop, from the splash
 * window to the question about connecting and the final minimise. start() runs the first step and
 * runStep() queues the next, with m_next as the position in the list. A step that needs an answer,
 * the wizard or the connect question, calls wait(), and its handler calls resume(). Settings,
 * engine and window are made in that order, since later steps use them. The sequence ends with
 * finished() after the last step, with ended() when the wizard is declined, and silently when
 * shutdown begins.
 */
#include "startupsequence.h"

#include "cinifile.h"
#include "cnetworkengine.h"
#include "frm_setup.h"
#include "frmstartup.h"
#include "globals.h"
#include "keptpath.h"
#include "prompt.h"
#include "startupsettings.h"
#include "startupwindow.h"
#include "tickcount.h"
#include "twips.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <exception>

// Builds the list but runs nothing. Steps may use m_engine after createEngine and m_window after
// loadWindow, so a new step has to go behind the ones it relies on.
StartupSequence::StartupSequence(Options options, WindowFactory makeWindow, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_makeWindow(std::move(makeWindow)),
      m_makeActions(&StartupOptionCalls::direct)
{
    Globals &g = globals();
    // In order; from the temporary folder on, a failing step is passed over.
    m_steps = {
        {[this] { showSplash(); }, false},
        {[this] { loadSettings(); }, false},
        {[this] { runWizard(); }, false},
        {[this] { createEngine(); }, false},
        {[this] { loadWindow(); }, false},
        {[&g] { g.SharedFilesBytes = g.SharedKBBytes = QByteArray(4, '\0'); }, false},
        {[this] { loadSavedHosts(); }, false},
        {[this] { makeTemporaryFolder(); }, true},
        {[this] {
             report(QStringLiteral("Loading Spam Settings"));
             cIniFile::instance().Load_Perm_Bans();
         },
         true},
        {[this] {
             report(QStringLiteral("Loading Saved Hosts"));
             cIniFile::instance().LoadSavedIPS();
             m_window->fillConnectBox(globals().SavedHostsList);
         },
         true},
        {[this] { checkForNews(); }, true},
        {[this, &g] { m_window->tickSpeedFormat(g.SpeedFormat); }, true},
        {[this, &g] { m_window->tickDisconnectFreeloaders(g.BlockFreeloaders); }, true},
        {[this] { report(QStringLiteral("Setting up main screen")); }, true},
        {[this] { m_engine->setOwnAddress(); }, true},
        {[this] { report(QStringLiteral("Positioning main screen")); }, true},
        {[this] { placeWindow(); }, true},
        {[this, &g] {
             if (!g.Skinning)
                 m_window->loadNormalWindow();
         },
         true},
        {[this] { report(QStringLiteral("Finalizing GUI Setup")); }, true},
        {[this] { applyGraphEnables(); }, true},
        {[this, &g] { m_window->resetGraphHeight(float(g.GraphMaximum)); }, true},
        {[this, &g] { m_window->setGraphColors(g.GraphColors); }, true},
        {[this] { showWindow(); }, true},
        {[this] {
             m_window->startLights();
             m_window->pressScreenButton(StartupSettings::lastScreen(globals().LastScreen));
         },
         true},
        {[this] { openListenPort(); }, true},
        {[&g] { g.StartTickCount = GetTickCount(); }, true},
        {[this] { m_engine->downloads().LoadDownloadsFromLastSession(); }, true},
        // A step of its own, so that it runs even when a load above failed: a stop that waits
        // for it still comes.
        {[this] {
             // Set before the signal, so a slot called directly by it already finds the flag true.
             m_savedDataLoaded = true;
             emit savedDataLoaded();
         },
         true},
        {[this] {
             report(QStringLiteral("Scanning Shared Files"));
             if (m_actions.rescanFiles)
                 m_actions.rescanFiles();
         },
         true},
        {[this] { closeSplash(); }, true},
        {[this] {
             m_window->widget().activateWindow();
             m_window->widget().setFocus();
         },
         true},
        {[this] { m_window->startUpdateTimer(); }, true},
        {[this] { askToConnect(); }, true},
        {[this] { minimise(); }, true},
    };
}

StartupSequence::~StartupSequence()
{
    delete m_wizard;
    delete m_splash;
}

void StartupSequence::start()
{
    m_next = 0;
    runStep();
}

// Goes through the event queue, so windows can paint and input is handled between two steps. A
// queued call is dropped if this object is destroyed first.
void StartupSequence::continueLater()
{
    QMetaObject::invokeMethod(this, &StartupSequence::runStep, Qt::QueuedConnection);
}

// Ends a pause. If the step is still running, runStep() will see m_waiting false on its way out
// and queue the next step itself; queuing here too would start a second chain of steps.
void StartupSequence::resume()
{
    m_waiting = false;
    // An answer given at once comes while its step still runs; that step goes on then.
    if (!m_inStep)
        continueLater();
}

// Three ranges of m_next matter: below the step count it is the next step, equal to it finished()
// is still due, and above it all is over. With 34 steps, the last leaves m_next at 34, the next
// call sets 35 and emits finished(), and later calls return at once. Shutdown jumps to 35, so
// finished() is not sent.
void StartupSequence::runStep()
{
    // The window has unloaded (a stop came during start-up): nothing more is started.
    if (globals().ShuttingDown)
        m_next = m_steps.size() + 1;
    if (m_next > m_steps.size())
        return; // ended
    if (m_next == m_steps.size()) {
        ++m_next;
        emit finished();
        return;
    }
    // m_next moves on before the step runs, so a step may overwrite it to stop the sequence, and
    // the warnings below count steps from 1.
    const Step &step = m_steps[m_next++];
    m_inStep = true;
    if (!step.skippable) {
        step.run();
    } else {
        try {
            step.run();
        } catch (const std::exception &e) {
            qWarning("Corvalen: start-up step %zu failed: %s", m_next, e.what());
        } catch (...) {
            qWarning("Corvalen: start-up step %zu failed", m_next);
        }
    }
    m_inStep = false;
    // A step that called wait() leaves m_waiting set, and the chain rests until resume().
    if (!m_waiting && m_next <= m_steps.size())
        continueLater();
}

void StartupSequence::report(const QString &line)
{
    m_progress.append(line);
    if (m_splash)
        m_splash->Update(line);
    emit progress(line);
}

void StartupSequence::showSplash()
{
    m_splash = new frmStartup;
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
    report(QStringLiteral("Loading Ini File"));
}

void StartupSequence::loadSettings()
{
    Globals &g = globals();
    g.ProgramFolder = m_options.programFolder;
    cIniFile &settings = cIniFile::instance();
    settings.Ini_File = cIniFile::iniPathFor(m_options.programFolder);
    settings.Get_Ini_File();
}

// The step returns while the wizard is still open; wait() holds back the next step until one of
// the two signals arrives. Completing clears RunSetupWizard and resumes. Declining resumes
// nothing, deletes both windows and emits ended(0).
void StartupSequence::runWizard()
{
    if (!globals().RunSetupWizard)
        return;
    report(QStringLiteral("Running Corvalen Configuration Wizard"));
    m_wizard = new frm_Setup(m_splash);
    m_wizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_wizard, &frm_Setup::completed, this, [this] {
        globals().RunSetupWizard = false;
        resume();
    });
    connect(m_wizard, &frm_Setup::declined, this, [this] {
        // Nothing more runs and nothing is written: the wizard comes again next time.
        m_next = m_steps.size() + 1;
        m_wizard->deleteLater();
        if (m_splash)
            m_splash->deleteLater();
        emit ended(0);
    });
    m_wizard->show();
    wait();
}

void StartupSequence::createEngine()
{
    m_engine = std::make_unique<cNetworkEngine>();
    m_engine->setBindAddress(m_options.bindAddress);
    // A push, a cached host or a connect refused leaves no record: the log tells why.
    connect(&m_engine->router(), &MessageRouter::pushRefused, this,
            [this](int, const QString &address, quint16 port, const QString &why) {
                emit said(
                    QStringLiteral("Push refused for %1:%2: %3").arg(address).arg(port).arg(why));
            });
    connect(&m_engine->connections(), &cConnectionManager::hostRefused, this,
            [this](const QString &host, const QString &why) {
                emit said(QStringLiteral("Host refused %1: %2").arg(host, why));
            });
    connect(&m_engine->pool(), &frmSockets::connectionRejected, this,
            [this](const QString &address, const QString &why) {
                emit said(QStringLiteral("Connection refused from %1: %2").arg(address, why));
            });
    // A library program that does not start is reported and start-up goes on; an empty path skips
    // the attempt without a message.
    if (!m_options.libraryProgram.isEmpty() &&
        !m_engine->startLibraryServer(m_options.libraryProgram))
        emit said(QStringLiteral("No shared files: ") + m_engine->errorString());
}

// The window is built on the engine, which must exist by now. Without a factory for the actions
// all three calls are empty, so their users test each one first.
void StartupSequence::loadWindow()
{
    report(QStringLiteral("Loading GUI"));
    m_window = m_makeWindow(*m_engine);
    m_window->load([this](const QString &line) { report(line); });
    m_actions = m_makeActions ? m_makeActions(*m_engine) : StartupOptionCalls{};
}

void StartupSequence::loadSavedHosts()
{
    report(QStringLiteral("Loading Saved Hosts"));
    m_engine->hosts().LoadHostsFromLastSession();
}

void StartupSequence::makeTemporaryFolder()
{
    const QString folder = globals().TempDirectory;
    if (const std::optional<QString> reason = KeptPath::makeFolder(folder))
        qWarning("Corvalen: cannot make the temporary folder %s: %s", qPrintable(folder),
                 qPrintable(*reason));
}

void StartupSequence::checkForNews()
{
    if (!globals().CheckForUpdates)
        return;
    report(QStringLiteral("Checking for New Version"));
    if (m_actions.fetchNews)
        m_actions.fetchNews();
}

// Without a stored geometry the window keeps its own. Twips become pixels before ontoScreen(),
// because the screen's available area is in pixels as well.
void StartupSequence::placeWindow()
{
    const StartupSettings::StartPlace place =
        StartupSettings::parseStartPosition(globals().StartPosition);
    if (!place.twips)
        return;
    const QRect twips = *place.twips;
    QRect pixels(tw(twips.left()), tw(twips.top()), twSize(twips.width()), twSize(twips.height()));
    QWidget &window = m_window->widget();
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        pixels = StartupSettings::ontoScreen(pixels, screen->availableGeometry());
    window.setGeometry(pixels);
}

// A part that is on is switched by a click on its menu entry, found at the same position in
// GraphMenuIndexes; the others are left alone.
void StartupSequence::applyGraphEnables()
{
    const std::array<bool, StartupSettings::GraphParts> on =
        StartupSettings::parseGraphEnables(globals().GraphEnables);
    for (size_t part = 0; part < on.size(); ++part) {
        if (on[part])
            m_window->clickGraphMenu(StartupSettings::GraphMenuIndexes[part]);
    }
}

void StartupSequence::showWindow()
{
    QWidget &window = m_window->widget();
    if (StartupSettings::parseStartPosition(globals().StartPosition).state ==
        StartupSettings::StartPlace::State::Maximised) {
        window.showMaximized();
    } else {
        window.show();
        // repaint() paints at once, so the window has its contents before the next step starts.
        window.repaint();
    }
}

void StartupSequence::openListenPort()
{
    if (m_actions.openListenPort)
        m_actions.openListenPort();
    // The call above returns nothing, so the pool is asked for the result: port 0 means nothing is
    // listening.
    const quint16 port = m_engine->pool().listenPort();
    if (port != 0)
        emit said(QStringLiteral("Listening on port %1").arg(port));
    else
        emit said(QStringLiteral("Not listening: port %1 cannot be opened").arg(globals().Port));
}

void StartupSequence::closeSplash()
{
    if (m_splash)
        m_splash->close();
}

void StartupSequence::askToConnect()
{
    Globals &g = globals();
    if (g.AutoConnect) {
        m_window->tickAutoConnect();
        return;
    }
    Prompt::Question question{QStringLiteral("Auto-Connect Disabled"),
                              QStringLiteral("Corvalen is not set to automatically connect to "
                                             "the network.\r\nWould you like Corvalen to "
                                             "automatically connect for you?"),
                              Prompt::Buttons::YesNo, Prompt::Icon::Warning};
    // The answer may come after this object is gone; the guarded pointer is then null and the
    // handler does nothing.
    QPointer<StartupSequence> self(this);
    // Must come before ask(): an answer given at once calls resume() inside that call, and a
    // wait() after it would pause the sequence for good.
    wait();
    Prompt::ask(question, [self](Prompt::Answer answer) {
        if (!self || !self->m_window)
            return;
        if (answer == Prompt::Answer::Yes) {
            Globals &g = globals();
            g.AutoConnect = true;
            self->m_window->tickAutoConnect();
            if (!g.Firewalled)
                self->m_window->tickAllowIncoming();
        }
        self->resume();
    });
}

// Last in the list, so the window has been shown and the connect question answered before it is
// minimised.
void StartupSequence::minimise()
{
    if (StartupSettings::parseStartPosition(globals().StartPosition).state ==
        StartupSettings::StartPlace::State::Minimised)
        m_window->widget().showMinimized();
}
