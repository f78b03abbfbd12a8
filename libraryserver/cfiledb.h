#pragma once

#include "cfiletable.h"
#include "corvdbtypes.h"
#include "cshareddirectories.h"
#include "cwebpage.h"
#include "modmp3new.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>

// The library object of corvdb: settings, the shared-directory list, the file table and
// its records, the MP3 descriptions and the web page totals. Its public members are the
// D-Bus interface org.corvalen.CorvDB.cFileDB (served through the generated adaptor);
// a failure the caller must see becomes a D-Bus error reply, one the object catches
// is reported through Error.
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
    void setWatchMyDirectories(bool WatchOn) { m_watchMyDirectories = WatchOn; }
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
    qint32 QueueCount() const { return qint32(m_searchQueue.size()); }
    void DoSearch(const cQuery &dSearch);
    void startScanning();
    qint32 queueSearch(const QByteArray &something, const QByteArray &GUID, qint16 sockindex);
    qint32 SearchQCount() const { return QueueCount(); }
    qint32 FileCount() const { return m_table.FileCount(); }
    void RemoveFileFromShared(qint32 FilePos);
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
    void notImplemented(const char *member);

    const QString m_programFolder;
    cFileTable m_table;
    QList<cQuery> m_searchQueue;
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
