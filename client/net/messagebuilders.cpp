/*
 * Lays out the client's own pings and pongs as byte arrays: each builder settles the identifier,
 * TTL and payload, and MakeHeader puts the header in front. The checks sit in the two shared
 * helpers, so an empty result passes unchanged through the public builders. Address, share counts
 * and settings are read from globals() at each call.
 */
#include "messagebuilders.h"

#include "cmsg.h"
#include "globals.h"
#include "modmain.h"

#include <QtEndian>

namespace {

std::optional<QByteArray> makePong(const QByteArray &pingGuid, int ttl, const QByteArray &portBytes)
{
    const Globals &g = globals();
    if (portBytes.size() != 2 || g.MyIPBytes.size() != 4 || g.SharedFilesBytes.size() != 4 ||
        g.SharedKBBytes.size() != 4)
        return std::nullopt;
    // The declared length must equal what is appended below, 2 + 4 + 4 + 4 = 14 bytes, or the
    // receiver loses step; the size check above ensures that sum.
    auto message = modMain::MakeHeader(pingGuid, cMSG::Pong, ttl, 0, cMSG::PongFixedPayload);
    if (message)
        *message += portBytes + g.MyIPBytes + g.SharedFilesBytes + g.SharedKBBytes;
    return message;
}

bool fitsByte(int value)
{
    return value >= 0 && value <= 0xFF;
}

} // namespace

namespace modMain {

std::optional<QByteArray> MakeHeader(const QByteArray &guid, quint8 function, int ttl, int hops,
                                     qint64 payloadLength)
{
    if (guid.size() != cMSG::GUIDLength || !fitsByte(ttl) || !fitsByte(hops) || payloadLength < 0 ||
        payloadLength > 0xFFFFFFFFLL)
        return std::nullopt;
    QByteArray header = guid;
    header += char(function);
    header += char(ttl);
    header += char(hops);
    char length[4];
    // Lengths travel little-endian: 14 becomes the bytes 0E 00 00 00.
    qToLittleEndian(quint32(payloadLength), length);
    header.append(length, sizeof length);
    return header;
}

std::optional<QByteArray> MakeMyPing(qint32 hostCacheCount)
{
    const int ttl = hostCacheCount >= PingTTLOneHostCount ? 1 : globals().TTL;
    return MakeHeader(NewGuidString(), cMSG::Ping, ttl, 0, 0);
}

std::optional<QByteArray> MakeAlivePing()
{
    return MakeHeader(NewGuidString(), cMSG::Ping, 1, 0, 0);
}

std::optional<QByteArray> MakePong(const QByteArray &pingGuid)
{
    return makePong(pingGuid, globals().TTL, globals().MyPortBytes);
}

std::optional<QByteArray> MakeNullPong(const QByteArray &pingGuid)
{
    return makePong(pingGuid, 1, QByteArray(2, '\0'));
}

} // namespace modMain
