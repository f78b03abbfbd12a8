#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One answering host of a query hit, as the query-hit parser read it.
class cSearchHitServer
{
public:
    static constexpr qsizetype ServerGUIDLength = 16;

    bool shsPushFlag = false;
    bool shsWebServer = false;
    bool shsRealSpeed = false;
    // 0 good, 1 unknown, 2 full; 3 to 5 the same for a host behind a firewall.
    qint16 shsServerStatus = 0;
    QString shsVersion;
    qint32 shsUptime = 0;
    qint32 shsSpeed = 0;
    QString shsIPPort;
    // 0 to 5, higher sorts first on the search screens.
    qint16 shsRank = 0;

    QByteArray shsServerGUID() const { return m_serverGUID; }
    // Always held as exactly 16 bytes: longer input is cut, shorter padded with blanks.
    void setShsServerGUID(const QByteArray &guid)
    {
        m_serverGUID = guid.left(ServerGUIDLength).leftJustified(ServerGUIDLength, ' ');
    }

private:
    QByteArray m_serverGUID = QByteArray(ServerGUIDLength, ' ');
};
