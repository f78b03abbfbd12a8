#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// What the searches, the spy and a dropped link use of the downloads.
class cDownloadHandOver
{
public:
    virtual ~cDownloadHandOver() = default;

    // name: the hit's bytes; size -1 when unknown; sources with the preferred one first.
    // A file already in the list only gains the sources as alternates.
    virtual void AddNewDownload(const QByteArray &name, qint64 size,
                                const QList<cDownloadServer> &sources) = 0;
    // True when the list holds a download under the hit key (HitKey).
    virtual bool CheckForDownload(const QString &hitKey) const = 0;
    virtual void SaveDownloadsForNextSession() = 0;
};
