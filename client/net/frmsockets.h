#pragma once

#include "connectionreceiver.h"
#include "socketcontrol.h"
#include "socketindexlist.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <vector>

class DownloadReceiver;
class MessageReceiver;
class QTcpServer;
class QTcpSocket;
class UploadReceiver;
class cSocket;
class cTimer;
class modDNS;

// The socket pool: every TCP stream of the client lives in one slot, made of a socket control
// Sock(i) and its record Sockets(i). It owns the listener and the housekeeping timer, routes
// the controls' events to the records and the managers, and keeps ConnectedSockets.
class frmSockets : public QObject
{
    Q_OBJECT

public:
    // Intervals and time-outs in their real length; they run through TimeScale.
    static constexpr int HousekeepingInterval = 2000;
    static constexpr qint32 HandshakeTimeout = 10000;
    static constexpr qint32 PingTimeout = 10000;
    // A link we have sent nothing on for this long gets a ping, so its peer keeps it.
    static constexpr qint32 SilentLinkPing = 15000;
    // A link that has sent nothing for this long since a ping of ours is dead: its peer (or
    // the way to it) is gone, and its address could not link again while it stays.
    static constexpr qint32 DeadLinkTimeout = 120000;
    // A messaging peer that takes no byte of a waiting backlog for this long reads nothing.
    static constexpr qint32 BacklogIdleTimeout = 30000;

    // Close reasons.
    static constexpr int ReasonTimeOut = 10053;
    static constexpr int ReasonClosedByPeer = 10000;
    static constexpr int ReasonClosedByUser = 10001;
    static constexpr int ReasonSendBacklog = 9999;
    static constexpr int ReasonRefused = -1;

    // Bytes not yet written on a messaging socket: above the first a broadcast skips it, above
    // the second it takes no message at all and is closed once it stops writing.
    static constexpr qint64 BacklogSkip = 10000;
    static constexpr qint64 BacklogClose = 50000;
    // Bytes read from one socket per turn of the event loop, so that a busy peer cannot keep
    // the listener, handshakes and the housekeeping waiting.
    static constexpr qint64 ReadBudget = SocketControl::ReadBuffer;

    static constexpr int MaximumSlots = 32768;
    // Accepted streams that have not said what they are yet, in all and from one address.
    static constexpr int MaximumUnclassified = 64;
    static constexpr int MaximumUnclassifiedPerAddress = 8;

    using ControlFactory = std::function<SocketControl *(QObject *parent)>;

    explicit frmSockets(ConnectionReceiver &connections, QObject *parent = nullptr);
    ~frmSockets() override;

    // Makes the controls of slots added from now on (tests hold a control's writes back).
    void setControlFactory(ControlFactory factory) { m_controlFactory = std::move(factory); }

    // The local address of the listener and every outgoing socket; null for any.
    void setBindAddress(const QHostAddress &address);
    QHostAddress bindAddress() const { return m_bindAddress; }

    // Receivers of streams that are not messaging; without one such streams are closed.
    void setUploadReceiver(UploadReceiver *uploads) { m_uploads = uploads; }
    void setDownloadReceiver(DownloadReceiver *downloads) { m_downloads = downloads; }
    // Takes the messages of negotiated messaging sockets; without one they stay buffered.
    void setMessageReceiver(MessageReceiver *messages) { m_messages = messages; }

    ConnectionReceiver &connections() const { return m_connections; }
    UploadReceiver *uploads() const { return m_uploads; }
    DownloadReceiver *downloads() const { return m_downloads; }
    MessageReceiver *messages() const { return m_messages; }
    modDNS &dns() const { return *m_dns; }

    // The highest slot index, -1 before the first slot is taken.
    int SocketUpperBound() const { return int(m_records.size()) - 1; }
    // nullptr outside the pool.
    cSocket *Sockets(int index) const;
    SocketControl *Sock(int index) const;

