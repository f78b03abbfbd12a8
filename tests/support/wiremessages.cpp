/*
 * Builds binary messages as byte arrays and takes a received byte stream apart again. Each builder
 * lays out its payload and puts the same 23-byte header before it: 16 bytes of guid, then
 * function, ttl and hops at offsets 16, 17 and 18, and the payload length at 19. The readers rely
 * on those offsets, so a change to header() must be matched in them and in cut().
 */
#include "wiremessages.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QtEndian>

namespace WireMessages {

QByteArray littleEndian16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray littleEndian32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

namespace {

QByteArray addressBytes(const QString &address)
{
    char bytes[4];
    qToBigEndian(QHostAddress(address).toIPv4Address(), bytes);
    return QByteArray(bytes, 4);
}

} // namespace

QByteArray newGuid()
{
    QByteArray guid(16, '\0');
    // Four 32-bit values fill exactly the 16 bytes allocated above.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(guid.data()), 4);
    return guid;
}

QByteArray header(const QByteArray &guid, quint8 function, int ttl, int hops, qint32 length)
{
    // A short guid is padded with zeros and a long one cut, so the fields after it keep their
    // offsets.
    QByteArray bytes = guid.left(16).leftJustified(16, '\0');
    bytes += char(function);
    bytes += char(ttl);
    bytes += char(hops);
    bytes += littleEndian32(quint32(length));
    return bytes;
}

QByteArray withHeader(const QByteArray &guid, quint8 function, int ttl, int hops,
                      const QByteArray &payload)
{
    // The length counts the payload alone: a pong's 2 + 4 + 4 + 4 bytes give 14, in a message of
    // 37.
    return header(guid, function, ttl, hops, qint32(payload.size())) + payload;
}

QByteArray ping(const QByteArray &guid, int ttl, int hops)
{
    return header(guid, Ping, ttl, hops, 0);
}

QByteArray pong(const QByteArray &guid, int ttl, int hops, quint16 port, const QString &address,
                qint32 files, qint32 kb)
{
    return withHeader(guid, Pong, ttl, hops,
                      littleEndian16(port) + addressBytes(address) +
                          littleEndian32(quint32(files)) + littleEndian32(quint32(kb)));
}

QByteArray query(const QByteArray &guid, int ttl, int hops, const QByteArray &text,
                 quint16 minimumSpeed)
{
    return withHeader(guid, Query, ttl, hops, littleEndian16(minimumSpeed) + text + '\0');
}

QByteArray push(const QByteArray &guid, int ttl, int hops, const QByteArray &serventID,
                qint32 fileIndex, const QString &address, quint16 port)
{
    return withHeader(guid, Push, ttl, hops,
                      serventID + littleEndian32(quint32(fileIndex)) + addressBytes(address) +
                          littleEndian16(port));
}

QByteArray queryHit(const QByteArray &guid, int ttl, int hops, const QByteArray &serventID,
                    const QByteArray &name, quint32 size)
{
    QByteArray payload;
    payload += char(1);
    payload += littleEndian16(6346);
    payload += addressBytes(QStringLiteral("127.0.0.9"));
    payload += littleEndian32(100);
    // Two zero bytes end the name. With a 5-byte name and a 16-byte serventID the payload comes to
    // 42 bytes.
    payload += littleEndian32(7) + littleEndian32(size) + name + '\0' + '\0';
    payload += serventID;
    return withHeader(guid, QueryHit, ttl, hops, payload);
}

int ttlOf(const QByteArray &message)
{
    // Through quint8 a byte of 200 reads as 200, not -56 where char is signed.
    return quint8(message.at(17));
}

int hopsOf(const QByteArray &message)
{
    return quint8(message.at(18));
}

quint8 functionOf(const QByteArray &message)
{
    return quint8(message.at(16));
}

QList<QByteArray> cut(const QByteArray &received)
{
    const qsizetype blank = received.indexOf("\n\n");
    // A text handshake ends at its first blank line; messages start right after it.
    qsizetype at = received.startsWith("GNUTELLA") && blank >= 0 ? blank + 2 : 0;
    QList<QByteArray> messages;
    while (received.size() - at >= 23) {
        const qsizetype length = 23 + qFromLittleEndian<quint32>(received.constData() + at + 19);
        // A message that has not fully arrived is left out, and cutting ends there.
        if (received.size() - at < length)
            break;
        messages.append(received.mid(at, length));
        at += length;
    }
    return messages;
}

// Returns the first match, or an empty array if there is none. The guid is compared as a prefix,
// so an empty one matches any message of that function.
QByteArray find(const QByteArray &received, quint8 function, const QByteArray &guid)
{
    for (const QByteArray &message : cut(received)) {
        if (functionOf(message) == function && message.startsWith(guid))
            return message;
    }
    return {};
}

} // namespace WireMessages
