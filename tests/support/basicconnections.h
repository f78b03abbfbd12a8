#pragma once

#include "connectionreceiver.h"

#include <QHash>
#include <QObject>

class frmSockets;

// The smallest connection bookkeeping the socket pool can run with: one record per messaging
// connection, keyed by address and port, the counts admission needs, and a signal per event.
// No host cache and no flood: connections are made by hand (AddNewConnection).
class BasicConnections : public QObject, public ConnectionReceiver
{
    Q_OBJECT

public:
    static constexpr int TypeOutgoing = 1;

    struct Connection
    {
        int socketIndex = -1;
        int type = TypeIncoming;
        int status = StatusConnecting;
        QString hostName;
        bool bandwidthProblem = false;
    };

    // Starts from the AllowIncoming and MaximumHosts settings.
    explicit BasicConnections(QObject *parent = nullptr);

    void setAllowIncoming(bool allow) { m_allowIncoming = allow; }
    void setMaximumConnections(int maximum) { m_maximumConnections = maximum; }

    // Takes a socket of the pool and connects it out; false when the key is present already or
    // no socket is free.
    bool AddNewConnection(frmSockets &pool, const QString &host, quint16 port);
    // nullptr when no record has the key.
    const Connection *connection(const QString &key) const;

    bool AllowIncoming() const override { return m_allowIncoming; }
    int ConnectionsEstablished() const override;
    int MaximumConnections() const override { return m_maximumConnections; }
    int TempConnections() const override;
    bool ClosingMode() const override { return false; }
    bool hasLinkFrom(const QString &address) const override;
    bool AddIncomingConnection(const QString &hostKey, int socketIndex, int connType) override;
    void UpdateConnectionStatus(const QString &listKey, int newStatus) override;
    void KillaConnection(int socketIndex, int codeReason) override;
    int connType(const QString &listKey) const override;
    int connStatus(const QString &listKey) const override;
    void setBWProblem(const QString &listKey, bool problem) override;
    qint32 hostCacheCount() const override { return 0; }
    void setHostName(const QString &listKey, const QString &name) override;
    void FloodFromCatcher() override {}
    void CloseAfterFinishTransfers() override {}

signals:
    void statusChanged(const QString &key, int socketIndex, int status);
    void connectionClosed(const QString &key, int socketIndex, int reason);
    void hostNameResolved(const QString &key, const QString &name);

private:
    bool m_allowIncoming;
    int m_maximumConnections;
    QHash<QString, Connection> m_connections;
};
