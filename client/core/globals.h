#pragma once

#include "keyedcollection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// The process-wide values of the client: one field per settings key, named by the key and
// of the key's type (Long qint32, Integer qint16, Flag bool, Text and List QString), and
// the few values the settings load, the helpers and the lists keep beside them.
//
// globals() starts with every key's default; cIniFile::Get_Ini_File fills it from the
// settings file. Tests call resetGlobals() to start again from the defaults.
struct Globals
{
    // The program folder: the data folder that every file of the client lives in.
    QString ProgramFolder;

    // [General GUI]
    QString Version;
    bool Skinning = false;
    QString StartPosition;
    qint16 LastScreen = 0;
    QString SkinDirectory;
    QString SkinName;
    // The maker's forum; empty: the options dialog's Forums button is off.
    QString ForumSite;
    QString GraphColors;
    QString GraphEnables;
    qint32 GraphMaximum = 0;
    bool GraphOn = false;
    qint32 SplitterPosition = 0;
    bool GetHostnames = false;
    qint16 SpeedFormat = 0;     // 0 bytes per second, else bits per second
    qint32 FileSizeDisplay = 0; // index into SizeFormats
    bool NoLegends = false;
    // The maker's site, base of the help pages; empty: no online help.
    QString WebSite;

    // [Network]
    qint32 Port = 0;
    qint32 ConnectionSpeed = 0;
    bool Firewalled = false;
    qint16 TTL = 0;
    QByteArray ClientID; // 16 bytes; the file holds 32 hexadecimal digits
    bool ForceIP = false;
    QString ForcedIP;
    QString ConnectString;
    QString ConnectOKString;
    bool LANEnvironment = false;
    bool CheckForUpdates = false;
    QString DefaultHostCache;
    QString UpdateHost; // "host" or "host:port" of the news and version text; empty: none

    // [Shared]
    QString SharedDirectories;
    QString SharedExtensions;
    bool ShareAllFileTypes = false;
    bool MonitorFilesForChanges = false;
    qint16 MaxHitsReturned = 0;
    QString WebpageHeader;

    // [Hosts]
    qint32 MaximumHosts = 0;
    bool AutoConnect = false;
    bool AllowIncoming = false;
    bool BlockFreeloaders = false;
    QString HostsWidths;
    QString HostsOrder;
    qint32 HostsSortColumn = 0;
    qint32 HostsSortDirection = 0;
    bool HostsSortOn = false;
    QString SavedHosts;       // raw value until cIniFile::LoadSavedIPS
    QString AlwaysAllowHosts; // raw value until cIniFile::LoadSavedIPS
    qint32 HostCacheSize = 0;

    // [Uploads]
    qint32 MaximumTotalUploads = 0;
    qint32 MaximumPerHostUploads = 0;
    bool ClearCompletedUploads = false;
    qint32 MaximumUploadSpeed = 0; // thousands of bytes per second
    bool WebInterfaceEnabled = false;
    bool ClearFailedUploads = false;
    bool LogUploads = false;
    QString UploadsWidths;
    QString UploadsOrder;
    qint32 UploadsSortColumn = 0;
    qint32 UploadsSortDirection = 0;
    bool UploadsSortOn = false;

    // [Downloads]
    qint32 MaximumTotalDownloads = 0;
    qint32 MaximumPerHostDownloads = 0;
    bool ClearCompletedDownloads = false;
    qint32 MaximumDownloadSpeed = 0;
    bool RetryFailedDownloads = false;
    bool ClearFailedDownloads = false;
    QString DownloadsDirectory;
    QString TempDirectory;
    bool TryPushes = false;
    qint16 NumberOfPushAttempts = 0;
    qint32 PushTime = 0;   // seconds
    qint32 RetryDelay = 0; // seconds
    QString DownloadsWidths;
    QString DownloadsOrder;
    qint32 DownloadsSortColumn = 0;
    qint32 DownloadsSortDirection = 0;
    bool DownloadsSortOn = false;

    // [Searches]: the layouts of search tabs 1 to 3 (index 0 to 2) and the spy (index 3),
    // keys Search1Widths ... SpySortOn.
    std::array<QString, 4> SearchWidths;
    std::array<QString, 4> SearchOrder;
    std::array<qint32, 4> SearchSortColumn{};
    std::array<qint32, 4> SearchSortDirection{};
    std::array<bool, 4> SearchSortOn{};
    qint32 MinimumSpeed = 0;
    qint32 MinimumFileSize = 0;
    QString PermanentSpam; // raw value until cIniFile::Load_Perm_Bans
    bool IgnoreFirewall = false;
    bool IgnoreFull = false;
    bool IgnoreExtensions = false;
    bool ShowMatchesOnly = false;
    QString IgnoredExtensions;
    qint32 SpyCacheSize = 0;
    QString VideoExtensions; // ".asf.mpg": each with its dot, no separator
    QString ImageExtensions;
    QString SoundExtensions;

    // [Library]
    QString LibraryWidths;
    QString LibraryOrder;
    qint32 LibrarySortColumn = 0;
    qint32 LibrarySortDirection = 0;
    bool LibrarySortOn = false;

    // [Monitor]
    bool MonitorOn = false;
    bool MonitorHits = false;
    qint32 NumberToShow = 0;
    QString MonitorWidths;

    // Set by the settings load.
    bool RunSetupWizard = false;
    QString ForcedIPResolved; // written only by modMain::ValidateForcedIP

    // The own address and port as the byte strings that pongs and query hits carry.
    QByteArray MyIPBytes = QByteArray(4, '\0');   // network order; modMain::SetMyIP
    QByteArray MyPortBytes = QByteArray(2, '\0'); // least significant first; modMain::SetMyPort
    // What the library shares, 4 bytes each, least significant first (library view).
    QByteArray SharedFilesBytes = QByteArray(4, '\0');
    QByteArray SharedKBBytes = QByteArray(4, '\0');

    // The lists. PermBanList is keyed by permBanKey(); the others by the item itself.
    KeyedCollection PermBanList;
    KeyedCollection BlockedIPList; // for this run only, never saved
    KeyedCollection AlwaysAllowList;
    QStringList SavedHostsList; // the connect box's entries, in order, repeats allowed

    QString LastBrowsedFolder;
    quint32 StartTickCount = 0;
    bool LibraryScanning = false;
    // The best speed of a finished upload, which our query hits report once one finished.
    qint32 BestUploadSpeed = 0;
    bool ShuttingDown = false;
};

Globals &globals();

// Every key back to its default, the other values and the lists emptied. The program
// folder is kept, since the defaults of some keys are made from it.
void resetGlobals();

// The key of a banned query: its first 10 characters.
inline QString permBanKey(const QString &query)
{
    return query.left(10);
}

// The three size formats that FileSizeDisplay chooses from.
inline constexpr std::array<const char *, 3> SizeFormats = {
    "###,###,###,##0;;-", "###,###,##0,.0# KB", "###,##0,,.0# MB"};
