#pragma once

#include "cfile.h"
#include "clvmanager.h"
#include "keyedcollection.h"
#include "listowner.h"
#include "logappender.h"
#include "pushuploadreceiver.h"
#include "uploadorder.h"
#include "uploadpages.h"
#include "uploadreceiver.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
class SharedFiles;
class cTimer;
class cUpload;
class frmSockets;

// The upload server: answers the HTTP requests of peers and browsers on the listening port
// with a shared file, the page of shared files or a refusal page; answers pushes for our own
// files; pumps every transfer under the upload rate gate; ends every upload in one place,
// where it is counted and logged. Holds the uploads collection (every record in arrival
// order, keyed by the serving socket's list key) and Upload_Socks (the transferring ones).
//
// A request gets one answer per connection; what the peer sends after it is dropped.
//
// The uploads list: the manager keeps the display order (UploadOrder) and carries the user's
// selection in the records (upSelected: 2 selected, 1 focused) across re-sorts, removals and
// screen changes; the list changes only through its rows' calls. Ended uploads are cleared by
// the once-a-second refresh, or at once while the list is not shown, when auto-clear is on.
class cUploadManager : public QObject,
                       public UploadReceiver,
                       public PushUploadReceiver,
                       public ListOwner
{
    Q_OBJECT

public:
    // Time-outs in their real length; they run through TimeScale.
    static constexpr qint32 PushConnectTimeout = 15000;
    static constexpr qint32 PushRequestTimeout = 60000;
    static constexpr qint32 SendStallTimeout = 60000;
    static constexpr int HousekeepingInterval = 1000;
    // Most bytes one run of the pump hands to a socket.
    static constexpr qint64 MaximumRun = 256 * 1024;

    explicit cUploadManager(frmSockets &pool, QObject *parent = nullptr);
    ~cUploadManager() override;

    // The library the requests are served from; without one every file request gets 404.
    void setLibrary(SharedFiles *library) { m_library = library; }

    // The six upload settings; they live in the settings values, so the settings writer and
    // our query hits follow them.
    void InitializeUploadStuff(bool ClearCompleted, qint32 MaxUploadsTotal, qint32 MaxUploadsPerson,
                               qint32 MaxUploadSpeed, bool ClearFailed, bool WebServerOn);
    bool AutoClearComplete() const;
    void setAutoClearComplete(bool vData);
    bool AutoClearFailed() const;
    void setAutoClearFailed(bool vData);
    bool WebServerEnabled() const;
    void setWebServerEnabled(bool vData);
    qint32 MaximumUploadSpeed() const;
    void setMaximumUploadSpeed(qint32 vData);
    qint32 MaximumUploadsPerHost() const;
    void setMaximumUploadsPerHost(qint32 vData);
    qint32 MaximumUploadsTotal() const;
    void setMaximumUploadsTotal(qint32 vData);

    // UploadReceiver
    void HandleUploadRequest(const QByteArray &request, int socketIndex) override;
    void KillAnUpload(const QString &listKey) override;
    void KillBadUpload(int socketIndex) override;
    void SendGivCommand(const QString &listKey) override;
    void AddInfoLine(const QString &listKey, const QString &text) override;
    void setHostName(const QString &listKey, const QString &name) override;
    int transferringCount() const override { return int(m_uploadSocks.count()); }
    void SendProgress(const QString &listKey) override;
    void SendComplete(const QString &listKey) override;

    // PushUploadReceiver
    void PushReceived(qint32 fileIndex, const QString &address, quint16 port,
                      const QByteArray &serventID) override;

    // The records in arrival order; position is 1-based.
    int count() const { return int(m_uploads.size()); }
    cUpload *Item(int position) const;
    cUpload *record(const QString &key) const;
    const KeyedCollection &Upload_Socks() const { return m_uploadSocks; }
    cLVManager lvManager;

    // ListOwner
    void setListControl(ListControl *list) override { m_list = list; }
    // The 1-based collection position shown at a display row; 0 outside the display order.
    int SortVal(int row) const override { return m_order.SortVal(row); }
    void DoSorting(int column, int direction, int on) override;
    bool keepsSelection() const override { return true; }
    void GetSelected() override;
    void SetSelected() override;
    void InitListView() override;
    void SaveListView() override;
    // The refresh, once a second while the list is shown: running figures, and with
    // auto-clear an ended transfer or refusal goes at the 4th refresh, an ended push at the
    // 3rd.
    void UpdateListview();

    // The user's commands on the selected rows (lowest row first), with the captions of the
    // uploads menu in its order.
    struct Command
    {
        QString caption;
        void (cUploadManager::*run)();
    };
    static const QList<Command> &menuCommands();
    void AbortSelectedUploads();
    void AbortUpload(int SomeID);
    void RemoveSelectedUploads();
    void ClearCompletedUploads();
    void IgnoreSelected();
    void OpenSelected();
    void GetSelectedUploadInfo();
    void ViewWebsite();

    // Makes, registers and shows a new record under socket SocketNumber's list key.
    cUpload *AddNewUploadToList(const QString &fileName, const QString &InitInfo, int SocketNumber,
                                const QString &Address, qint32 upStatus, qint64 TotalSize,
                                const QString &Version, qint64 StartByte);
    QString LookForResolvedName(const QString &IPtoLookup) const;
    bool TestMaxUploadsPerPerson(const QString &HostIP, bool PushFlag) const;
    bool CheckForDuplicate(const QString &fileName, const QString &HostIP, int SockNumber) const;
    void SetUploadStatusIcon();

    // One pass of the time-outs (the housekeeping timer's tick).
    void housekeeping();

signals:
    // The uploads status light: colour state and blink.
    void lightChanged(int colourState, int blink);
    void stateChanged(const QString &key, int state);
    void logLineWritten(const QByteArray &line);
    // The speed our query hits report changed; the text for "Reported Speed".
    void reportedSpeedChanged(const QString &text);
    // Connection Info: the first selected upload's info log, for the transfer history.
    void showTransferHistory(const QString &info);

private:
    // A shared file checked and opened for serving.
    struct Servable
    {
        cFile info;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };

    std::optional<Servable> ValidUploadRequest(const QByteArray &request);
    std::optional<Servable> openRow(const cFile &file);
    void StartUpload(Servable servable, const QByteArray &request, int socketIndex);
    void StartGoodWebPageResponse(const QByteArray &request, int socketIndex);
    void sendPage(UploadPages::Answer answer, const QByteArray &request, int socketIndex);
    void sendPage(UploadPages::Answer answer, const QByteArray &page, const QByteArray &request,
                  int socketIndex);
    bool isBlockedBrowser(const QByteArray &request) const;
    void sendHead(cUpload &upload, const QByteArray &head, int socketIndex);
    void pump(const QString &key);
    void waitForGate(const QString &key);
    void serveGateWaiters();
    void setState(cUpload &upload, qint32 state);
    // Ends the record; closes and frees its socket unless keepSocket.
    enum class Close
    {
        Graceful,
        Abort,
        KeepSocket
    };
    void endUpload(const QString &key, Close close);
    void LogUploadAction(const cUpload &upload, qint64 transferSize);
    bool isShown() const;
    // The records of the selected rows, lowest row first.
    QList<cUpload *> selectedRecords() const;
    // Takes a record out of the collections; the caller rebuilds the order.
    void dropRecord(cUpload *upload);
    // After removals: arrival order, re-sorted while sorting is on and resort is true.
    void rebuildOrder(bool resort);
    // After removals made by the user: the order anew and, while shown, the list.
    void rebuildAfterClearing();
    void setLight(int colourState, int blink);
    QString uniqueRefusalKey() const;

    frmSockets &m_pool;
    SharedFiles *m_library = nullptr;
    QList<cUpload *> m_uploads;        // children of the manager, arrival order
    QHash<QString, cUpload *> m_byKey; // case-folded key
    KeyedCollection m_uploadSocks;
    DisplayOrder m_order = UploadOrder::make(m_uploads);
    ListControl *m_list = nullptr;
    QList<QString> m_gateWaiters;
    QTimer *m_gateTimer;
    cTimer *m_housekeeping;
    LogAppender m_uploadLog; // logs/uploads.txt
};
