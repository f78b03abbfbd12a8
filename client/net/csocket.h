#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class cMSG;
class frmSockets;

// The record of one slot of the socket pool: the stream's kind, its handshake state, the key
// of the record that owns it, its receive buffer and its counters. NewSocketData is where
// every received byte arrives: until the stream is negotiated it runs the handshakes and
// classifies new incoming streams, afterwards it hands the data to the message handler or the
// download writer.
//
// A record is never reused: releasing a slot gives it a fresh record, and the old one is
// deleted later, so a handler that is still running on it can finish.
class cSocket : public QObject
{
    Q_OBJECT

public:
    // Kinds.
    static constexpr qint16 KindOutgoing = 0;
    static constexpr qint16 KindIncoming = 1; // incoming messaging, or not yet classified
    static constexpr qint16 KindUpload = 2;
    static constexpr qint16 KindDownload = 3;
    static constexpr qint16 KindFree = 99;

    // Header waits and their caps.
    static constexpr qsizetype MaxConnectBlock = 1024;
    static constexpr qsizetype MaxRequestHeader = 5000;

    explicit cSocket(frmSockets &pool);
    ~cSocket() override;

    qint16 mvarSocketType = KindFree;
    bool mvarNegotiated = false;
    int TagForDNS = 0; // id of the pending reverse lookup, 0 for none
    bool SendingData = false;
    bool Available = false;
    qint64 mvarBytesIn = 0;
    qint64 mvarBytesOut = 0;
    qint64 mvarBytesOutLast = 0;
    qint64 mvarBytesInLast = 0;
    qint64 mvarMessagesIn = 0;
    qint64 mvarMessagesOut = 0;
    qint64 mvarMessagesDropped = 0;
    qint64 mvarMessagesBad = 0;
    quint32 mvarStartTime = 0;
    qint16 mvarSockIndex = -1;
    QString mvarListKey;
    qint64 mvarPingIn = 0;
    qint64 mvarPingOutMine = 0;
    qint64 mvarPingOutOthers = 0;
    qint64 mvarPingOutTTLDead = 0;
    qint64 mvarPongInMine = 0;
    qint64 mvarPongInOthers = 0;
    qint64 mvarPongInHomeless = 0;
    qint64 mvarPongOutOthers = 0;
    qint64 mvarPongOutMine = 0;
    qint64 mvarPongOutTTLDead = 0;
    qint64 mvarPushInMine = 0;
    qint64 mvarPushInOthers = 0;
    qint64 mvarPushInHomeless = 0;
    qint64 mvarPushOutMine = 0;
    qint64 mvarPushOutOthers = 0;
    qint64 mvarPushOutTTLDead = 0;
    qint64 mvarSearchOutOthers = 0;
    qint64 mvarSearchOutMine = 0;
    qint64 mvarSearchIn = 0;
    qint64 mvarSearchOutTTLDead = 0;
    qint64 mvarSearchHitInMine = 0;
    qint64 mvarSearchHitInOther = 0;
    qint64 mvarSearchHitInHomeless = 0;
    qint64 mvarSearchHitOutMine = 0;
    qint64 mvarSearchHitOutOthers = 0;
    qint64 mvarSearchHitOutTTLDead = 0;
    bool mvarTransferFileOpen = false;
    qint16 mvarTransferFileNumber = 0;
    QString mvarTransferFileName;
    QByteArray mPushString;
    // Bytes still to skip of a message the message handler rejected before its payload had
    // all arrived.
    qint64 pendingSkip = 0;
    // The connection's bandwidth flag as the pool last set it.
    bool bandwidthProblem = false;
    // The control's written total at the last housekeeping tick that found the send backlog
    // above the close line; -1 when the last tick did not.
    qint64 stalledBacklogMark = -1;
    // The tick of the last message sent on the link, ours or forwarded; none before the first.
    std::optional<quint32> lastMessageSent;
    // A message handed to the link: its counts and the tick of the last one.
    void countSent(const QByteArray &message);
    // The tick of the first ping of ours that the peer has sent nothing since; none while it
    // has answered every one.
    std::optional<quint32> unansweredPingSince;
    // The written total while bytes wait to be written, and the tick since which it stands;
    // -1 while nothing waits.
    qint64 idleBacklogMark = -1;
    quint32 idleBacklogSince = 0;

    qint16 SocketType() const { return mvarSocketType; }
    void setSocketType(qint16 kind) { mvarSocketType = kind; }

    // Starts the reverse lookup of a dotted address, or of the peer when the text is empty.
    void LookupName(const QString &IPtoLookup);
    // Stores a resolved host name on the record the socket serves.
    void UpdateDNS(const QString &AlreadyResolvedName);

    // Sends one message on a negotiated messaging socket: 1 when the control took it, else 0.
    // A socket with more than BacklogClose bytes not yet written takes none (counted dropped).
    int SendAMessageNew(const QByteArray &MessageToSend);
    int SendAMessage(const cMSG &MessageToSend);
    // Sends a ping of our own and keeps its route, so that its pongs are taken as ours.
    bool SendMyPing(const std::optional<QByteArray> &ping);

    void ClearBuffer() { m_buffer.clear(); }
    qsizetype BufferSize() const { return m_buffer.size(); }
    const QByteArray &buffer() const { return m_buffer; }
    // Drops the first count bytes of the buffer.
    void consumeBuffer(qsizetype count) { m_buffer.remove(0, count); }

    // True while the message handler works on this socket.
    bool inMessageHandler() const { return m_inMessageHandler; }
    // True between our answer to a 0.6 connect and the peer's final block.
    bool awaitingHandshakeReply() const { return m_awaiting06Reply; }
    // The connection type an answered 0.6 handshake was admitted as.
    int admittedType() const { return m_admittedType; }

    void NewSocketData(const QByteArray &strSocketData);

private:
    // Where a block that ends in a marker stands in the buffer.
    enum class Block
    {
        Waiting,
        TooLong,
        Complete
    };
    Block waitForBlock(const QByteArray &marker, qsizetype cap, qsizetype *end = nullptr) const;
    // True once the block is complete; a block over the cap closes the stream as refused.
    bool blockComplete(const QByteArray &marker, qsizetype cap, qsizetype *end = nullptr);

    void outgoingHandshake();
    void classifyIncoming();
    void incomingConnect04();
    void incomingConnect06();
    void final06Block();
    void incomingUploadRequest();
    void pushAnswer();
    void uploadConnectionData();
    void downloadReply();
    void messagesArrived();
    void becomeIncomingConnection(int connType);
    // The type an incoming connect from the address is admitted as, counting the answered
    // 0.6 handshakes as the links they become; a refusal (the node is full, or takes no
    // incoming connections) is logged.
    int admit(const QString &address);
    // A node takes one link per address: true, and logged, when the address has one already.
    bool isSecondLink(const QString &address);
    void lookupPeerWhenWanted();
    void kill(int codeReason);

    frmSockets &m_pool;
    QByteArray m_buffer;
    bool m_inMessageHandler = false;
    bool m_awaiting06Reply = false;
    int m_admittedType = 0;
};
