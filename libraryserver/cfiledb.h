#pragma once

#include "cfiletable.h"
#include "corvdbtypes.h"
#include "csearchindex.h"
#include "cshareddirectories.h"
#include "cwebpage.h"
#include "modmp3new.h"
#include "xtimer.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <functional>

class cDirectoryScan;
class cSearchQueue;
class cWatchDirForFileChanges;

// The library object of corvdb: settings, the shared-directory list, the file table and
// its records and scans, the query queue, the directory watcher, the MP3 descriptions and
// the web page. Its public members are the
// D-Bus interface org.corvalen.CorvDB.cFileDB (served through the generated adaptor);
// a failure the caller must see becomes a D-Bus error reply, one the object catches
// is reported through Error.
//
// One scan or rescan runs at a time, in slices, while calls are served. A scan or rescan
// asked for meanwhile waits for its end (the same request only once), and so do a
// finished download's addition and a file's withdrawal: their D-Bus reply comes then.
class cFileDB : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QString VersionNumber READ VersionNumber WRITE setVersionNumber)
    Q_PROPERTY(bool WatchMyDirectories READ WatchMyDirectories WRITE setWatchMyDirectories)
    Q_PROPERTY(short maxHits READ maxHits WRITE setMaxHits)
    Q_PROPERTY(QString fileExtensions READ fileExtensions WRITE setFileExtensions)
    Q_PROPERTY(bool scanAll READ scanAll WRITE setScanAll)
    Q_PROPERTY(QString WebpageHeader READ WebpageHeader WRITE setWebpageHeader)
    Q_PROPERTY(double TotalFileSize READ TotalFileSize)
    Q_PROPERTY(double AvailableFileCount READ AvailableFileCount)

public:
    static constexpr qint16 MaxHitsLimit = 255; // a query hit counts its records in one byte
    static constexpr qint16 QueryIdentifierLength = 16;
    static constexpr qint16 InvalidArgumentError = 5;
    static constexpr qint16 PathAccessError = 75;
    static constexpr qint32 ScanDelayMs = 1;

    // programFolder holds the web page of shared files.
    explicit cFileDB(const QString &programFolder, QObject *parent = nullptr);

    QString programFolder() const { return m_programFolder; }

    qint32 FileIDMax() const { return m_table.FileIDMax(); }
    void WatchSuspend(bool TrueToPauseWatch);
    QList<cFileRow> GetMyLibrary() const { return m_table.rows(); }
    qint32 GetFileIDByName(const QString &theName) const
    {
        return m_table.GetFileIDByName(theName);
    }

    QString VersionNumber() const { return m_versionNumber; }
    void setVersionNumber(const QString &appVersion) { m_versionNumber = appVersion; }
    bool WatchMyDirectories() const { return m_watchMyDirectories; }
    void setWatchMyDirectories(bool WatchOn);
    qint16 maxHits() const { return m_maxHits; }
    void setMaxHits(qint16 maxHitsAllowed);
    QString fileExtensions() const { return m_fileExtensions; }
    void setFileExtensions(const QString &fileExtens) { m_fileExtensions = fileExtens.toLower(); }
    bool scanAll() const { return m_scanAll; }
    void setScanAll(bool scanAllFlag) { m_scanAll = scanAllFlag; }
    QString WebpageHeader() const { return m_webpageHeader; }
    void setWebpageHeader(const QString &NewHeader) { m_webpageHeader = NewHeader; }

    qint16 AddDirectory(const QString &NewDirectory)
    {
        return m_sharedDirectories.AddDirectory(NewDirectory);
    }
    qint16 RemoveDirectory(const QString &OldDirectory)
    {
        return m_sharedDirectories.RemoveDirectory(OldDirectory);
    }
    void ClearDirectories() { m_sharedDirectories.ClearDirectories(); }
    QStringList GetDirectories() const { return m_sharedDirectories.GetDirectories(); }
    bool CheckIfDirectoryShared(const QString &DirToCheck) const
    {
        return m_sharedDirectories.CheckIfDirectoryShared(DirToCheck);
    }

    cFile getWebPage();
    qint32 QueueCount() const;
    void DoSearch(const cQuery &dSearch);
    void startScanning();
    qint32 queueSearch(const QByteArray &something, const QByteArray &GUID, qint16 sockindex);
    qint32 SearchQCount() const { return QueueCount(); }
    qint32 FileCount() const { return m_table.FileCount(); }
    void RemoveFileFromShared(qint32 FilePos);
    // Adds a row for the file fileName in filePath when its extension is shared and it
    // lies in a shared folder or beneath one (a link: its target); else false.
    bool AddNewDownloadToShared(const QString &fileName, const QString &filePath);
    // False when there is no such record ("nothing").
    bool Item(qint32 Index, cFile &record) const;
    bool CheckItemNumber(qint32 Index) const { return m_table.CheckItemNumber(Index); }
    bool LastItem(cFile &record) const { return Item(m_table.lastRowIndex(), record); }
    double TotalFileSize() const { return m_webPage.TotalFileSize(); }
    double AvailableFileCount() const { return m_webPage.AvailableFileCount(); }
    QString GetMP3Data(const QString &fileName) { return m_mp3.GetMP3Info(fileName, false); }
    void DoSearch2(const cQuery &dSearch);

signals:
    // Plain int and short: the adaptor relays these by their signatures.
    void ScanDone(int NumberOfFilesFound);
    void SearchHit(const QByteArray &theQuery, const QByteArray &Hit, short NumberofHits,
                   const QByteArray &GUID, short SocketIndex);
    void Error(short num, const QString &desc);
    void FilesChanged(const QString &sDir);

private:
    void failCall(const char *errorName, const QString &message);

    // Scans and rescans, one at a time.
    bool isScanIdle() const;
    void afterScan(std::function<void()> work);
    // work's result is the D-Bus reply, sent when work has run after the running scan.
    void afterScanReplying(std::function<QVariantList()> work);
    void updateScanning();
    void DoScan();
    void RescanChangedDirectory(const QString &dir);
    // A full scan rebuilds the search index at its end, a rescan updates the rows it changed.
    void runScan(const QStringList &directories, bool fullScan, std::function<void()> done);
    void endScan();
    // Row 0 follows a new web page.
    void writeWebPage();
    // The search index follows the rows changed since it last did.
    void updateSearchIndex();
    bool addDownload(const QString &fileName, const QString &filePath);
    void withdraw(qint32 FilePos);

    void StartWatchingDirectories();
    void StopWatchingDirectories();
    void onChangeDetected(qint32 eChangeType, const QString &Descriptor);

    void raiseSearchHit(const cQuery &query, const QByteArray &hits, qint16 count);

    const QString m_programFolder;
    cFileTable m_table;
    cSearchIndex m_searchIndex;
    cSearchQueue *m_searchQueue;
    XTimer *m_scanTimer;
    cDirectoryScan *m_scan = nullptr; // the running scan or rescan
    bool m_firstScanDone = false;
    bool m_fullScanRequested = false;
    QSet<QString> m_rescansRequested;
    QList<std::function<void()>> m_afterScan;
    cWatchDirForFileChanges *m_oWatchDir = nullptr;
    cSharedDirectories m_sharedDirectories;
    QString m_fileExtensions;
    bool m_scanAll = false;
    qint16 m_maxHits = 0;
    QString m_webpageHeader;
    QString m_versionNumber;
    bool m_watchMyDirectories = false;
    cWebPage m_webPage;
    modMP3New m_mp3;
};
