#pragma once

// The download manager on the transfer pool: it starts at most the number of downloads given
// (0: none, so nothing is ever dialled), and sources behind a firewall get a push, which goes
// nowhere since no messaging connection is up.

#include "cdownload.h"
#include "cdownloadmanager.h"
#include "transferpool.h"

struct DownloadsOnPool : TransferPool
{
    explicit DownloadsOnPool(qint32 maximumRunning, bool freshFolders = true)
        : TransferPool(freshFolders)
    {
        Globals &g = globals();
        g.TTL = 7;
        g.TryPushes = true;
        manager = std::make_unique<cDownloadManager>(*pool);
        pool->setDownloadReceiver(manager.get());
        manager->InitializeDownloadStuff(false, false, maximumRunning, 2, 20, false);
    }
    ~DownloadsOnPool() { manager.reset(); }

    // A source that waits for our push: it is never dialled.
    static cDownloadServer pushSource(const QString &servent, qint32 fileIndex)
    {
        cDownloadServer source;
        source.dlsIP = QStringLiteral("10.9.9.9");
        source.dlsPort = 6346;
        source.dlsFileID = fileIndex;
        source.dlsClientID = servent;
        source.dlsPushFlag = true;
        return source;
    }

    std::unique_ptr<cDownloadManager> manager;
};
