/*
 * Turns a source's fields and a download's state into menu captions; the temporary-file caption
 * also serves as data, because movesFile later searches it for "move" to tell moving from
 * deleting.
 */
#include "downloadsmenutexts.h"

#include "cdownload.h"
#include "cdownloadserver.h"

namespace DownloadsMenuTexts {

QString hostCaption(const cDownloadServer &source)
{
    QString address = source.dlsIP + QLatin1Char(':') + QString::number(source.dlsPort);
    // A dropped link's address is the link itself: no access key from its text.
    address.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QString::number(source.dlsSpeed) + QLatin1String(" Kbps\t") +
           (source.dlsPushFlag ? QLatin1String("Firewalled") : QLatin1String()) + QLatin1Char(' ') +
           address;
}

QString tempFileCaption(const QString &tempFileName, int status, bool cantMoveFile)
{
    // Without a temporary file the status does not matter.
    if (tempFileName.isEmpty())
        return {};
    switch (status) {
    case cDownload::StatusConnecting:
    case cDownload::StatusHandshaking:
    case cDownload::StatusDownloading:
        return {};
    case cDownload::StatusCompleted:
        return cantMoveFile ? QStringLiteral("Move/Delete Temp File") : QString();
    // A status not named above lands here and gets the delete item, so a new running status must
    // be added above.
    default:
        return QStringLiteral("Delete Temp File");
    }
}

bool movesFile(const QString &caption)
{
    return caption.contains(QLatin1String("move"), Qt::CaseInsensitive);
}

} // namespace DownloadsMenuTexts