    // Whether a slot other than `exceptIndex` holds a 0.6 handshake from the address that has
    // been answered and awaits the peer's final block: a link of that address in the making.
    bool handshakeUnderWayFrom(const QString &address, int exceptIndex) const;
    // The answered 0.6 handshakes of all slots, by the type they were admitted as.
    PendingLinks pendingLinks() const;

    SocketIndexList &ConnectedSockets() { return m_connectedSockets; }
    // The socket joins the broadcasts (ConnectedSockets) under its list key.
    void AddConnectedSocket(int index);
    // The sockets of ConnectedSockets that still hold a negotiated messaging stream.
    QList<int> broadcastTargets() const;

    // Takes a free slot, growing the pool when none is free; -1 when all slots are in use.
    int GetNewSocket();
    // Connects a taken slot's control to a host (outgoing messaging, download or push).
    void connectSocket(int index, const QString &host, quint16 port);
    // The one close routine of a pool socket that is not ended by the transfer managers.
    bool KillThisSocket(int SocketIndex, int CodeReason);
    // Closes the control and puts a fresh, available record into the slot: the end of every
    // release routine.
    void releaseSlot(int index);

    // (Re)opens the listener on the port in the text; "0" or no number closes it.
    void Init_Listen_Port(const QString &portText);
    // Opens the listener on a port the system picks, so that nothing can take it first.
    void listenOnFreePort();
    quint16 listenPort() const;
    // The listener's local address: the bound one, else the machine's own.
    QString listenerIP() const;

    // Whether a broadcast may queue a message on the messaging socket now: its unwritten
    // bytes are at most BacklogSkip. Keeps the connection's bandwidth flag up to date.
    bool takesBroadcast(int index);
    // Whether any message may be queued on it: its unwritten bytes are at most BacklogClose.
    bool takesMessage(int index);
    // One pass of the housekeeping timer.
    void housekeeping();

signals:
    // The port label of the options dialog, and the dialog's port page after a failure.
    void portLabelChanged(const QString &text, bool bold);
    void portOptionsRequested();
    // The network status light.
    void networkLightChanged(int state, int blinkNumber);
    // Connection events, for whoever watches.
    void connectionAccepted(int index, const QString &address);
    void connectionRejected(const QString &address, const QString &why);
    void socketKilled(int index, int reason);
    void messageSent(int index, const QByteArray &message);
    // A message a broadcast did not send on the socket, and why.
    void messageDropped(int index, const QByteArray &message, const QString &reason);

private:
    void growPool();
    void onConnectionRequest();
    bool refuseConnection(const QString &address, QString *why) const;
    void onConnected(int index);
    void onDataArrival(int index);
    void updateBandwidthFlag(int index, qint64 unwritten);
    // The control's bytes not yet written, after a flush when they are above the line; -1
    // outside the pool.
    qint64 unwrittenBytes(int index, qint64 line);
    // A messaging socket above BacklogClose at this tick and the last with nothing written
    // in between: its peer has stopped reading.
    bool backlogStalled(int index);
    void pingSilentLinks(quint32 now);
    // A messaging socket that has sent nothing for DeadLinkTimeout since a ping of ours.
    bool deadLink(int index, quint32 now) const;
    // A messaging socket with bytes waiting of which none was written for BacklogIdleTimeout:
    // broadcasts skip it long before the close line, so only the time tells.
    bool backlogIdle(int index, quint32 now);
    void onSendProgress(int index, qint64 bytesRemaining);
    void onSendComplete(int index);
    void onError(int index, int number, const QString &description);
    void onClosed(int index);
    void openListener(quint16 port);
    void listenFailed();

    ConnectionReceiver &m_connections;
    UploadReceiver *m_uploads = nullptr;
    DownloadReceiver *m_downloads = nullptr;
    MessageReceiver *m_messages = nullptr;
    QHostAddress m_bindAddress;
    std::vector<cSocket *> m_records;        // children of the pool
    std::vector<SocketControl *> m_controls; // children of the pool
    std::vector<bool> m_readScheduled;
    ControlFactory m_controlFactory;
    SocketIndexList m_connectedSockets;
    QTcpServer *m_listener;
    cTimer *m_timer;
    modDNS *m_dns;
};
