#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One row of the spy: one file of a query hit that passed through, with its host's details.
struct cSpyResult
{
    static constexpr qsizetype ServerGUIDLength = 16;

    QString spyFilename;
    QByteArray spyFilenameBytes; // as received: they go on to a download
    qint32 spyFileSize = 0;
    qint16 spyHitCount = 1;
    // 1 while the file is in the download list.
    qint16 spyFileStatus = 0;
    QString spyFileInfoExt;
    qint32 spyFileID = 0;
    qint16 spyRank = 0;
    qint32 spySpeed = 0;
    bool spyPushFlag = false;
    bool spyWebServer = false;
    bool spyRealSpeed = false;
    qint16 spyServerStatus = 0;
    QString spyVersion;
    qint32 spyUptime = 0;
    QString spyIPPort;
    QByteArray spyServerGUID = QByteArray(ServerGUIDLength, ' ');
};
