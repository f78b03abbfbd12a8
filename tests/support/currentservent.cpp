/*
 * Builds the raw bytes of a handshake and of the messages that follow it. The message builders put
 * a payload together from fixed little-endian fields, NUL-ended text and extension blocks from
 * ggep, then let WireMessages::withHeader frame it. Nothing here keeps state, so the caller
 * supplies the GUIDs and decides the order of sending.
 */
#include "currentservent.h"

#include "wiremessages.h"

#include <QHostAddress>
#include <QtEndian>

#include <initializer_list>
#include <utility>

namespace CurrentServent {

using WireMessages::littleEndian16;
using WireMessages::littleEndian32;

namespace {

constexpr char GgepMagic = char(0xC3);

// An extension block: the magic byte, then each extension with its flags (the last one
// marked), its name and a one-byte length (below 64 bytes of data). No byte is NUL, so a
// block can stand between a hit record's NULs.
QByteArray ggep(std::initializer_list<std::pair<QByteArray, QByteArray>> extensions)
{
    QByteArray block(1, GgepMagic);
    qsizetype left = qsizetype(extensions.size());
    for (const auto &[name, data] : extensions) {
        // The counter reaches 0 at the last extension, which alone gets 0x80. A lone "SCP" gives
        // 0x83; its name is 3 bytes long.
        block += char((--left == 0 ? 0x80 : 0x00) | name.size());
        block += name;
        // The 0x40 bit keeps the length byte from being NUL even for empty data; one byte of data
        // gives 0x41.
        block += char(0x40 | data.size());
        block += data;
    }
    return block;
}

} // namespace

QByteArray connectBlock()
{
    return QByteArrayLiteral("GNUTELLA CONNECT/0.6\r\n\r\n");
}

QByteArray finalBlock()
{
    return QByteArrayLiteral("GNUTELLA/0.6 200 OK\r\n\r\n");
}

QByteArray ping(const QByteArray &guid, int ttl, int hops)
{
    return WireMessages::withHeader(guid, WireMessages::Ping, ttl, hops, ggep({{"SCP", "\x01"}}));
}

QByteArray pong(const QByteArray &guid, int ttl, int hops, quint16 port, const QString &address,
                qint32 files, qint32 kb)
{
    // The plain pong is built first and its 23-byte header cut off, because the payload grows and
    // needs a header with the new length.
    const QByteArray fixed = WireMessages::pong(guid, ttl, hops, port, address, files, kb).mid(23);
    const QByteArray payload =
        fixed +
        ggep({{"DU", "\x10\x27"}, {"VC", "GTKG\x01"}, {"UP", "\x01\x02\x03\x04\x05\x06\x07"}});
    return WireMessages::withHeader(guid, WireMessages::Pong, ttl, hops, payload);
}

QByteArray query(const QByteArray &guid, int ttl, int hops, const QByteArray &text, quint16 flags)
{
    return WireMessages::withHeader(guid, WireMessages::Query, ttl, hops,
                                    littleEndian16(flags) + text + '\0' + "urn:" + '\0');
}

QByteArray queryHit(const QByteArray &guid, const QByteArray &serventID, quint32 index,
                    quint32 size, const QByteArray &name)
{
    char address[4];
    // The address goes out in network byte order, unlike the port, speed, index and size around
    // it, which are little-endian.
    qToBigEndian(QHostAddress(QStringLiteral("10.20.30.40")).toIPv4Address(), address);
    const QByteArray fixed = QByteArray(1, char(1)) + littleEndian16(6346) +
                             QByteArray(address, 4) + littleEndian32(350);
    // The first NUL ends the name and the second the record; 0x1C separates the hash from the
    // extension block between them.
    const QByteArray record = littleEndian32(index) + littleEndian32(size) + name + '\0' +
                              "urn:sha1:PLSTHIPQGSSZTS5FJUPAKUZWUGYQYPFB" + '\x1C' +
                              ggep({{"H", "\x01\x11\x22\x33\x44\x55\x66\x77\x88\x99"},
                                    {"ALT", "\x0A\x14\x1E\x28\xCA\x18"}}) +
                              '\0';
    // Vendor code, open data of four bytes, then the private area: an extension block.
    const QByteArray trailer = QByteArrayLiteral("GTKG") + char(4) + "\x1C\x19\x01\x02" +
                               ggep({{"BH", "\x01"}, {"GTKG.IPV6", "\x01"}});
    // The servent ID has to fill exactly the last 16 bytes: a longer one is cut, a shorter one
    // padded with 0x01.
    return WireMessages::withHeader(guid, WireMessages::QueryHit, 7, 0,
                                    fixed + record + trailer +
                                        serventID.left(16).leftJustified(16, '\x01'));
}

QByteArray bye(const QByteArray &guid, quint16 code, const QByteArray &text)
{
    return WireMessages::withHeader(guid, Bye, 1, 0, littleEndian16(code) + text + '\0');
}

} // namespace CurrentServent
