#pragma once

#include "xtimer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QFileSystemWatcher;

// Watches directory trees for files and folders that are created, deleted, renamed or
// change in size. Changes are collected as they come and reported by a poll once a
// second, at most once per watched directory and poll, with the watched directory (not
// the subfolder that changed). While suspended the poll reports nothing; what changed
// meanwhile is reported by the first poll after. Links to folders are not followed.
class cWatchDirForFileChanges : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 PollIntervalMs = 1000;
    enum ChangeType
    {
        NameChange = 1,
        SizeChange = 2
    };

    explicit cWatchDirForFileChanges(QObject *parent = nullptr);
    ~cWatchDirForFileChanges() override;

    bool SuspendWatch() const { return m_suspended; }
    void setSuspendWatch(bool bNewVal) { m_suspended = bNewVal; }

    // directories end in "/" and none lies beneath another. A directory that does not
    // exist is never reported.
    bool StartWatch(const QStringList &directories, bool bStartSuspended);
    void StopWatch();

signals:
    // eChangeType: NameChange, SizeChange or both.
    void ChangeDetected(qint32 eChangeType, const QString &Descriptor);
    // Paths that could not be watched; the watch of the others goes on.
    void watchFailed(const QString &description);

private:
    struct Stamp
    {
        qint64 size = 0;
        qint64 modified = 0;
        bool operator==(const Stamp &) const = default;
    };

    void CheckTimer_Tick();
    void onDirectoryChanged(const QString &path);
    void onFileChanged(const QString &path);
    // Adds directory, everything beneath it and their current state to the watch.
    void watchTree(const QString &directory);
    // A file becomes watched at once; a folder is added to folders for watchTree.
    void noteEntry(const QString &path, QStringList &folders, QStringList &files);
    void addToWatch(const QStringList &paths);
    // Drops a vanished file or folder, with everything beneath it, from the watch.
    void forget(const QString &path);
    qsizetype rootOf(const QString &path) const;
    static QStringList listing(const QString &directory);
    static Stamp stamp(const QString &file);

    XTimer *m_checkTimer;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QStringList m_watchedDirectories;
    QList<qint32> m_pending;                // per watched directory: changes not yet reported
    QHash<QString, QStringList> m_listings; // per watched folder, ending in "/"
    QHash<QString, Stamp> m_files;
    bool m_suspended = false;
};
