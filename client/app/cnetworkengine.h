#pragma once

#include "cconnectionmanager.h"
#include "cdownloadmanager.h"
#include "chosts.h"
#include "csearchmanager.h"
#include "cstat.h"
#include "ctimer.h"
#include "cuploadmanager.h"
#include "datafolder.h"
#include "frmsockets.h"
#include "messagerouter.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class cLibrary;

// The client's engine without a window: host cache, connections, socket pool, message
// routing, the searches, the shared-file library and the upload server, wired together the way the
// program runs them. The window and the headless hosts are clients of it.
class cNetworkEngine : public QObject
{
    Q_OBJECT

public:
    explicit cNetworkEngine(QObject *parent = nullptr);
    ~cNetworkEngine() override;

    // The files the client keeps in the program folder: the settings file, and those saved
    // whole besides it (the host cache, the unfinished downloads, the library's page).
    static DataFolder::KeptFiles keptFiles(const QString &programFolder);
    // Reads the settings file of the program folder, with the saved lists.
    static void loadSettings(const QString &programFolder);

    // The local address of the listener and of every outgoing socket; null for any.
    void setBindAddress(const QHostAddress &address);

    // Starts the library server and scans the shared folders; queries are answered once the
    // scan is done. False with errorString() when the server cannot be started: the engine
    // then runs without sharing.
    bool startLibrary(const QString &program);
    // The same without the scan, which the caller starts later (RescanFiles).
    bool startLibraryServer(const QString &program);
    QString errorString() const { return m_errorString; }

    // Own address, host cache, listening port (a text, "0" for none), the unfinished
    // downloads, then the first connections when auto-connect is on.
    void start(const QString &portText);
    // The same, listening on a port the system picks.
    void startOnFreePort();
    // The own address, as start-up sets it: the forced one, the bound one, else this
    // machine's.
    void setOwnAddress();
    // The orderly end: the settings file, downloads.txt and hosts.txt written, the listener
    // closed, nothing reconnects from here on, the library server let go; then the window's
    // own steps; then every socket ends (a download as "Corvalen was shutdown", an upload
    // through the upload manager, any other with the refusal reason) and name resolution
    // stops. True when hosts.txt was written.
    bool shutdown(const std::function<void()> &windowSteps = {});

    cHosts &hosts() { return m_hosts; }
    cConnectionManager &connections() { return m_connections; }
    frmSockets &pool() { return m_pool; }
    MessageRouter &router() { return m_router; }
    cUploadManager &uploads() { return m_uploads; }
    cDownloadManager &downloads() { return m_downloads; }
    cSearchManager &searches() { return m_searches; }
    cLibrary *library() const { return m_library.get(); }

    // The once-a-second statistics step, started with the engine: cStat's rates, status line
    // and tray tip, then statsUpdated for whoever shows them.
    cTimer &statsTimer() { return m_statsTimer; }
    void statsTick();
    cStat::StatusFigures statusFigures() const;

signals:
    void statsUpdated();
    // The closing mode found no transfer left: the program ends the orderly way.
    void shutdownRequested();

private:
    void startWith(const std::function<void()> &openListener);
    // The loaded limits handed to the connection and upload managers.
    void initializeManagers();

    cHosts m_hosts;
    cConnectionManager m_connections;
    frmSockets m_pool;
    MessageRouter m_router;
    cUploadManager m_uploads;
    cDownloadManager m_downloads;
    cSearchManager m_searches;
    std::unique_ptr<cLibrary> m_library;
    QHostAddress m_bindAddress;
    QString m_errorString;
    cTimer m_statsTimer;
};
