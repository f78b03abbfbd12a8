#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The messages the client makes itself. A builder that cannot make its message gives none,
// and the caller sends nothing.
namespace modMain {

// Host caches at least this full get the own ping with TTL 1: we know enough hosts.
inline constexpr qint32 PingTTLOneHostCount = 200;

// The 23-byte header; none when the identifier is not 16 bytes or a number does not fit.
std::optional<QByteArray> MakeHeader(const QByteArray &guid, quint8 function, int ttl, int hops,
                                     qint64 payloadLength);

// The own ping under a new identifier: TTL 1 once the host cache holds PingTTLOneHostCount
// hosts, else the TTL setting.
std::optional<QByteArray> MakeMyPing(qint32 hostCacheCount);
// A ping only the neighbour answers (TTL 1, hops 0): a link we have been silent on shows it
// is alive.
std::optional<QByteArray> MakeAlivePing();
// The answer to the ping with this identifier: own port, address and what we share.
std::optional<QByteArray> MakePong(const QByteArray &pingGuid);
// As MakePong but with TTL 1 and port 0: we are here, but take no connections.
std::optional<QByteArray> MakeNullPong(const QByteArray &pingGuid);

} // namespace modMain
