#pragma once

#include <QString>

// Answered 0.6 handshakes that await the peer's final block, by the type they were admitted
// as: each becomes a connection of that type, so admission counts it already.
struct PendingLinks
{
    int incoming = 0;
    int helpers = 0;
};

// What the socket pool asks of the connection records: admission of incoming connects,
// status changes, the close bookkeeping and the housekeeping's last step. The connection
// manager implements it.
class ConnectionReceiver
{
public:
    // Connection types the stream handler hands over, and "not admitted".
    static constexpr int TypeIncoming = 0;
    static constexpr int TypeHelper = 5;
    static constexpr int NotAdmitted = -1;
    // Connection statuses.
    static constexpr int StatusConnected = 0;
    static constexpr int StatusHandshaking = 1;
    static constexpr int StatusConnecting = 2;
    static constexpr int StatusClosed = 3;
    // Helper connections answered at once while the limit is reached.
    static constexpr int MaximumHelpers = 3;

    virtual ~ConnectionReceiver() = default;

    virtual bool AllowIncoming() const = 0;
    virtual int ConnectionsEstablished() const = 0;
    virtual int MaximumConnections() const = 0;
    virtual int TempConnections() const = 0;
    // Finish-transfers mode: no new connections, the program ends once transfers are done.
    virtual bool ClosingMode() const = 0;

    // The type an incoming connect (0.4 or 0.6) from this address is admitted as, or
    // NotAdmitted: allowed incoming at all, then always-allowed hosts and the connection limit,
    // then a few helper connections.
    virtual int admitIncoming(const QString &address, const PendingLinks &pending = {}) const;

    // Whether a connection from or to the address holds a socket (connecting, handshaking or
    // connected): a second link from there is refused.
    virtual bool hasLinkFrom(const QString &address) const = 0;
    // False refuses the connection (for instance a second one from the same address).
    virtual bool AddIncomingConnection(const QString &hostKey, int socketIndex, int connType) = 0;
    virtual void UpdateConnectionStatus(const QString &listKey, int newStatus) = 0;
    // The close bookkeeping of a messaging socket, run before the slot gets a fresh record.
    virtual void KillaConnection(int socketIndex, int codeReason) = 0;
    // -1 when no record has the key.
    virtual int connType(const QString &listKey) const = 0;
    virtual int connStatus(const QString &listKey) const = 0;
    // True while the connection's socket has too many bytes waiting to be sent.
    virtual void setBWProblem(const QString &listKey, bool problem) = 0;
    // Hosts in the host cache: the own ping's TTL depends on it.
    virtual qint32 hostCacheCount() const = 0;
    // A resolved host name of the peer.
    virtual void setHostName(const QString &listKey, const QString &name) = 0;

    // The housekeeping's last step: top the connections up, or in closing mode end the
    // program once no download or upload is left.
    virtual void FloodFromCatcher() = 0;
    virtual void CloseAfterFinishTransfers() = 0;
};
