// Links dropped on the main list, from any dropped bytes: the first byte chooses whether they
// come as plain text, as a URI list or as both. The link read goes to the download manager as
// a drop hands it over. Checked: a link that is not an http link is never taken; a download
// the manager took from a link is saved to downloads.txt and comes back from it at the next
// start with the same name, size and source.

#include "downloadsonpool.h"
#include "droppedlink.h"
#include "hitkey.h"

#include <QMimeData>

namespace {

QString describe(const cDownload &d)
{
    const cDownloadServer &s = d.CurrentServer;
    return QStringList{QString::fromLatin1(d.downFilename.toHex()),
                       QString::number(d.downTotalSize),
                       s.dlsIP,
                       QString::number(s.dlsPort),
                       QString::number(s.dlsFileID),
                       QString::number(d.AlternateServers.size())}
        .join(u'|');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzInput::ensureApplication();
    const QByteArray bytes = FuzzInput::afterFirst(data, size);
    QMimeData dropped;
    const int form = data[0] % 3;
    if (form != 1)
        dropped.setData(QStringLiteral("text/plain"), bytes);
    if (form != 0)
        dropped.setData(QStringLiteral("text/uri-list"), bytes);

    const std::optional<DroppedLink> link = DroppedLink::parse(DroppedLink::textOf(dropped));
    if (!link)
        return 0;
    FuzzInput::require(
        DroppedLink::textOf(dropped).startsWith(QLatin1String("http://"), Qt::CaseInsensitive),
        "only an http link is taken");
    QString taken;
    {
        DownloadsOnPool net(0);
        net.manager->AddNewDownload(link->name, -1, {link->source});
        const cDownload *d = net.manager->download(HitKey(link->name, -1));
        if (!d)
            return 0;
        taken = describe(*d);
        net.manager->SaveDownloadsForNextSession();
    }
    DownloadsOnPool restarted(0, false);
    restarted.manager->LoadDownloadsFromLastSession();
    const cDownload *again = restarted.manager->download(HitKey(link->name, -1));
    FuzzInput::require(again && describe(*again) == taken,
                       "a dropped link's download comes back the same at the next start");
    return 0;
}
