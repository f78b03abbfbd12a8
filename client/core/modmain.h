#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <functional>

// Small routines of the client: display texts, identifiers, address tests, the own
// address and port, host locations.
namespace modMain {

// Sizes and durations for display.
QString FormatKB(qint32 kb);           // '- KB', '1,000 KB', '977 MB', '0.95 GB'
QString FormatSeconds(qint32 seconds); // '45 s', '1 m 05 s', '2 h 02 m'
QString FormatMinutes(qint32 minutes); // 'Unknown' for 0, '5 m', '2 h 05 m'

// Identifiers: 16 random bytes, and their 32 upper-case hexadecimal digits.
QByteArray NewGuidString();
QString GuidStringToHex(const QByteArray &guid); // "000102030405060708090A0B0C0D0000" if short
QString ByteToHex(quint8 value);
QByteArray HexGuidToString(const QString &hex); // empty when not hexadecimal

// Addresses. Private, loopback, link-local, "this network", multicast and reserved
// addresses are not routable; with LANEnvironment on, the private ones are.
bool IsRoutableIP(const QString &ip);
// Why IsRoutableIP refuses the address, for the log; empty when it does not.
QString UnroutableReason(const QString &ip);
// A dotted address in plain decimal ("127.000.003.040" gives "127.0.3.40"), so that no
// resolver reads a leading zero as octal; any other host text as it is.
QString PlainAddress(const QString &host);
// A port in plain decimal as well ("06346" gives "6346", "00" gives "0"); any text that is
// not all digits as it is.
QString PlainPort(const QString &port);
// Checks a forced own address (a host name is resolved first); sets ForcedIPResolved.
bool ValidateForcedIP(const QString &text);
bool IsValidHostOrIP(const QString &text);
// A host typed by hand (the connect box, the saved hosts): a host name or a dotted address,
// optionally followed by ":" and a port from 1 to 65535.
bool IsValidHostEntry(const QString &text);
bool IsAlwaysAllowed(const QString &host);

// The own port and address as MyPortBytes and MyIPBytes.
void SetMyPort(qint32 port);
void SetMyIP(const QString &ip); // leaves MyIPBytes as it is unless four numbers 0 to 255
QString MyIPText();              // MyIPBytes as a dotted address
// The first IPv4 address of the machine's interfaces that is not a loopback address;
// empty when there is none.
QString localIPv4Address();

// The path of a standard folder ("" when there is none).
QString GetSpecialFolder(QStandardPaths::StandardLocation location);

// Host locations: the ID of a host name's country or provider (7100 to 7381, 7195 for
// "Unknown", -1 for none) and the display text of an ID.
qint32 GetLocationID(const QString &hostName);
QString LocationName(qint32 locationId);

// Blocking name lookup for ValidateForcedIP: the dotted IPv4 address of a host name, or
// "255.255.255.255" when it cannot be resolved. Tests put their own in place.
using HostResolver = std::function<QString(const QString &hostName)>;
void setHostResolver(HostResolver resolver); // an empty function restores the system lookup

} // namespace modMain
