/*
 * Fills a download source from a host's details, cutting its "address:port" text at the first
 * colon.
 */
#include "downloadsource.h"

#include "modmain.h"

cDownloadServer downloadSource(const QByteArray &serventID, qint32 fileID, const QString &ipPort,
                               bool pushFlag, qint32 speed)
{
    cDownloadServer source;
    source.dlsClientID = modMain::GuidStringToHex(serventID);
    source.dlsFileID = fileID;
    source.dlsIP = addressOf(ipPort);
    source.dlsPort = portOf(ipPort);
    source.dlsPushFlag = pushFlag;
    source.dlsSpeed = speed;
    return source;
}

QString addressOf(const QString &ipPort)
{
    return ipPort.section(QLatin1Char(':'), 0, 0);
}

int portOf(const QString &ipPort)
{
    // Without a colon, or when the text after it is no number, this yields 0.
    return ipPort.section(QLatin1Char(':'), 1, 1).toInt();
}
