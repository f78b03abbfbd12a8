#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The push request that asks a firewalled source to connect back, and the GIV line it then
// sends.
namespace PushRequest {

inline constexpr int MessageLength = 49;

// serventHex: 32 hexadecimal digits. Empty when serventHex is not exactly that. guid: the
// message identifier (16 bytes); myIP 4 bytes in address order, myPort 2 bytes, least
// significant first.
QByteArray build(const QByteArray &guid, int ttl, const QString &serventHex, qint32 fileIndex,
                 const QByteArray &myIP, const QByteArray &myPort);

struct Giv
{
    qint64 fileIndex = 0;
    QByteArray serventHex; // 32 hexadecimal digits as sent
    QByteArray fileName;
};

// Exactly "GIV " digits ":" 32 hex digits "/" name LF LF, else nothing.
std::optional<Giv> parseGiv(const QByteArray &text);

} // namespace PushRequest
