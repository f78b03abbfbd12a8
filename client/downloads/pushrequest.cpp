/*
 * Builds the binary push message and reads back the text line that answers it. Both directions
 * check everything by length and character class, and bad input gives an empty array or nullopt,
 * never a partial result.
 */
#include "pushrequest.h"

#include "modglobalthings.h"
#include "modmain.h"

#include <cctype>

namespace PushRequest {

namespace {

constexpr int HexLength = 32;
constexpr char PushFunction = 0x40;
constexpr qint32 PayloadLength = 26;

bool allHex(const QByteArray &text)
{
    // An empty text passes, so callers test the length as well. The cast matters because isxdigit
    // is undefined for negative char values.
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

QByteArray build(const QByteArray &guid, int ttl, const QString &serventHex, qint32 fileIndex,
                 const QByteArray &myIP, const QByteArray &myPort)
{
    const QByteArray servent = serventHex.size() == HexLength && allHex(serventHex.toLatin1())
                                   ? modMain::HexGuidToString(serventHex)
                                   : QByteArray();
    // A servent text that failed the hex test arrives here as an empty array, so this one test
    // covers it too.
    if (servent.size() != 16 || guid.size() != 16 || myIP.size() != 4 || myPort.size() != 2)
        return QByteArray();
    QByteArray message = guid;
    message += PushFunction;
    message += char(ttl);
    message += char(0);
    // The payload is servent 16, file index 4, address 4 and port 2, together 26; with the 23
    // bytes before it the message has 49.
    message += modGlobalThings::LongToString(PayloadLength);
    message += servent;
    message += modGlobalThings::LongToString(fileIndex);
    message += myIP;
    message += myPort;
    return message;
}

std::optional<Giv> parseGiv(const QByteArray &text)
{
    static const QByteArray prefix = QByteArrayLiteral("GIV ");
    if (!text.startsWith(prefix) || !text.endsWith("\n\n"))
        return std::nullopt;
    const QByteArray line = text.mid(prefix.size(), text.size() - prefix.size() - 2);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    const QByteArray index = line.left(colon);
    // Digits are checked by hand because toLongLong would also accept a sign or surrounding
    // spaces.
    for (char c : index) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool fits = false;
    Giv giv;
    giv.fileIndex = index.toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    giv.serventHex = line.mid(colon + 1, HexLength);
    // The size comparison has to come before at(), which must not be called past the end of the
    // line.
    if (giv.serventHex.size() != HexLength || !allHex(giv.serventHex) ||
        line.size() <= colon + 1 + HexLength || line.at(colon + 1 + HexLength) != '/')
        return std::nullopt;
    giv.fileName = line.mid(colon + 2 + HexLength);
    if (giv.fileName.isEmpty() || giv.fileName.contains('\n') || giv.fileName.contains('\r') ||
        giv.fileName.contains('\0'))
        return std::nullopt;
    return giv;
}

} // namespace PushRequest
