#include "droppedlink.h"

#include <QMimeData>
#include <QStringList>

#include <array>
#include <utility>

namespace {

const QString Scheme = QStringLiteral("http://");
const QString GetPart = QStringLiteral("get");
constexpr qint32 PlainLinkPort = 80;

// The escapes a link's name is read with, in the order they are replaced; the per cent sign
// and the slash stay escaped.
const std::array<std::pair<const char *, const char *>, 13> Escapes{{
    {"%20", " "},
    {"%21", "!"},
    {"%22", "\""},
    {"%23", "#"},
    {"%24", "$"},
    {"%26", "&"},
    {"%27", "'"},
    {"%28", "("},
    {"%29", ")"},
    {"%2a", "*"},
    {"%2b", "+"},
    {"%2c", ","},
    {"%2d", "-"},
}};

// Digits only, as a port or file index is written.
std::optional<qint32> wholeNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool isNumber = false;
    const qint32 value = text.toInt(&isNumber);
    return isNumber ? std::optional<qint32>(value) : std::nullopt;
}

bool isPort(const std::optional<qint32> &port)
{
    return port && *port >= 1 && *port <= 65535;
}

} // namespace

QString DroppedLink::textOf(const QMimeData &data)
{
    // hasText() also answers for a URI list alone, so the formats are asked themselves.
    for (const QString &format : data.formats()) {
        if (format.startsWith(QLatin1String("text/plain")))
            return data.text();
    }
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    for (QByteArray line : list.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && !line.startsWith('#'))
            return QString::fromUtf8(line);
    }
    return QString();
}

std::optional<DroppedLink> DroppedLink::parse(const QString &text)
{
    const QString lower = text.toLower();
    if (!lower.startsWith(Scheme))
        return std::nullopt;
    QString rest = lower.mid(Scheme.size());
    for (const auto &[escape, character] : Escapes)
        rest.replace(QLatin1String(escape), QLatin1String(character), Qt::CaseInsensitive);
    const QStringList parts = rest.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return std::nullopt;

    DroppedLink link;
    const QString &host = parts.at(0);
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (parts.at(1) == GetPart) {
        // The host is the source's address: without one there is no peer to ask.
        if (colon <= 0 || parts.size() < 4)
            return std::nullopt;
        const std::optional<qint32> port = wholeNumber(host.section(QLatin1Char(':'), 1, 1));
        const std::optional<qint32> fileIndex = wholeNumber(parts.at(2));
        if (!isPort(port) || !fileIndex)
            return std::nullopt;
        link.name = parts.at(3).section(QLatin1Char('?'), 0, 0).toUtf8();
        link.source.dlsIP = host.left(colon);
        link.source.dlsPort = *port;
        link.source.dlsFileID = *fileIndex;
    } else {
        const std::optional<qint32> port =
            colon < 0 ? std::optional<qint32>(PlainLinkPort) : wholeNumber(host.mid(colon + 1));
        if (!isPort(port))
            return std::nullopt;
        link.name = parts.last().toUtf8();
        link.source.dlsIP = text;
        link.source.dlsPort = *port;
        link.source.dlsFileID = cDownloadServer::WebLinkFileID;
    }
    return link;
}
