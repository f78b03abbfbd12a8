#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class cDownloadManager;
class cSocket;
class cTimer;

// One file being downloaded: its identity, sizes, temporary file, current and alternate
// sources, status and the figures the list shows. Its one-second tick runs the time-outs,
// the push wait, the retry wait, the speed figures and the stall rule.
class cDownload : public QObject
{
    Q_OBJECT

public:
    // Status codes.
    static constexpr int StatusConnecting = 0;
    static constexpr int StatusSentPush = 1;
    static constexpr int StatusHandshaking = 2;
    static constexpr int StatusDownloading = 3;
    static constexpr int StatusQueued = 4;
    static constexpr int StatusBusy = 5;
    static constexpr int StatusCompleted = 6;
    static constexpr int StatusAborted = 7;
    static constexpr int StatusTimedOut = 8;
    static constexpr int StatusNotShared = 9;
    static constexpr int StatusIncomplete = 10;
    static constexpr int StatusRejected = 11;
    static constexpr int StatusNoResume = 12;

    // Intervals and time-outs in their real length; they run through TimeScale.
    static constexpr int TickInterval = 1000;
    static constexpr int ConnectSeconds = 15;
    static constexpr qint32 StallMs = 60000;
    static constexpr qint64 DescriptionBytes = 8193;

    explicit cDownload(cDownloadManager &manager);
    ~cDownload() override;

    bool bCantMoveFile = false;
    bool bNoPush = false;
    QString downExtra;
    QString downKey;
    QByteArray downFilename; // the network's bytes; after the move the final name
    qint64 downTotalSize = 0;
    qint64 downCurrentSize = 0;
    qint64 downStartSize = 0;
    QString downTempFileName;
    QString downInfo;
    bool downActiveCSocket = false;
    int downSocketNumber = -1;
    quint32 downTime = 0;
    float downPercentDone = 0.0f;
    float downSpeed = 0.0f;
    qint32 downTimeToShow = 0;
    qint32 downPushCount = 0;
    QString downVersion;
    QString downHostAddress;
    qint32 downLocationID = 0;
    QString downLocationName;
    qint32 QueuePosition = 0;
    qint32 downRemove = 0;
    cDownloadServer CurrentServer;
    QList<cDownloadServer> AlternateServers; // in the order added; key alternateKey()
    qint32 downServerCount = 1;
    bool downTransferFileCounter = false;
    qint32 downSelected = 0;

    // The attempt under way: its socket record, its open temporary file, and the resume
    // check that is due or being asked.
    QPointer<cSocket> attemptSocket;
    std::unique_ptr<QFile> tempFile;
    bool checkResume = false;
    bool inResumeCheck = false;
    // The reply under way: where its body ends in the file (-1 with the file or the close),
    // and whether its connection takes the request for the rest.
    qint64 replyEnd = -1;
    bool replyKeepsConnection = false;

    int downStatus() const { return m_status; }
    // Finished, but the file could not be moved out of the temporary folder: not complete
    // until a later move puts it in place.
    bool finishedButUnmoved() const { return m_status == StatusCompleted && bCantMoveFile; }
    // Such a download whose temporary file is the only copy of the finished file.
    bool finishedFileInTemp() const { return finishedButUnmoved() && !downTempFileName.isEmpty(); }
    void setDownStatus(int status);

    void DeleteTempFile();
    void MoveCompletedFile();
    void SwitchToSpecifiedServer(const QString &serverKey);
    void SwitchToANewServer(bool keepOldOne);
    void AddAlternateServer(const cDownloadServer &server);
    float GetSortStatusValue() const;
    void InitInfoLine(const QString &text);
    void AddInfoLine(const QString &text);
    void AddBytesToFileCount(qint64 bytes);
    void UpdateInactive();
    void UpdateDownloadValues();
    void UpdatePusher();
    void UpdateWaiter();
    // iconNum is set to -2 (a progress bar) while downloading.
    QString GetStatus(int *iconNum = nullptr) const;

    // The name as text, for logs and questions.
    QString displayName() const { return QString::fromUtf8(downFilename); }
    bool timerEnabled() const;

private:
    void dTimer_Tick();
    // Seconds left of a wait of the given seconds that started at downTime and lasts lengthMs
    // as scaled, rounded half to even: they count down over the scaled length.
    qint32 remainingSeconds(qint64 seconds, qint64 lengthMs) const;

    cDownloadManager &m_manager;
    cTimer *m_timer;
    int m_status = 0;
    qint64 m_lastSize = 0;
    quint32 m_lastTick = 0;
    qint32 m_switches = 0;
    bool m_extraChecked = false;
    // Why the last move of the finished file failed, for its status; empty once a move
    // succeeds or the download is no longer finished.
    QString m_moveFailure;
};
