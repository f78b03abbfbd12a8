#pragma once

#include "csearchhitserver.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// One Gnutella 0.4 message held as bytes, with readers for the header and the query-hit fields.
// Every reader stays inside the bytes held and answers its fixed fallback when a field is missing.
class cMSG
{
public:
    static constexpr qsizetype HeaderLength = 23;
    static constexpr qsizetype GUIDLength = 16;
    // The longest payload a message may declare (a query hit's); peers close a connection
    // that sends a longer one.
    static constexpr qint64 MaximumPayload = 67075;

    enum Function : quint8
    {
        Ping = 0x00,
        Pong = 0x01,
        Push = 0x40,
        Query = 0x80,
        QueryHit = 0x81,
    };

    void setMessage(const QByteArray &message);
    QByteArray getMessage() const { return m_message; }
    qsizetype getMessageLength() const { return m_message.size(); }

    // Header: fallbacks "ERROR" and -1.
    QByteArray GUID() const;
    int Function_ID() const;
    int TTL() const;
    int Hops() const;
    qint64 Data_Length() const;

    // Fixed part of a query hit.
    int QueryHit_NumberOfFiles() const;
    int QueryHit_Port() const;
    QString QueryHit_IP() const;
    qint32 QueryHit_Speed() const;
    QByteArray QueryHit_Guts() const;
    QByteArray QueryHit_ClientID() const;

    // Walks the result records; the trailer readers below refer to the position it stored.
    bool QueryHit_TrailerFound();
    QByteArray QueryHit_Client() const;
    int QueryHit_PublicLen() const;
    int QueryHit_QHD1() const;
    int QueryHit_QHD2() const;
    qint32 QueryHit_Uptime() const;

    // The answering host of the stored query hit; no record when its trailer is cut short.
    std::unique_ptr<cSearchHitServer>
    QueryHit_ServerStuff(qint32 speed, const QByteArray &serventID, const QString &ip);

    bool CheckRoutedTTLAndHops() const;
    bool AdjustRoutedTTLandHops();

private:
    std::optional<quint8> byteAt(qsizetype pos) const;
    int byteOr(qsizetype pos, int fallback) const;
    std::optional<quint32> uint32At(qsizetype pos) const;
    std::optional<qint32> uptimeAt(qsizetype pos) const;
    QByteArray bytesAt(qsizetype pos, qsizetype length, const QByteArray &fallback) const;
    qsizetype nulFrom(qsizetype pos) const;
    bool readVendor(cSearchHitServer &server, qsizetype privatePos) const;

    QByteArray m_message;
    qsizetype m_trailerPos = 0;
};
