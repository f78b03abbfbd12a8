#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The HTTP/1.0 request of a download, byte for byte.
namespace DownloadRequest {

// The Referer of a plain web link's request.
inline constexpr char WebLinkReferer[] = "corvalen.invalid";

// rangeStart -1: no Range line. The name goes out as its bytes stand, not URL-encoded.
QByteArray build(const cDownloadServer &source, const QByteArray &fileName, qint64 rangeStart,
                 const QString &version);

// For a plain web link "http://host[:port]/path": the host with its port as written, and the
// path from its first "/" on. Empty texts when the link has no such parts.
QByteArray linkHostPart(const QString &link);
QByteArray linkPath(const QString &link);
// The host name a web link connects to: the host part less a ":port" at its end.
QString linkHostName(const QString &link);

} // namespace DownloadRequest
