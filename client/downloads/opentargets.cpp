/*
 * Vets two things before they are opened: a download source, turned into a plain http address or
 * an empty URL, and a local path, tested for looking runnable. Neither function keeps state beyond
 * a constant built on first use.
 */
#include "opentargets.h"

#include "downloadrequest.h"
#include "heldfolder.h"
#include "modmain.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace OpenTargets {

QUrl websiteUrl(const cDownloadServer &source)
{
    // Each dot-separated label must begin and end with a letter or digit, so "a-b.example" matches
    // while "-a.example" and "a..b" do not.
    static const QRegularExpression hostName(QStringLiteral(
        R"(^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$)"));
    const QString host =
        source.isWebLink() ? DownloadRequest::linkHostName(source.dlsIP) : source.dlsIP;
    if (!modMain::IsValidHostOrIP(host) || !hostName.match(host).hasMatch() || source.dlsPort < 1 ||
        source.dlsPort > 65535)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(source.dlsPort);
    return url.isValid() ? url : QUrl();
}

bool looksExecutable(const QString &path)
{
    static const QStringList runnable = {QStringLiteral("desktop"),  QStringLiteral("sh"),
                                         QStringLiteral("py"),       QStringLiteral("jar"),
                                         QStringLiteral("appimage"), QStringLiteral("exe"),
                                         QStringLiteral("bat")};
    // The suffix is what follows the last dot, lower-cased here so that "Setup.EXE" matches "exe".
    const QFileInfo info(HeldFolder::reachablePath(path));
    return info.isExecutable() || runnable.contains(info.suffix().toLower());
}

} // namespace OpenTargets
