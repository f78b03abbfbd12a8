#pragma once

#include "uploadbudget.h"

#include <QString>
#include <QtGlobal>

// The statistics object: every part that receives, sends, routes, drops or transfers reports
// it here. Counters are 64-bit and only grow (DownloadCount also shrinks); byte totals are
// doubles. One per process.
class cStat
{
public:
    static cStat &instance();
    // Starts over with every field at 0 (tests).
    static void reset();

    qint64 DownloadCount = 0;
    qint64 DownloadsComplete = 0;
    qint64 UploadsComplete = 0;
    qint64 WebpagesServed = 0;
    qint64 UploadRequests = 0;
    qint64 Upload404 = 0;
    qint64 Upload503 = 0;
    // Always MessagesIn + MessagesOut.
    qint64 Messages = 0;
    qint64 MessagesIn = 0;
    qint64 MessagesOut = 0;
    // All bytes received except the data written into download files.
    double BytesReceived = 0.0;
    // Messaging, handshakes and download requests; uploads count in BytesSentUpload.
    double bytesSent = 0.0;
    qint64 BadMessages = 0;
    qint64 DeadMessages = 0;
    qint64 RepeatMessages = 0;
    qint64 ExpiredMessages = 0;
    qint64 DroppedMessages = 0;
    qint64 RoutingErrors = 0;
    qint64 PingIn = 0;
    qint64 PingDead = 0;
    qint64 PingRepeat = 0;
    qint64 PingExpired = 0;
    qint64 PingOutOthers = 0;
    qint64 PingOutMe = 0;
    qint64 PongIn = 0;
    qint64 PongInMe = 0;
    qint64 PongInOthers = 0;
    qint64 PongOutMe = 0;
    qint64 PongOutOthers = 0;
    qint64 PongDead = 0;
    qint64 PongExpired = 0;
    qint64 PongBadIPPort = 0;
    qint64 PongInRoutingError = 0;
    qint64 PushIn = 0;
    qint64 PushInMe = 0;
    qint64 PushInRoutingError = 0;
    qint64 PushInOthers = 0;
    qint64 PushOutOthers = 0;
    qint64 PushDead = 0;
    qint64 PushExpired = 0;
    qint64 PushOutMe = 0;
    qint64 SearchIn = 0;
    qint64 SearchDead = 0;
    qint64 SearchRepeat = 0;
    qint64 SearchExpired = 0;
    qint64 SearchOutMine = 0;
    qint64 SearchOutOthers = 0;
    qint64 SearchesOfMe = 0;
    qint64 BigSearchesOfMe = 0;
    qint64 SearchHitsIn = 0;
    qint64 SearchHitsInMe = 0;
    qint64 SearchHitsInOthers = 0;
    qint64 SearchHitsInRoutingError = 0;
    qint64 SearchHitsDead = 0;
    qint64 SearchHitsExpired = 0;
    qint64 SearchHitsOutOthers = 0;
    qint64 SearchHitsOutMine = 0;
    qint64 SearchInBytes = 0;
    qint64 SearchHitsInBytes = 0;
    qint64 BytesSentSearch = 0;
    qint64 BytesSentHits = 0;
    double BytesReceivedDownload = 0.0;
    double BytesSentUpload = 0.0;
    // Rates of the last statistics tick, in bytes per millisecond (thousands per second).
    float InstantIn = 0.0f;
    float InstantOut = 0.0f;
    float InstantInDownloads = 0.0f;
    float InstantOutUploads = 0.0f;

    void DidUpload() { ++UploadsComplete; }
    void AddDownload() { ++DownloadCount; }
    void LoseADownload() { --DownloadCount; }
    void DownloadDone() { ++DownloadsComplete; }
    void ServedWebpage() { ++WebpagesServed; }
    void UploadRequested() { ++UploadRequests; }
    void UploadNotFound() { ++Upload404; }
    void UploadFull() { ++Upload503; }

    // The upload rate gate, asked before every 1024-byte unit an upload sends.
    // maximumUploadSpeed is the limit in thousands of bytes per second; 0 closes the gate.
    bool CanIUploadNow(qint64 maximumUploadSpeed)
    {
        return m_uploadBudget.allows(maximumUploadSpeed);
    }
    // Milliseconds until the gate lets the next unit go; -1 while it is closed.
    qint64 msUntilUploadUnit(qint64 maximumUploadSpeed)
    {
        return m_uploadBudget.msUntilUnit(maximumUploadSpeed);
    }
    // The once-a-second part of the statistics update: the four rates over the time since the
    // last tick, and the totals of this tick that the rates start from.
    void UpdateRates(quint32 nowTick);

