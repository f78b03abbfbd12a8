#pragma once

#include <QObject>
#include <QString>

class NodeLog;
class cDownloadManager;

// The node's downloads: the "download" command, and one line per status change and per
// finished file:
//   download song.mp34000 status 3 12.5
//   download song.mp34000 done /home/.../Corvalen Downloads/song.mp3
class NodeDownloads : public QObject
{
    Q_OBJECT

public:
    NodeDownloads(cDownloadManager &downloads, NodeLog &log, QObject *parent = nullptr);

    // "NAME SIZE HOST:PORT INDEX [ID32] [push]"; false (with a line saying why) when the
    // arguments do not read.
    bool download(const QString &arguments);
    // "limit [N]": sets the number of downloads at once, then prints it:
    //   download limit 4
    void limit(const QString &arguments);
    // "requeue KEY": a stopped download goes back into the queue.
    void requeue(const QString &key);

private:
    cDownloadManager &m_downloads;
    NodeLog &m_log;
};
