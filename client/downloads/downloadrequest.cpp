#include "downloadrequest.h"

namespace DownloadRequest {

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");

// The link after "http://" in any letter case (a dropped link keeps its own).
QByteArray linkRest(const QString &link)
{
    const QByteArray bytes = link.toUtf8();
    static const QByteArray scheme = QByteArrayLiteral("http://");
    return bytes.left(scheme.size()).toLower() == scheme ? bytes.mid(scheme.size()) : QByteArray();
}

} // namespace

QByteArray linkHostPart(const QString &link)
{
    const QByteArray rest = linkRest(link);
    const qsizetype slash = rest.indexOf('/');
    return slash < 0 ? rest : rest.left(slash);
}

QByteArray linkPath(const QString &link)
{
    const QByteArray rest = linkRest(link);
    const qsizetype slash = rest.indexOf('/');
    return slash < 0 ? QByteArrayLiteral("/") : rest.mid(slash);
}

QString linkHostName(const QString &link)
{
    QByteArray host = linkHostPart(link);
    const qsizetype colon = host.lastIndexOf(':');
    if (colon >= 0) {
        bool isNumber = false;
        host.mid(colon + 1).toUInt(&isNumber);
        // Only a number or nothing after the last ":" is cut: "host:8080" and "host:" both give
        // "host", while "[::1]" stays whole.
        if (isNumber || colon == host.size() - 1)
            host.truncate(colon);
    }
    return QString::fromUtf8(host);
}

QByteArray build(const cDownloadServer &source, const QByteArray &fileName, qint64 rangeStart,
                 const QString &version)
{
    const QByteArray agent = "User-Agent: Corvalen " + version.toLatin1() + CrLf;
    QByteArray request;
    if (source.isWebLink()) {
        // For a web link dlsIP holds the whole link, not just an address.
        request = "GET " + linkPath(source.dlsIP) + " HTTP/1.0" + CrLf;
        request += "Host: " + linkHostPart(source.dlsIP) + CrLf;
        request += agent;
        request += QByteArray("Referer: ") + WebLinkReferer + CrLf;
    } else {
        request = "GET /get/" + QByteArray::number(source.dlsFileID) + '/' + fileName +
                  " HTTP/1.0" + CrLf;
        request += agent;
        request += "Referer: Gnutella" + CrLf;
    }
    request += "Connection: Keep-Alive" + CrLf;
    // A start of 0 still sends "Range: bytes=0-"; only a negative one leaves the line out.
    if (rangeStart >= 0)
        request += "Range: bytes=" + QByteArray::number(rangeStart) + '-' + CrLf;
    // The blank line ends the head; without it the server would wait for more header lines.
    return request + CrLf;
}

} // namespace DownloadRequest
