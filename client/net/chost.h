#pragma once

#include <QString>
#include <QtGlobal>

// One host in the host cache, as its pong announced it (hosts loaded from hosts.txt
// announce nothing).
class cHost
{
public:
    QString IPPort; // the cache key: address or host name, ":", port in decimal
    qint32 NumberofFiles = 0;
    qint32 SizeOfFiles = 0; // kilobytes
};
