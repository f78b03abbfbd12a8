/*
 * Runs the download commands of the console against the download manager and prints what comes of
 * them as log lines. Commands enter through run(), while status changes and finished files come
 * back through the manager's signals, connected in the constructor. The manager and the log are
 * held by reference, so both must outlive this object.
 */
#include "nodedownloads.h"

#include "cdownload.h"
#include "cdownloadmanager.h"
#include "nodelog.h"

NodeDownloads::NodeDownloads(cDownloadManager &downloads, NodeLog &log, QObject *parent)
    : QObject(parent), m_downloads(downloads), m_log(log)
{
    connect(&downloads, &cDownloadManager::downloadStatusChanged, this,
            [this](const QString &key, int status, const QString &text) {
                m_log.line(
                    QStringLiteral("download %1 status %2 %3").arg(key).arg(status).arg(text));
            });
    connect(&downloads, &cDownloadManager::downloadFinished, this,
            [this](const QString &key, const QString &path) {
                m_log.line(QStringLiteral("download %1 done %2").arg(key, path));
            });
}

bool NodeDownloads::run(const QString &command, const QString &arguments)
{
    // The whole rest of the line is one key, inner spaces included.
    const QString key = arguments.trimmed();
    if (command == QLatin1String("download"))
        download(arguments);
    else if (command == QLatin1String("limit"))
        limit(arguments);
    else if (command == QLatin1String("requeue"))
        m_downloads.ResumeDownloads({key});
    else if (command == QLatin1String("resume"))
        m_downloads.ForceDownloads({key});
    else if (command == QLatin1String("movetemp"))
        m_downloads.DeleteTempFileOf(key, true);
    else if (command == QLatin1String("clearcompleted"))
        m_downloads.ClearCompletedDownloads();
    else if (command == QLatin1String("list"))
        list();
    else if (command == QLatin1String("info"))
        info(key);
    else
        return false;
    // True means the command word was known, not that it succeeded: download with bad arguments
    // prints its usage and still ends here.
    return true;
}

bool NodeDownloads::download(const QString &arguments)
{
    // Spaces separate the fields, so NAME must be one word: in "my song.mp3 1000 ..." the size
    // would be read from song.mp3 and refused.
    const QStringList words = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool sizeRead = false;
    bool portRead = false;
    bool indexRead = false;
    cDownloadServer source;
    qint64 size = 0;
    if (words.size() >= 4) {
        size = words[1].toLongLong(&sizeRead);
        source.dlsIP = words[2].section(QLatin1Char(':'), 0, 0);
        source.dlsPort = words[2].section(QLatin1Char(':'), 1).toInt(&portRead);
        source.dlsFileID = words[3].toInt(&indexRead);
    }
    // With fewer than four words the three flags stay false, so this test also covers missing
    // arguments.
    if (!sizeRead || !portRead || !indexRead || words.size() > 6) {
        m_log.line(QStringLiteral("download usage: NAME SIZE HOST:PORT INDEX [ID32] [push]"));
        return false;
    }
    // The optional words may come in either order; one that is not push becomes the identifier.
    for (const QString &word : words.mid(4)) {
        if (word == QLatin1String("push"))
            source.dlsPushFlag = true;
        else
            source.dlsClientID = word;
    }
    m_downloads.AddNewDownload(words[0].toUtf8(), size, {source});
    return true;
}

void NodeDownloads::limit(const QString &arguments)
{
    bool isNumber = false;
    const int maximum = arguments.trimmed().toInt(&isNumber);
    // Without a number the limit stays as it is, so a bare "limit" just prints the current one.
    if (isNumber)
        m_downloads.setMaximumDownloadsTotal(maximum);
    m_log.line(QStringLiteral("download limit %1").arg(m_downloads.MaximumDownloadsTotal()));
}

void NodeDownloads::list()
{
    for (const cDownload *d : m_downloads.downloads())
        m_log.line(QStringLiteral("download %1 listed %2 %3")
                       .arg(d->downKey)
                       .arg(d->downStatus())
                       .arg(d->GetStatus()));
}

void NodeDownloads::info(const QString &key)
{
    const cDownload *d = m_downloads.download(key);
    if (!d)
        return;
    // Empty info still prints one line, since split() then returns a single empty part.
    for (const QString &line : d->downInfo.split(QStringLiteral("\r\n")))
        m_log.line(QStringLiteral("download %1 info %2").arg(key, line));
}
