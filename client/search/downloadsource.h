#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <limits>

// A download source for a host of a search result or a spy row: the servent identifier as
// hexadecimal digits, the address and port split at the ":" of "address:port".
cDownloadServer downloadSource(const QByteArray &serventID, qint32 fileID, const QString &ipPort,
                               bool pushFlag, qint32 speed);

// The parts of "address:port".
QString addressOf(const QString &ipPort);
int portOf(const QString &ipPort);

// Whether a hit's file index or size, unsigned on the wire, fits the signed numbers that
// download sources and the result lists keep.
inline bool fitsSigned(quint32 value)
{
    return value <= quint32(std::numeric_limits<qint32>::max());
}
