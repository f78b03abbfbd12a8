/*
 * Formats sizes and durations, converts GUIDs between bytes and text, and judges, normalises and
 * stores addresses and ports. Dotted addresses go through parseIPv4, whose four octets then feed
 * isRoutable or dotted, so these functions agree on what an address is. The LAN setting, the own
 * address and port, and the resolved forced address live in globals(). A resolver set through
 * setHostResolver serves only later ValidateForcedIP calls, so it has to be in place before them.
 */
#include "modmain.h"

#include "globals.h"
#include "modglobalthings.h"
#include "numberformat.h"
#include "ownaddressnotifier.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace modMain {

namespace {

using Octets = std::array<quint8, 4>;

QString twoDigits(qint32 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Exactly four decimal numbers from 0 to 255 joined by "." (leading zeros allowed).
std::optional<Octets> parseIPv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    Octets octets{};
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts[i];
        // Three characters at most keep toUInt far from overflow; "0001" is refused although its
        // value would fit.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        const uint value = part.toUInt();
        if (value > 255)
            return std::nullopt;
        octets[i] = quint8(value);
    }
    return octets;
}

QString dotted(const Octets &octets)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octets[0])
        .arg(octets[1])
        .arg(octets[2])
        .arg(octets[3]);
}

// "This network" and multicast or reserved addresses never are; the private, loopback and
// link-local ranges only in a LAN.
bool isRoutable(const Octets &ip, bool lan)
{
    if (ip[0] == 0 || ip[0] >= 224)
        return false;
    if (lan)
        return true;
    const bool isPrivate = ip[0] == 10 || ip[0] == 127 || (ip[0] == 169 && ip[1] == 254) ||
                           (ip[0] == 172 && ip[1] >= 16 && ip[1] <= 31) ||
                           (ip[0] == 192 && ip[1] == 168);
    return !isPrivate;
}

// The value of a hexadecimal digit in either case, -1 for any other character.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Blocks the calling thread until the lookup ends. Addresses that have no IPv4 form are passed
// over, and the first that has one wins.
QString systemResolve(const QString &hostName)
{
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress &address : info.addresses()) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            return QHostAddress(v4).toString();
    }
    // A failed lookup ends here too, since its address list is empty; ValidateForcedIP tests for
    // this very text.
    return QStringLiteral("255.255.255.255");
}

// Returns a reference, so setHostResolver replaces the stored function in place. It starts empty,
// which stands for the system lookup.
HostResolver &hostResolver()
{
    static HostResolver resolver;
    return resolver;
}

} // namespace

// The pattern's third section prints "-" for zero, giving "- KB". Both limits are exclusive: 1000
// stays "1,000 KB", while 1001 is divided by 1024 and rounds to "1 MB".
QString FormatKB(qint32 kb)
{
    // Decimal thresholds with binary divisors: 1,000,000 KB shows as 977 MB.
    if (kb > 1000000)
        return formatNumber(kb / 1024.0 / 1024.0, QStringLiteral("###,###,##0.0#")) + " GB";
    if (kb > 1000)
        return formatNumber(kb / 1024.0, QStringLiteral("###,###,###,##0;;-")) + " MB";
    return formatNumber(kb, QStringLiteral("###,###,###,##0;;-")) + " KB";
}

// A limit value stays in the smaller unit: 60 gives "60 s", 3600 gives "60 m 00 s" and 3601 gives
// "1 h 00 m". From there on the seconds are dropped: 7325 leaves 125 past the hours, hence "2 h 02
// m".
QString FormatSeconds(qint32 seconds)
{
    if (seconds <= 60)
        return QString::number(seconds) + " s";
    if (seconds <= 3600)
        return QString::number(seconds / 60) + " m " + twoDigits(seconds % 60) + " s";
    return QString::number(seconds / 3600) + " h " + twoDigits(seconds % 3600 / 60) + " m";
}

QString FormatMinutes(qint32 minutes)
{
    // Zero stands for a duration that is not known, so it never appears as "0 m".
    if (minutes == 0)
        return QStringLiteral("Unknown");
    if (minutes <= 60)
        return QString::number(minutes) + " m";
    return QString::number(minutes / 60) + " h " + twoDigits(minutes % 60) + " m";
}

// The words are read as raw memory; their byte order does not matter because the content is
// random. QByteArray copies the 16 bytes, so the local array may go.
QByteArray NewGuidString()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), 16);
}

// Bytes after the sixteenth are ignored. The text for a short array is itself 32 hexadecimal
// digits, so HexGuidToString can read it back.
QString GuidStringToHex(const QByteArray &guid)
{
    if (guid.size() < 16)
        return QStringLiteral("000102030405060708090A0B0C0D0000");
    return QString::fromLatin1(guid.left(16).toHex().toUpper());
}

QString ByteToHex(quint8 value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

// Gives either exactly 16 bytes or none: a single bad character discards the whole result.
// Characters after the 32nd are not looked at.
QByteArray HexGuidToString(const QString &hex)
{
    // Pairs start at every second character up to the 31st; in a text of 31 characters
    // the last "pair" is the single last digit.
    if (hex.size() < 31)
        return {};
    QByteArray bytes;
    bytes.reserve(16);
    for (int i = 0; i < 32; i += 2) {
        // Digits only: a number parser would also take blanks, tabs and signs.
        const QString pair = hex.mid(i, 2);
        int value = 0;
        for (const QChar c : pair) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return {};
            value = value * 16 + digit;
        }
        bytes.append(char(value));
    }
    return bytes;
}

