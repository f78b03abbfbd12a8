#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

// A web link dropped onto the main list, read the way the list has always read it: a
// "/get/" link of another peer's upload server gives that peer as the source, any other
// "http://" link becomes a plain web link that the download manager fetches from its whole
// text.
class DroppedLink
{
public:
    QByteArray name;
    cDownloadServer source;

    // The dropped text: the plain text, else the first URL of a URI list; empty for neither.
    static QString textOf(const QMimeData &data);
    // Nothing for text that is not such a link, has a part missing, or a port or file index
    // that is not a number (or a port outside 1-65535).
    static std::optional<DroppedLink> parse(const QString &text);
};
