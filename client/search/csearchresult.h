#pragma once

#include "csearchhitfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One unique file of a search: its name and size, its primary host (the best one seen) and
// the further hosts that offer it too.
struct cSearchResult
{
    // As the first host that offered it wrote it: shown as text, the bytes go to the download.
    QString srFilename;
    QByteArray srFilenameBytes;
    qint32 srFileSize = 0;
    qint32 srHitCount = 0; // hosts offering it, the primary included
    // 1 while the file is in the download list.
    qint16 srFileStatus = 0;
    // The longest info text any host gave; the extension when the first host gave none.
    QString srFileInfoExt;
    qint32 srFileID = 0;
    qint16 srRank = 0;
    qint32 srSpeed = 0;
    qint32 srServerNumber = 0;
    // The further hosts in the order they joined.
    QList<cSearchHitFile> srHits;

    // A further host under its key (host number and file index); false when it is there.
    bool addHit(const cSearchHitFile &hit)
    {
        for (const cSearchHitFile &held : srHits) {
            if (held.shfServerNumber == hit.shfServerNumber && held.shfFileID == hit.shfFileID)
                return false;
        }
        srHits.append(hit);
        return true;
    }
};
