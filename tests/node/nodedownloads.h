#pragma once

#include <QObject>
#include <QString>

class NodeLog;
class cDownloadManager;

// The node's downloads: their commands, and one line per status change and per finished
// file:
//   download song.mp34000 status 3 12.5
//   download song.mp34000 done /home/.../Corvalen Downloads/song.mp3
class NodeDownloads : public QObject
{
    Q_OBJECT

public:
    NodeDownloads(cDownloadManager &downloads, NodeLog &log, QObject *parent = nullptr);

    // Runs a downloads command; false when the command is not one of them:
    //   download NAME SIZE HOST:PORT INDEX [ID32] [push]
    //   limit [N]         sets the number of downloads at once, then prints it:
    //                       download limit 4
    //   requeue KEY       Queue Selected: a stopped download goes back into the queue
    //   resume KEY        Resume Selected: starts it at once, or moves its finished file again
    //   movetemp KEY      Move/Delete Temp File: moves its finished file
    //   clearcompleted    Clear Completed
    //   list              one line per download in the list:
    //                       download song.mp34000 listed 6 Completed
    //   info KEY          its info log, one line each:
    //                       download song.mp34000 info <date>Added to downloads
    bool run(const QString &command, const QString &arguments);

private:
    // "NAME SIZE HOST:PORT INDEX [ID32] [push]"; false (with a line saying why) when the
    // arguments do not read.
    bool download(const QString &arguments);
    void limit(const QString &arguments);
    void list();
    void info(const QString &key);

    cDownloadManager &m_downloads;
    NodeLog &m_log;
};