    // What the status line tells of the other parts, read at the tick.
    struct StatusFigures
    {
        qint32 hostCacheCount = 0;
        int connectionsOpen = 0;
        int connectionsEstablished = 0;
        int transferringUploads = 0;
        // False while no library server answers: the line says so in place of the uploads,
        // which cannot be served then.
        bool libraryAvailable = true;
    };
    // The once-a-second statistics step: the rates first, then the status line and the tray
    // tip (the line's host part).
    void UpdateStats(quint32 nowTick, const StatusFigures &figures);
    QString StatusLine;
    QString TrayTip;

    void GotDownloadBytes(qint64 bytes);
    // Every byte an upload sends, which the gate's budget pays for.
    void SentUploadBytes(qint64 bytes)
    {
        BytesSentUpload += bytes;
        m_uploadBudget.draw(bytes);
    }

    void NewPingIn() { countIn(PingIn); }
    void DeadPing() { count(PingDead, DeadMessages); }
    void RepeatPing() { count(PingRepeat, RepeatMessages); }
    void ExpiredPing() { count(PingExpired, ExpiredMessages); }
    void PingsBroadCast(qint64 pingsSent);
    void SentMyPing() { ++PingOutMe; }
    void SentMyPongBack() { ++PongOutMe; }
    void ForwardedPong() { ++PongOutOthers; }
    void DeadPong() { count(PongDead, DeadMessages); }
    void ExpiredPong() { count(PongExpired, ExpiredMessages); }
    void InvalidPong() { ++PongBadIPPort; }
    void PongNoRoute() { count(PongInRoutingError, RoutingErrors); }
    void NewPongIn() { countIn(PongIn); }
    void PongForMe() { ++PongInMe; }
    void PongInForOthers() { ++PongInOthers; }
    void NewPushIn() { countIn(PushIn); }
    void PushForMe() { ++PushInMe; }
    void PushNoRoute() { count(PushInRoutingError, RoutingErrors); }
    void PushForOthers() { ++PushInOthers; }
    void ForwardedPush() { ++PushOutOthers; }
    void DeadPush() { count(PushDead, DeadMessages); }
    void ExpiredPush() { count(PushExpired, ExpiredMessages); }
    void BroadcastMyPush(qint64 pushesSent, qint64 messageLength);
    void NewSearchIn(qint64 messageSize);
    void DeadSearch() { count(SearchDead, DeadMessages); }
    void RepeatSearch() { count(SearchRepeat, RepeatMessages); }
    void ExpiredSearch() { count(SearchExpired, ExpiredMessages); }
    // Forwarded and own queries; neither runs the event loop.
    void SearchOthersBroadCast(qint64 searchSent, qint64 searchSize)
    {
        countSearchBroadcast(SearchOutOthers, searchSent, searchSize);
    }
    void SearchMineBroadCast(qint64 searchSent, qint64 searchSize)
    {
        countSearchBroadcast(SearchOutMine, searchSent, searchSize);
    }
    void SearchofMe() { ++SearchesOfMe; }
    void BigSearchOfMe() { ++BigSearchesOfMe; }
    void NewSearchHitIn(qint64 messageSize);
    void SearchHitInForMe() { ++SearchHitsInMe; }
    void SearchHitInForOthers() { ++SearchHitsInOthers; }
    void SearchHitNoRoute() { count(SearchHitsInRoutingError, RoutingErrors); }
    void DeadSearchHit() { count(SearchHitsDead, DeadMessages); }
    void ExpiredSearchHit() { count(SearchHitsExpired, ExpiredMessages); }
    void ForwardedSearchHit(qint64 messageSize);
    void SentMySearchHit(qint64 messageSize);
    void NewMessageOut() { countOut(1); }
    void SentMessage(qint64 messageLength);
    void DroppedAMessage() { ++DroppedMessages; }
    void NewBadMessage() { countIn(BadMessages); }
    void SentBytes(qint64 bytesOut) { bytesSent += bytesOut; }
    void GotBytes(qint64 bytes) { BytesReceived += bytes; }

private:
    // A per-kind counter and the aggregate it belongs to.
    static void count(qint64 &kind, qint64 &aggregate)
    {
        ++kind;
        ++aggregate;
    }
    void countIn(qint64 &kind)
    {
        ++kind;
        ++MessagesIn;
        ++Messages;
    }
    void countOut(qint64 sent)
    {
        MessagesOut += sent;
        Messages += sent;
    }
    void countBroadcast(qint64 &kind, qint64 sent, qint64 bytesEach);
    void countSearchBroadcast(qint64 &kind, qint64 sent, qint64 searchSize);

    double m_lastBytesReceived = 0.0;
    double m_lastBytesSent = 0.0;
    double m_lastBytesReceivedDownload = 0.0;
    double m_lastBytesSentUpload = 0.0;
    quint32 m_lastStatsTick = 0;
    UploadBudget m_uploadBudget;
};
