#pragma once

// The messages of a current Gnutella servent that connects with a bare 0.6 handshake and then
// speaks 0.4 framing: extension blocks behind pings and pongs, flags in a query's
// minimum-speed field, hashes and extension blocks inside hit records, a long hit trailer,
// and a goodbye message.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace CurrentServent {

constexpr quint8 Bye = 0x02;

// The connect block it sends, and its final block after our answer.
QByteArray connectBlock();
QByteArray finalBlock();

// A ping with a 7-byte extension block.
QByteArray ping(const QByteArray &guid, int ttl = 1, int hops = 0);
// A 41-byte pong: the 14 fixed bytes, then extension blocks.
QByteArray pong(const QByteArray &guid, int ttl, int hops, quint16 port, const QString &address,
                qint32 files, qint32 kb);
// A query whose minimum-speed field holds flags (bit 15 set), with a hash request behind the
// text's NUL.
QByteArray query(const QByteArray &guid, int ttl, int hops, const QByteArray &text,
                 quint16 flags = 0x8000);
// A hit with one record whose name is followed by a hash and an extension block before its
// second NUL, and a trailer with open data and an extension block in the private area.
QByteArray queryHit(const QByteArray &guid, const QByteArray &serventID, quint32 index,
                    quint32 size, const QByteArray &name);
QByteArray bye(const QByteArray &guid, quint16 code, const QByteArray &text);

} // namespace CurrentServent
