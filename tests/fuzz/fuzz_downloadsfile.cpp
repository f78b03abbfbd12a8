// The download manager on any downloads.txt: it loads the file as at start-up (starting
// nothing) and saves it; the saved file loads into a second manager as the same downloads and
// saves again to the same text. Checked as well: loading starts nothing while no download may
// run, and every saved line is a head or a source line ended by CR LF.

#include "downloadsonpool.h"

#include <QFile>

namespace {

QString downloadsFile()
{
    return globals().ProgramFolder + QStringLiteral("/downloads.txt");
}

void writeDownloadsFile(const QByteArray &text)
{
    QFile file(downloadsFile());
    FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                           file.write(text) == text.size(),
                       "the scratch file is written");
}

QByteArray savedDownloadsFile()
{
    QFile file(downloadsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// Each download as the list holds it: name, size, temporary file and every source's fields.
QStringList downloadsOf(const cDownloadManager &manager)
{
    QStringList list;
    for (const cDownload *d : manager.downloads()) {
        QStringList fields{QString::fromLatin1(d->downFilename.toHex()),
                           QString::number(d->downTotalSize), d->downTempFileName};
        QList<cDownloadServer> sources{d->CurrentServer};
        sources.append(d->AlternateServers);
        for (const cDownloadServer &s : sources)
            fields << s.dlsIP << QString::number(s.dlsPort) << QString::number(s.dlsFileID)
                   << s.dlsClientID << QString::number(s.dlsPushFlag)
                   << QString::number(s.dlsSpeed);
        list.append(fields.join(u'|'));
    }
    return list;
}

// Loads downloads.txt into a new manager and saves it again: what it held and the text saved.
std::pair<QStringList, QByteArray> loadAndSave()
{
    DownloadsOnPool net(0, false);
    net.manager->LoadDownloadsFromLastSession();
    FuzzInput::require(net.pool->SocketUpperBound() == -1, "loading starts nothing");
    const QStringList loaded = downloadsOf(*net.manager);
    net.manager->SaveDownloadsForNextSession();
    return {loaded, savedDownloadsFile()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        const TransferPool freshFolders;
    }
    writeDownloadsFile(FuzzInput::whole(data, size));
    const auto [loaded, saved] = loadAndSave();
    for (const QByteArray &line : saved.split('\n')) {
        if (line.isEmpty())
            continue;
        FuzzInput::require((line.startsWith("File=") || line.startsWith("Server=")) &&
                               line.endsWith('\r'),
                           "every saved line is a head or a source line ended by CR LF");
    }
    FuzzInput::require(saved.isEmpty() || saved.endsWith("\r\n"), "the saved file ends a line");
    const auto [reloaded, savedAgain] = loadAndSave();
    FuzzInput::require(reloaded == loaded, "saved downloads load again the same");
    FuzzInput::require(savedAgain == saved, "loaded downloads save again the same text");
    return 0;
}
