#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A download source for a host of a search result or a spy row: the servent identifier as
// hexadecimal digits, the address and port split at the ":" of "address:port".
cDownloadServer downloadSource(const QByteArray &serventID, qint32 fileID, const QString &ipPort,
                               bool pushFlag, qint32 speed);

// The parts of "address:port".
QString addressOf(const QString &ipPort);
int portOf(const QString &ipPort);
