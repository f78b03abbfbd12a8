/*
 * Resets the process-wide state, builds a pool that listens on a free port and hooks in receivers
 * that keep what they are told. Bytes from a peer reach RecordedMessages through the socket's
 * buffer, while upload and download events go to the other two recorders. Those also set keys and
 * types on the pool's sockets or release slots, so they need the pool to exist first and to
 * outlive them.
 */
#pragma once

// A socket pool on 127.0.0.1 with recording receivers, for the tests of the network engine.

#include "basicconnections.h"
#include "cmessages.h"
#include "csocket.h"
#include "cstat.h"
#include "downloadreceiver.h"
#include "frmsockets.h"
#include "globals.h"
#include "messagereceiver.h"
#include "scriptedpeer.h"
#include "timescale.h"
#include "uploadreceiver.h"

#include <QtEndian>

// Cuts whole messages off the buffer and keeps them; a ping counts as the socket's ping in.
struct RecordedMessages : MessageReceiver
{
    struct Message
    {
        int socket;
        QByteArray bytes;
    };
    QList<Message> messages;

    void MessageHandler(cSocket &socket) override
    {
        // 23 bytes are the header, whose last four hold the payload length in little-endian order:
        // a payload of 14 makes a message of 37. One call can take several messages.
        while (socket.BufferSize() >= 23) {
            // Added up in 64 bits, since a length near the 32-bit maximum would wrap round to a
            // small number.
            const qint64 length =
                23 + qint64(qFromLittleEndian<quint32>(socket.buffer().constData() + 19));
            // An incomplete message stays in the buffer whole, to be tried again on the next call.
            if (socket.BufferSize() < length)
                return;
            // Copied out before consumeBuffer takes the same bytes off the buffer.
            const QByteArray message = socket.buffer().left(length);
            socket.consumeBuffer(length);
            if (message.at(16) == 0)
                ++socket.mvarPingIn;
            messages.append({socket.mvarSockIndex, message});
        }
    }
};

// Keeps upload events and does the slot handling that goes with them; host names and giv commands
// are ignored.
struct RecordedUploads : UploadReceiver
{
    explicit RecordedUploads(frmSockets &pool) : pool(pool) {}
    frmSockets &pool;
    QList<QByteArray> requests;
    QStringList killed;
    QList<int> badUploads;
    QStringList infoLines;

    void HandleUploadRequest(const QByteArray &request, int socketIndex) override
    {
        requests.append(request);
        // The key ties the slot to its upload: slot 3 gets "upload3", which KillAnUpload can later
        // look for.
        pool.Sockets(socketIndex)->mvarListKey = QStringLiteral("upload%1").arg(socketIndex);
    }
    void KillAnUpload(const QString &listKey) override
    {
        killed.append(listKey);
        // The upper bound is itself an index, hence the <=. The scan goes on after a match, so
        // every slot with the key is released.
        for (int i = 0; i <= pool.SocketUpperBound(); ++i)
            if (pool.Sockets(i)->mvarListKey == listKey)
                pool.releaseSlot(i);
    }
    void KillBadUpload(int socketIndex) override
    {
        badUploads.append(socketIndex);
        pool.releaseSlot(socketIndex);
    }
    void SendGivCommand(const QString &) override {}
    void AddInfoLine(const QString &, const QString &text) override { infoLines.append(text); }
    void setHostName(const QString &, const QString &) override {}
    // Stays 0 however many requests were recorded.
    int transferringCount() const override { return 0; }
};

// Keeps pushes and the reasons for ended downloads, without requesting or storing a file.
struct RecordedDownloads : DownloadReceiver
{
    explicit RecordedDownloads(frmSockets &pool) : pool(pool) {}
    frmSockets &pool;
    // A test sets this to false to have pushes recorded but turned down, their socket left
    // unchanged.
    bool matchPushes = true;
    QList<QByteArray> pushes;
    QStringList killReasons;

    bool PushConnectionOpened(const QByteArray &givRequest, int socketNumber) override
    {
        pushes.append(givRequest);
        if (matchPushes) {
            pool.Sockets(socketNumber)->setSocketType(cSocket::KindDownload);
            pool.Sockets(socketNumber)->mvarListKey = QStringLiteral("file.mp3100");
        }
        return matchPushes;
    }
    bool HandleDownloadResponse(const QByteArray &, const QString &) override { return true; }
    void KillADownload(const QString &, int codeNumber, const QString &reason) override
    {
        killReasons.append(QString::number(codeNumber) + QLatin1Char(' ') + reason);
    }
    void SendDownloadRequest(const QString &) override {}
    void DownloadClosedByPeer(const QString &key) override
    {
        // Goes through KillADownload, so it shows up in killReasons as "2 Connection was closed by
        // the other side".
        KillADownload(key, 2, QStringLiteral("Connection was closed by the other side"));
    }
    // The data is dropped, not saved, which empties the buffer for what comes next.
    void DownloadToFile(cSocket &socket) override { socket.ClearBuffer(); }
    void setHostName(const QString &, const QString &) override {}
};

// Intervals at a twentieth: housekeeping every 100 ms; the time-outs on a peer go no lower than
// TimeScale::SlowestAnswerMs.
constexpr double TestTimeScale = 0.05;

struct PoolFixture
{
    PoolFixture()
    {
        // Globals, statistics, messages and the time scale outlive a fixture, so they are set
        // afresh before the pool is built.
        resetGlobals();
        globals().GetHostnames = false;
        cStat::reset();
        cMessages::release();
        TimeScale::setFactor(TestTimeScale);
        pool = std::make_unique<frmSockets>(connections);
        pool->setBindAddress(QHostAddress::LocalHost);
        pool->setMessageReceiver(&messages);
        uploads = std::make_unique<RecordedUploads>(*pool);
        downloads = std::make_unique<RecordedDownloads>(*pool);
        pool->setUploadReceiver(uploads.get());
        pool->setDownloadReceiver(downloads.get());
        // Listening starts once the address and the receivers are set; peer() connects to the port
        // chosen here.
        pool->listenOnFreePort();
    }

    // A raw peer connected to the pool's listener from the given loopback address.
    std::unique_ptr<ScriptedPeer> peer(const QHostAddress &from = QHostAddress::LocalHost)
    {
        auto scripted =
            std::make_unique<ScriptedPeer>(from, QHostAddress::LocalHost, pool->listenPort());
        // The result is not passed on: after a time-out the peer is returned all the same,
        // unconnected.
        scripted->waitConnected();
        return scripted;
    }

    // These two are declared before the pool, which is given references to them, so they are
    // destroyed after it.
    BasicConnections connections;
    RecordedMessages messages;
    std::unique_ptr<frmSockets> pool;
    std::unique_ptr<RecordedUploads> uploads;
    std::unique_ptr<RecordedDownloads> downloads;
};
