#pragma once

// Gnutella 0.4 messages built byte by byte for the tests, independent of the client's own
// builders, and a cutter for the messages a peer received.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace WireMessages {

constexpr quint8 Ping = 0x00;
constexpr quint8 Pong = 0x01;
constexpr quint8 Push = 0x40;
constexpr quint8 Query = 0x80;
constexpr quint8 QueryHit = 0x81;

// 16 random bytes.
// Numbers as the wire carries them.
QByteArray littleEndian16(quint16 value);
QByteArray littleEndian32(quint32 value);

QByteArray newGuid();
// A 23-byte header; the length field is written as given, negative numbers included.
QByteArray header(const QByteArray &guid, quint8 function, int ttl, int hops, qint32 length);
// The payload behind a header that gives its true length.
QByteArray withHeader(const QByteArray &guid, quint8 function, int ttl, int hops,
                      const QByteArray &payload);

QByteArray ping(const QByteArray &guid, int ttl = 7, int hops = 0);
QByteArray pong(const QByteArray &guid, int ttl, int hops, quint16 port, const QString &address,
                qint32 files = 0, qint32 kb = 0);
QByteArray query(const QByteArray &guid, int ttl, int hops, const QByteArray &text,
                 quint16 minimumSpeed = 0);
QByteArray push(const QByteArray &guid, int ttl, int hops, const QByteArray &serventID,
                qint32 fileIndex, const QString &address, quint16 port);
// One result "name" of the given size; no trailer.
QByteArray queryHit(const QByteArray &guid, int ttl, int hops, const QByteArray &serventID,
                    const QByteArray &name = "song.mp3", quint32 size = 1000);

int ttlOf(const QByteArray &message);
int hopsOf(const QByteArray &message);
quint8 functionOf(const QByteArray &message);

// The whole messages in bytes received on a messaging connection, after the handshake line
// (the first blank line) when there is one.
QList<QByteArray> cut(const QByteArray &received);
// The first message of the function with the identifier, or an empty array.
QByteArray find(const QByteArray &received, quint8 function, const QByteArray &guid);

} // namespace WireMessages
