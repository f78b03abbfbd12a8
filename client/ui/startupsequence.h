#pragma once

#include "frm_setup.h"
#include "frmstartup.h"
#include "startupoptioncalls.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class StartupWindow;
class cNetworkEngine;

// Corvalen's start: splash, settings, the setup wizard when the settings call for it, the
// engine and the main window, the saved data, the listening port and the scan, then
// connecting. Each step runs from the event loop after the one before it, so that what is
// pending (socket events, clicks) runs between steps; the wizard and the auto-connect
// question are waited for the same way, never in a nested loop.
class StartupSequence : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString programFolder;
        QHostAddress bindAddress;
        // The library server; empty runs without sharing.
        QString libraryProgram;
    };
    using WindowFactory = std::function<std::unique_ptr<StartupWindow>(cNetworkEngine &)>;
    using ActionsFactory = std::function<StartupOptionCalls(cNetworkEngine &)>;

    StartupSequence(Options options, WindowFactory makeWindow, QObject *parent = nullptr);
    ~StartupSequence() override;

    // Runs the first step; the others follow from the event loop.
    void start();
    // How start-up reaches the options dialog's news, port and rescan; asked once the
    // window has loaded.
    void setStartupOptionCalls(ActionsFactory actions) { m_makeActions = std::move(actions); }

    QStringList progressLines() const { return m_progress; }
    // Whether start-up has read every file and key the window's unload saves: the host cache,
    // the saved lists and the unfinished downloads.
    bool hasLoadedSavedData() const { return m_savedDataLoaded; }
    frmStartup *splash() const { return m_splash; }
    frm_Setup *wizard() const { return m_wizard; }
    cNetworkEngine *engine() const { return m_engine.get(); }
    StartupWindow *window() const { return m_window.get(); }

signals:
    // A progress line, as the splash shows it.
    void progress(const QString &line);
    // What the program tells on its standard output besides: the listening port, and the
    // pushes refused for their address.
    void said(const QString &line);
    // Start-up has read what the window's unload saves (hasLoadedSavedData()); told even when
    // a load failed, as its step runs on.
    void savedDataLoaded();
    // The window is up and start-up is over.
    void finished();
    // Start-up ended the program before the window (the wizard was declined).
    void ended(int exitCode);

private:
    struct Step
    {
        std::function<void()> run;
        // A failing step that may be skipped lets the next one run.
        bool skippable;
    };
    void runStep();
    void continueLater();
    void wait() { m_waiting = true; }
    void resume();
    void report(const QString &line);

    void showSplash();
    void loadSettings();
    void runWizard();
    void createEngine();
    void loadWindow();
    void loadSavedHosts();
    void makeTemporaryFolder();
    void checkForNews();
    void placeWindow();
    void applyGraphEnables();
    void showWindow();
    void openListenPort();
    void closeSplash();
    void askToConnect();
    void minimise();

    Options m_options;
    WindowFactory m_makeWindow;
    ActionsFactory m_makeActions;
    StartupOptionCalls m_actions;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_waiting = false;
    bool m_inStep = false;
    bool m_savedDataLoaded = false;
    QStringList m_progress;

    QPointer<frmStartup> m_splash;
    QPointer<frm_Setup> m_wizard;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<StartupWindow> m_window;
};
