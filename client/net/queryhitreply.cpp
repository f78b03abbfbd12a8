/*
 * Builds the query hit with which this client answers a matched query, then sends and counts it.
 * currentQueryHitIdentity takes a snapshot of settings and state, MakeQueryHitReply checks the
 * parts and lays them out around the result records, and SendQueryHitReply puts the finished bytes
 * on the connection that asked. The payload runs: count, port, address, speed, records, trailer,
 * servent identifier.
 */
#include "queryhitreply.h"

#include "cmsg.h"
#include "csocket.h"
#include "cstat.h"
#include "globals.h"
#include "messagebuilders.h"
#include "modglobalthings.h"
#include "programversion.h"

#include <cmath>

namespace {

constexpr char VendorCode[] = "CORV";
constexpr char OpenDataLength = 2;
// Which of the flag bits in the second byte mean something: push, busy, uploaded, speed.
constexpr quint8 Qhd1Base = 0x1C;
constexpr quint8 Qhd1Push = 0x01;
constexpr quint8 Qhd2Base = 0x03;
constexpr quint8 Qhd2Busy = 0x04;
constexpr quint8 Qhd2UploadedAndMeasured = 0x18;
constexpr quint8 PrivateWebServerBits = 0x18;
// Records count in one byte; the rest of the payload is fixed.
constexpr int MaximumHits = 255;
// Count (1), port (2), address (4) and speed (4) make 11; the trailer and the servent identifier
// are 16 each, so 43 bytes surround the records. The size check and the length in the header both
// use this sum, so a field added to the message or the trailer must change it too.
constexpr int FixedPayloadBytes = 11 + 16 + 16;

QByteArray trailer(const QueryHitIdentity &me)
{
    quint8 qhd1 = Qhd1Base | (me.firewalled ? Qhd1Push : 0);
    quint8 qhd2 = Qhd2Base | (me.busy ? Qhd2Busy : 0);
    // These bits are still clear here, so adding equals setting them: busy with a completed upload
    // gives 0x03 + 0x04 + 0x18 = 0x1F.
    if (me.hasUploaded)
        qhd2 += Qhd2UploadedAndMeasured;
    QByteArray bytes(VendorCode);
    bytes += OpenDataLength;
    bytes += char(qhd1);
    bytes += char(qhd2);
    bytes += char(me.webServer ? PrivateWebServerBits : 0);
    bytes += char(VersionRevision);
    bytes += char(VersionMinor);
    bytes += char(VersionMajor);
    bytes += '\0';
    bytes += modGlobalThings::LongToString(me.uptimeMinutes);
    return bytes;
}

} // namespace

std::optional<QByteArray> MakeQueryHitReply(const QByteArray &queryGuid, const QByteArray &hit,
                                            int numberOfHits, const QueryHitIdentity &me)
{
    // A reply longer than a peer takes would make it close the connection the query came on.
    if (queryGuid.size() < cMSG::GUIDLength || numberOfHits < 0 || numberOfHits > MaximumHits ||
        me.portBytes.size() != 2 || me.ipBytes.size() != 4 ||
        me.clientId.size() != cMSG::GUIDLength ||
        hit.size() + FixedPayloadBytes > cMSG::MaximumPayload)
        return std::nullopt;
    const auto header =
        modMain::MakeHeader(queryGuid.left(cMSG::GUIDLength), cMSG::Function::QueryHit, me.ttl, 0,
                            hit.size() + FixedPayloadBytes);
    if (!header)
        return std::nullopt;
    QByteArray message = *header;
    message += char(numberOfHits);
    message += me.portBytes;
    message += me.ipBytes;
    message += modGlobalThings::LongToString(me.speed);
    message += hit;
    message += trailer(me);
    message += me.clientId;
    return message;
}

bool SendQueryHitReply(cSocket &socket, const QByteArray &reply)
{
    // Both counters below move only after a successful send, so a refused reply leaves the
    // statistics as they were.
    if (socket.SendAMessageNew(reply) != 1)
        return false;
    cStat::instance().SentMySearchHit(reply.size());
    ++socket.mvarSearchHitOutMine;
    return true;
}

QueryHitIdentity currentQueryHitIdentity(int transferringUploads, quint32 nowTick)
{
    const Globals &g = globals();
    const bool hasUploaded = cStat::instance().UploadsComplete >= 1;
    QueryHitIdentity me;
    me.ttl = g.TTL;
    me.portBytes = g.MyPortBytes;
    me.ipBytes = g.MyIPBytes;
    me.speed = hasUploaded ? g.BestUploadSpeed : g.ConnectionSpeed;
    me.firewalled = g.Firewalled;
    me.busy = transferringUploads >= g.MaximumTotalUploads;
    me.hasUploaded = hasUploaded;
    me.webServer = g.WebInterfaceEnabled;
    const quint32 upMilliseconds = nowTick - g.StartTickCount; // modulo 2^32, as ticks run
    // Rounded to the nearest minute, halves upwards: 90000 ms is 1.5 and is told as 2.
    me.uptimeMinutes = qint32(std::lround(upMilliseconds / 60000.0));
    me.clientId = g.ClientID;
    return me;
}
