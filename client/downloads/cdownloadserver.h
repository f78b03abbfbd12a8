#pragma once

#include <QString>
#include <QtGlobal>

// One source of a download: a host that offers the file. A plain record; the download that
// receives it keeps it.
class cDownloadServer
{
public:
    // A plain web link instead of a file index on a servent.
    static constexpr qint32 WebLinkFileID = -99;

    // Dotted IPv4 address, a host name, or for a plain web link the whole link.
    QString dlsIP;
    qint32 dlsPort = 0;
    // The servent identifier as 32 hexadecimal digits; empty for a dropped link.
    QString dlsClientID;
    qint32 dlsFileID = 0;
    // Firewalled: reached through a push request.
    bool dlsPushFlag = false;
    qint32 dlsSpeed = 0;
    // Tick count of the last status change while this was the current source, or of the
    // last data from it; 0 never.
    quint32 LastActionTime = 0;
    qint32 LastAction = 0;

    bool isWebLink() const { return dlsFileID == WebLinkFileID; }
    // The key of the source among a download's alternates.
    QString alternateKey() const { return dlsClientID + QString::number(dlsFileID); }
};