bool IsRoutableIP(const QString &ip)
{
    const std::optional<Octets> octets = parseIPv4(ip);
    return octets && isRoutable(*octets, globals().LANEnvironment);
}

QString UnroutableReason(const QString &ip)
{
    const std::optional<Octets> octets = parseIPv4(ip);
    if (!octets)
        return QStringLiteral("not an address");
    if (isRoutable(*octets, globals().LANEnvironment))
        return {};
    if (isRoutable(*octets, true))
        return QStringLiteral(
            "private address, counted on a LAN with LANEnvironment=True in corvalen.ini");
    return QStringLiteral("address not routable");
}

QString PlainAddress(const QString &host)
{
    // Every pong's key passes here: one without a leading zero comes back as it is, unparsed.
    bool leadingZero = false;
    for (qsizetype i = 0; i + 1 < host.size() && !leadingZero; ++i)
        leadingZero = host[i] == u'0' && (i == 0 || host[i - 1] == u'.') && isDigit(host[i + 1]);
    if (!leadingZero)
        return host;
    const std::optional<Octets> octets = parseIPv4(host);
    // A host name such as "01.example" gets this far as well, fails to parse and is returned
    // unchanged.
    return octets ? dotted(*octets) : host;
}

QString PlainPort(const QString &port)
{
    if (port.size() < 2 || port.front() != u'0' ||
        !std::all_of(port.cbegin(), port.cend(), isDigit))
        return port;
    qsizetype zeros = 0;
    // Stops before the last character, so that "00" keeps one zero instead of becoming empty.
    while (zeros + 1 < port.size() && port[zeros] == u'0')
        ++zeros;
    return port.mid(zeros);
}

// One character other than a digit or a dot makes the text a host name, which may block in the
// lookup. Digits and dots go straight to the parser, so an empty text fails there.
bool ValidateForcedIP(const QString &text)
{
    QString address = text;
    const bool isHostName = std::any_of(address.cbegin(), address.cend(), [](QChar c) {
        return c != u'.' && (c < u'0' || c > u'9');
    });
    if (isHostName) {
        address = hostResolver() ? hostResolver()(address) : systemResolve(address);
        if (address.isEmpty() || address == QLatin1String("255.255.255.255"))
            return false;
    }
    const std::optional<Octets> octets = parseIPv4(address);
    if (!octets || !isRoutable(*octets, globals().LANEnvironment))
        return false;
    // Stored only after each test has passed; a refused text leaves the former ForcedIPResolved
    // standing.
    globals().ForcedIPResolved = address;
    return true;
}

// Looser than IsValidHostEntry: a single letter from a to z is enough, and the rest of the text is
// not examined.
bool IsValidHostOrIP(const QString &text)
{
    const QString lower = text.toLower();
    const bool hasLetter =
        std::any_of(lower.cbegin(), lower.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    return hasLetter || parseIPv4(text).has_value();
}

bool IsValidHostEntry(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    // An empty host, as in ":6346", counts as digits and dots only, because all_of is true for no
    // characters; parseIPv4 then refuses it.
    const QString host = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        const QString port = text.mid(colon + 1);
        // At most five digits, so toUInt cannot overflow. A second colon is no digit and fails
        // here too.
        if (port.isEmpty() || port.size() > 5 || !std::all_of(port.cbegin(), port.cend(), isDigit))
            return false;
        const uint value = port.toUInt();
        if (value < 1 || value > 65535)
            return false;
    }
    // Digits and dots only: an address, four numbers from 0 to 255.
    if (std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c == u'.' || isDigit(c); }))
        return parseIPv4(host).has_value();
    // A host name: labels of letters, digits and inner hyphens, joined by dots.
    if (host.size() > 253)
        return false;
    // split keeps empty parts, so "a..b" and a name with a trailing dot yield an empty label and
    // are refused.
    const QStringList labels = host.split(u'.');
    return std::all_of(labels.cbegin(), labels.cend(), [](const QString &label) {
        return !label.isEmpty() && label.size() <= 63 && !label.startsWith(u'-') &&
               !label.endsWith(u'-') && std::all_of(label.cbegin(), label.cend(), [](QChar c) {
                   return isDigit(c) || c == u'-' || (c >= u'a' && c <= u'z') ||
                          (c >= u'A' && c <= u'Z');
               });
    });
}

bool IsAlwaysAllowed(const QString &host)
{
    return globals().AlwaysAllowList.contains(host);
}

// The low byte comes first: 6346 is stored as CA 18. A number outside IntToString's range is
// stored as two zero bytes.
void SetMyPort(qint32 port)
{
    globals().MyPortBytes = modGlobalThings::IntToString(port);
}

// The bytes keep the order in which the address is written. The signal goes out even when the text
// is refused, and then carries the address still held, so it must come after the assignment.
void SetMyIP(const QString &ip)
{
    const std::optional<Octets> octets = parseIPv4(ip);
    if (octets)
        globals().MyIPBytes = QByteArray(reinterpret_cast<const char *>(octets->data()), 4);
    emit OwnAddressNotifier::instance().ownAddressSet(MyIPText());
}

QString MyIPText()
{
    const QByteArray b = globals().MyIPBytes.leftJustified(4, '\0', true);
    return dotted({quint8(b[0]), quint8(b[1]), quint8(b[2]), quint8(b[3])});
}

QString localIPv4Address()
{
    // Private and link-local addresses count as well; with several interfaces the order of the
    // list decides.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return {};
}

QString GetSpecialFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

void setHostResolver(HostResolver resolver)
{
    hostResolver() = std::move(resolver);
}

} // namespace modMain
