#pragma once

#include "cdownloadhandover.h"
#include "clvmanager.h"
#include "displayorder.h"
#include "downloadreceiver.h"
#include "listowner.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class DownloadLibrary;
class cDownload;
class frmSockets;

// The one download manager: the downloads collection and the waiting queue, the start of
// queued downloads up to the limit, the requests, replies and the writing of the data, the
// stop reasons, push downloads, downloads.txt and the settings it holds. It is the socket
// pool's DownloadReceiver, the searches' hand-over and the owner of the downloads list: its
// display order, the selection kept in the records, and the commands on the selected rows.
class cDownloadManager : public QObject,
                         public DownloadReceiver,
                         public cDownloadHandOver,
                         public ListOwner
{
    Q_OBJECT

public:
    // Bytes of a resumed file that come again and are compared.
    static constexpr qint64 ResumeOverlap = 10;
    // The list's columns, whose keys order it.
    static constexpr int ListColumns = 10;
    // downRemove of a record that Clear Selected takes out.
    static constexpr qint32 RemoveMark = 10;
    // The screen Find More Hosts asks for.
    static constexpr int SearchScreen = 3;

    explicit cDownloadManager(frmSockets &pool, QObject *parent = nullptr);
    ~cDownloadManager() override;

    void setLibrary(DownloadLibrary *library) { m_library = library; }
    DownloadLibrary *library() const { return m_library; }

    // The downloads collection, in the order added.
    const QList<cDownload *> &downloads() const { return m_downloads; }
    cDownload *download(const QString &key) const;

    // Settings held here; the six properties are written back to their keys.
    void InitializeDownloadStuff(bool clearCompleted, bool retryFailed, qint32 maxDownloadsTotal,
                                 qint32 maxDownloadsPerson, qint32 maxDownloadSpeed,
                                 bool clearFailed);
    // Takes the six values from the settings and writes them back with every settings write.
    void initializeFromSettings();
    bool AutoClearCompleted() const { return m_autoClearCompleted; }
    void setAutoClearCompleted(bool clearWhenDone);
    qint32 MaximumDownloadsTotal() const { return m_maximumDownloadsTotal; }
    void setMaximumDownloadsTotal(qint32 maximum);
    bool AutoClearFailed() const { return m_autoClearFailed; }
    void setAutoClearFailed(bool clear) { m_autoClearFailed = clear; }
    qint32 MaximumDownloadSpeed() const { return m_maximumDownloadSpeed; }
    void setMaximumDownloadSpeed(qint32 speed) { m_maximumDownloadSpeed = speed; }
    qint32 MaximumDownloadsPerHost() const { return m_maximumDownloadsPerHost; }
    void setMaximumDownloadsPerHost(qint32 maximum) { m_maximumDownloadsPerHost = maximum; }
    bool AutoRetryFailed() const { return m_autoRetryFailed; }
    void setAutoRetryFailed(bool retry) { m_autoRetryFailed = retry; }

    // The downloads light (light 1): colour and blinking.
    int lightColour() const { return m_lightColour; }
    bool lightBlinking() const { return m_lightBlinking; }
    void SetDownloadStatusIcon();

    qint32 QueueCount() const { return qint32(m_queue.size()); }

    // downloads.txt in the program folder; one that exists but could not be read at the load is
    // left as it is.
    void SaveDownloadsForNextSession() override;
    void LoadDownloadsFromLastSession();
    void AddDownloadFromLastSession(const QByteArray &name, const QString &tempFileName,
                                    qint64 size, const QList<cDownloadServer> &sources);

    void KillADownload(const QString &downloadKey, int codeNumber, const QString &reason) override;

    void SendAPush(cDownload &download);
    bool CheckForDownload(const QString &hitKey) const override;
    void AddNewDownload(const QByteArray &name, qint64 size,
                        const QList<cDownloadServer> &sources) override;
    void QueueMe(cDownload &download);
    void RenumberQueue();
    void FloodDownloads();
    void StartQueuedDownload(cDownload &download);
    bool PushConnectionOpened(const QByteArray &givRequest, int socketNumber) override;
    void SendDownloadRequest(const QString &downloadKey) override;

    bool HandleDownloadResponse(const QByteArray &header, const QString &downloadKey) override;
    void DownloadToFile(cSocket &socket) override;
    void DownloadClosedByPeer(const QString &downloadKey) override;
    void setHostName(const QString &downloadKey, const QString &name) override;

    // --- The downloads list
    cLVManager lvManager;
    void setListControl(ListControl *list) override { m_list = list; }
    int SortVal(int row) const override;
    void DoSorting(int column, int direction, int on) override;
    void ResetSort();
    bool keepsSelection() const override { return true; }
    // The list's selection and focus into downSelected of the records, and back.
    void GetSelected() override;
    void SetSelected() override;
    // SetSelected without scrolling the focused row into view.
    void SetSelectedNoMove();
    void InitListView() override;
    void SaveListView() override;
    // The one-second refresh while the list is shown.
    void UpdateListview();

    // --- Commands: the selected rows in ascending order, or the focused row.
    void AbortSelectedDownloads();
    void AbortAllActiveDownloads();
    // Starts queued and stopped downloads at once, beyond the limit; a finished file that
    // could not be moved is moved again.
    void ForceDownloadNow();
    void ForceDownloads(const QStringList &keys);
    void DeleteTempSelectedDownloads(bool bMove);
    // Moves the download's finished file (bMove), else deletes its temporary file.
    void DeleteTempFileOf(const QString &key, bool bMove);
    // Stopped and waiting downloads go to the end of the queue, then queued downloads start
    // up to the limit; a finished file that could not be moved is moved again.
    void ResumeSelectedDownloads();
    void ResumeDownloads(const QStringList &keys);
    void ClearCompletedDownloads();
    void RemoveSelectedDownloads();
    // Every download that is not connecting, waiting for a push or transferring leaves the
    // list, with its temporary file.
    void ClearAllDownloads();
    void AbortAndClearDownloads();
    void FindMoreHostsSelected();
    void ShowInfo();
    // The finished or temporary files, only from the download and temporary folders; a
    // partial file or one that may run asks first.
    void OpenSelectedDownloads();
    void ViewSelectedWebsites();

    // The full disk: no new downloads, every active one stopped, the user told.
    void HandleDiskFull();
    // Saves downloads.txt, then stops every download that holds a socket; nothing starts
    // afterwards.
    void shutdown();

    // Called by the records.
    void statusChanged(cDownload &download);
    void fileMoved(cDownload &download, const QString &path);

signals:
    void downloadStatusChanged(const QString &key, int status, const QString &text);
    void downloadFinished(const QString &key, const QString &path);
    void lightChanged(int colour, bool blinking);
    // The most downloads at once changed (by the user, or to 0 by a full disk).
    void maximumDownloadsTotalChanged(qint32 maximum);
    // Find More Hosts: a new search for the file (the search manager's
    // StartNewSearchFromOtherScreen), then the search screen.
    void searchRequested(const QString &name, qint64 size);
    void screenRequested(int screen);
    // Connection Info: the focused download's info log for the transfer history.
    void infoRequested(const QString &info);

private:
    // Moves the finished file into the download folder; once it is there the download is
    // complete, and leaves the list at once under auto-clear. False when it could not be moved.
    bool moveFinishedFile(cDownload &download);
    // Moves a finished file once more and shows the outcome.
    void retryMove(cDownload &download);
    void setLight(int colour, bool blinking);
    void removeFromQueue(cDownload &download);
    // False when the record was not in the collection.
    bool removeDownload(cDownload *download);
    // Says which finished files a removal left in the temporary folder.
    void tellFilesKept(const QStringList &paths);
    std::optional<SortKey> sortKey(int column, qint32 position) const;
    bool listShown() const;
    bool listHasRows() const;
    cDownload *downloadAtRow(int row) const;
    QStringList selectedKeys() const;
    cDownload *focusedDownload() const;
    void restoreSelection(bool scroll);
    void placeNewDownload(bool sorted);
    void listTail();
    void downloadsRemoved();
    // Writes the socket's buffered data; false when the attempt stopped.
    bool openTempFile(cDownload &download, cSocket &socket);
    void askResume(cDownload &download, cSocket &socket);
    void resumeAnswered(const QString &key, QPointer<cSocket> socket, int answer);
    void writeData(cDownload &download, cSocket &socket);
    void sendRequest(cDownload &download, qint64 rangeStart);
    // The reply ended before the file: the request for the rest goes out at once, on the same
    // connection when the reply keeps it, else on a new one.
    void askForTheRest(cDownload &download, cSocket &socket);
    void complete(cDownload &download);
    void setReadPaused(cDownload &download, bool paused);
    QString downloadsFilePath() const;

    frmSockets &m_pool;
    DownloadLibrary *m_library = nullptr;
    QList<cDownload *> m_downloads;
    bool m_fileUnread = false; // downloads.txt exists but could not be read at the load
    QList<cDownload *> m_queue;
    ListControl *m_list = nullptr;
    DisplayOrder m_order; // mvarSortIndex and the sort state
    bool m_flooding = false;
    bool m_shuttingDown = false;

    bool m_autoClearCompleted = false;
    qint32 m_maximumDownloadsTotal = 4;
    bool m_autoClearFailed = false;
    qint32 m_maximumDownloadSpeed = 20;
    qint32 m_maximumDownloadsPerHost = 2;
    bool m_autoRetryFailed = false;

    int m_lightColour = 0;
    bool m_lightBlinking = false;
};
