/*
 * Builds the network parts, links them to each other and takes them through start and shutdown.
 * loadSettings fills the globals that the later steps read, so it comes before the engine is
 * constructed; then follow the bind address, the optional library and one of the two start calls,
 * which share startWith. From then on a timer refreshes the statistics. shutdown saves the state
 * first and ends the sockets afterwards.
 */
#include "cnetworkengine.h"

#include "cinifile.h"
#include "clibrary.h"
#include "csocket.h"
#include "globals.h"
#include "moddns.h"
#include "modmain.h"
#include "tickcount.h"

#include <QDir>

namespace {

constexpr qint32 StatsIntervalMs = 1000;

} // namespace

// Members are built in the order the header declares them, and each takes references to earlier
// ones, so that order must stay. Links that point back to a later member cannot be made that way
// and are set in the body.
cNetworkEngine::cNetworkEngine(QObject *parent)
    : QObject(parent), m_connections(m_hosts), m_pool(m_connections),
      m_router(m_pool, m_connections), m_uploads(m_pool), m_downloads(m_pool),
      m_searches(m_pool, m_connections)
{
    m_connections.setPool(&m_pool);
    m_pool.setMessageReceiver(&m_router);
    m_pool.setUploadReceiver(&m_uploads);
    m_router.setPushUploads(&m_uploads);
    m_pool.setDownloadReceiver(&m_downloads);
    m_searches.setDownloads(&m_downloads);
    m_router.setSearches(&m_searches);
    m_router.setSpy(&m_searches);
    m_router.setMonitor(&m_searches.monitor());
    connect(&m_connections, &cConnectionManager::searchGoodWritten, &m_searches,
            &cSearchManager::setSearchGood);
    connect(&m_downloads, &cDownloadManager::searchRequested, &m_searches,
            [this](const QString &name, qint64 size) {
                m_searches.StartNewSearchFromOtherScreen(name, size);
            });
    m_downloads.initializeFromSettings();
    m_pool.dns().StartDNSHandler();
    // Only the interval is set here; the timer runs once startWith enables it.
    m_statsTimer.setInterval(StatsIntervalMs);
    connect(&m_statsTimer, &cTimer::Tick, this, &cNetworkEngine::statsTick);
    connect(&m_connections, &cConnectionManager::shutdownRequested, this,
            &cNetworkEngine::shutdownRequested);
}

cNetworkEngine::~cNetworkEngine()
{
    // After an orderly shutdown() this is the second such call, so StopDNSHandler must bear being
    // repeated.
    m_pool.dns().StopDNSHandler();
}

DataFolder::KeptFiles cNetworkEngine::keptFiles(const QString &programFolder)
{
    const QDir folder(programFolder);
    return {.settings = {cIniFile::iniPathFor(programFolder)},
            .others = {folder.filePath(QStringLiteral("hosts.txt")),
                       folder.filePath(QStringLiteral("downloads.txt")),
                       folder.filePath(QStringLiteral("MyWebpage.html"))}};
}

void cNetworkEngine::loadSettings(const QString &programFolder)
{
    // Set before the file is read, because the load rules resolve relative folders against it: a
    // TempDirectory of "parts" under /data becomes /data/parts.
    globals().ProgramFolder = programFolder;
    cIniFile &settings = cIniFile::instance();
    settings.Ini_File = cIniFile::iniPathFor(programFolder);
    settings.Get_Ini_File();
    settings.Load_Perm_Bans();
    // Splits the host texts just loaded and appends them to the lists, so a second loadSettings
    // would enter the saved hosts twice.
    settings.LoadSavedIPS();
}

void cNetworkEngine::setBindAddress(const QHostAddress &address)
{
    // Kept for setOwnAddress as well, so it has to be set before start to count as the own
    // address.
    m_bindAddress = address;
    m_pool.setBindAddress(address);
}

bool cNetworkEngine::startLibrary(const QString &program)
{
    if (!startLibraryServer(program))
        return false;
    m_library->RescanFiles();
    return true;
}

bool cNetworkEngine::startLibraryServer(const QString &program)
{
    m_library = std::make_unique<cLibrary>(m_pool);
    if (!m_library->start(program, globals().ProgramFolder)) {
        // The text is copied out before the library that holds it is destroyed. The other parts
        // get their pointer only after a successful start, so a failure leaves none of them with a
        // dangling one.
        m_errorString = m_library->errorString();
        m_library.reset();
        return false;
    }
    m_router.setLibrary(m_library.get());
    m_library->setMonitor(&m_searches.monitor());
    m_uploads.setLibrary(m_library.get());
    m_downloads.setLibrary(m_library.get());
    return true;
}

