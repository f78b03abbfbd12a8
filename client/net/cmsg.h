#pragma once

#include "csearchhitserver.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// One Gnutella 0.4 message held as bytes, with readers for the header and the query-hit fields.
// Every reader stays inside the bytes held and answers its fixed fallback when a field is missing.
class cMSG
{
public:
    static constexpr qsizetype HeaderLength = 23;
    static constexpr qsizetype GUIDLength = 16;
    // Where the header holds the TTL, the hop count and the payload length.
    static constexpr qsizetype TTLPos = 17;
    static constexpr qsizetype HopsPos = 18;
    static constexpr qsizetype LengthPos = 19;
    // A query hit's fixed part (count, port, address, speed) and its servent identifier.
    static constexpr qsizetype MinimumQueryHitLength = HeaderLength + 11 + GUIDLength;
    // The longest payload a message may declare (a query hit's); peers close a connection
    // that sends a longer one.
    static constexpr qint64 MaximumPayload = 67075;
    // Today's servents put extension blocks behind a ping's and a pong's fixed part.
    static constexpr qint64 MaximumPingPongPayload = 4096;
    static constexpr qint64 PongFixedPayload = 14;

    enum Function : quint8
    {
        Ping = 0x00,
        Pong = 0x01,
        Bye = 0x02,
        Push = 0x40,
        Query = 0x80,
        QueryHit = 0x81,
    };

    void setMessage(const QByteArray &message);
    QByteArray getMessage() const { return m_message; }
    qsizetype getMessageLength() const { return m_message.size(); }

    // A query's minimum-speed field: with bit 15 set it holds flags, and no minimum speed.
    static quint16 minimumSpeed(quint16 field) { return field & 0x8000 ? 0 : field; }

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

    // One result record: what lies between the name's NUL and the next NUL is the record's
    // extension data (today's servents put hashes and extension blocks there).
    struct HitRecord
    {
        quint32 index = 0;
        quint32 size = 0;
        QByteArray name;
        QByteArray extensions;
    };
    // The result records in order, up to the first one cut short or reaching into the
    // servent identifier.
    std::vector<HitRecord> hitRecords() const;

    // Walks the result records; the trailer readers below refer to the position it stored
    // and read only what lies before the servent identifier.
    bool QueryHit_TrailerFound();
    QByteArray QueryHit_Client() const;
    int QueryHit_PublicLen() const;
    int QueryHit_QHD1() const;
    int QueryHit_QHD2() const;
    qint32 QueryHit_Uptime() const;

    // The answering host of the stored query hit; trailer parts that do not fit before the
    // servent identifier count as absent.
    std::unique_ptr<cSearchHitServer>
    QueryHit_ServerStuff(qint32 speed, const QByteArray &serventID, const QString &ip);

    bool CheckRoutedTTLAndHops() const;
    bool AdjustRoutedTTLandHops();

private:
    std::optional<quint8> byteAt(qsizetype pos) const;
    // The byte when it lies in the trailer, before the servent identifier.
    std::optional<quint8> trailerByteAt(qsizetype pos) const;
    bool fitsInTrailer(qsizetype pos, qsizetype length) const;
    int byteOr(qsizetype pos, int fallback) const;
    std::optional<quint32> uint32At(qsizetype pos) const;
    std::optional<qint32> uptimeAt(qsizetype pos) const;
    QByteArray bytesAt(qsizetype pos, qsizetype length, const QByteArray &fallback) const;
    qsizetype nulFrom(qsizetype pos) const;
    void readVendor(cSearchHitServer &server, qsizetype privatePos) const;

    QByteArray m_message;
    qsizetype m_trailerPos = 0;
};
