#pragma once

#include "cdownloadserver.h"

#include <QString>
#include <QUrl>

// What the open commands of the downloads list may hand to the desktop.
namespace OpenTargets {

// "http://host:port" of a source: its dotted address or host name (a web link's own host)
// and a port of 1 to 65535; an empty URL for anything else.
QUrl websiteUrl(const cDownloadServer &source);

// A file the desktop might run rather than show: the exec bit, or a launcher or script type.
bool looksExecutable(const QString &path);

} // namespace OpenTargets