void cNetworkEngine::start(const QString &portText)
{
    startWith([&] { m_pool.Init_Listen_Port(portText); });
}

void cNetworkEngine::startOnFreePort()
{
    startWith([&] { m_pool.listenOnFreePort(); });
}

// The own address and the limits are in place before the listener opens, and the first connections
// come last, when hosts and unfinished downloads are loaded.
void cNetworkEngine::startWith(const std::function<void()> &openListener)
{
    globals().StartTickCount = GetTickCount();
    setOwnAddress();
    initializeManagers();
    m_hosts.LoadHostsFromLastSession();
    openListener();
    m_downloads.LoadDownloadsFromLastSession();
    m_statsTimer.setEnabled(true);
    m_connections.FloodFromCatcher();
}

void cNetworkEngine::setOwnAddress()
{
    const Globals &g = globals();
    if (g.ForceIP && modMain::ValidateForcedIP(g.ForcedIP))
        modMain::SetMyIP(g.ForcedIPResolved);
    else if (!m_bindAddress.isNull())
        modMain::SetMyIP(m_bindAddress.toString());
    else
        modMain::SetMyIP(modMain::localIPv4Address());
}

void cNetworkEngine::initializeManagers()
{
    const Globals &g = globals();
    // The arguments go by position, with numbers and switches side by side, so a swapped pair
    // would still compile.
    m_connections.InitHostStuff(g.BlockFreeloaders, g.MaximumHosts, g.AutoConnect, g.AllowIncoming);
    m_uploads.InitializeUploadStuff(g.ClearCompletedUploads, g.MaximumTotalUploads,
                                    g.MaximumPerHostUploads, g.MaximumUploadSpeed,
                                    g.ClearFailedUploads, g.WebInterfaceEnabled);
}

cStat::StatusFigures cNetworkEngine::statusFigures() const
{
    // An engine without a library reports it as available; only a library that exists can show as
    // unavailable.
    return {m_hosts.HostCacheCount(), m_connections.ConnectionsOpen(),
            m_connections.ConnectionsEstablished(), m_uploads.transferringCount(),
            !m_library || m_library->libraryAvailable()};
}

void cNetworkEngine::statsTick()
{
    // Updated before the signal, so that its receivers read the new figures.
    cStat::instance().UpdateStats(GetTickCount(), statusFigures());
    emit statsUpdated();
}

bool cNetworkEngine::shutdown(const std::function<void()> &windowSteps)
{
    // Every step runs on its own: one that fails leaves the others to run.
    const auto step = [](const std::function<void()> &work) {
        try {
            work();
        } catch (...) {
        }
    };
    step([] { cIniFile::instance().Write_Ini_File(); });
    // Saved before the sockets end below, so that killing the downloads cannot change what is
    // written.
    step([this] { m_downloads.SaveDownloadsForNextSession(); });
    // Stays false when the save throws, since step swallows the exception.
    bool hostsSaved = false;
    step([this, &hostsSaved] { hostsSaved = m_hosts.SaveHostsforNextSession(); });
    step([this] { m_pool.Init_Listen_Port(QStringLiteral("0")); });
    globals().ShuttingDown = true;
    step([this] {
        if (m_library)
            m_library->releaseServer();
    });
    step([this] { m_statsTimer.setEnabled(false); });
    if (windowSteps)
        step(windowSteps);
    for (int i = 0; i <= m_pool.SocketUpperBound(); ++i) {
        step([this, i] {
            const cSocket *socket = m_pool.Sockets(i);
            if (socket->Available)
                return;
            // Transfers end through their manager by list key, any other socket through the pool
            // by its index. Each index is a step of its own, so one failure does not keep the rest
            // open.
            const QString key = socket->mvarListKey;
            switch (socket->SocketType()) {
            case cSocket::KindDownload:
                m_downloads.KillADownload(key, 2, QStringLiteral("Corvalen was shutdown"));
                break;
            case cSocket::KindUpload:
                m_uploads.KillAnUpload(key);
                break;
            default:
                m_pool.KillThisSocket(i, frmSockets::ReasonRefused);
            }
        });
    }
    step([this] { m_pool.dns().StopDNSHandler(); });
    return hostsSaved;
}
