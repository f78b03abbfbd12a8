/*
 * Keeps connection records in a hash under the text "address:port" and reports changes through
 * signals. An outgoing record is entered as connecting before the pool dials, an incoming one as
 * connected; UpdateConnectionStatus() then moves the status on and KillaConnection() removes the
 * record. Calls find a record by its key or by its socket index, so both must stay the same while
 * it lives.
 */
#include "basicconnections.h"

#include "csocket.h"
#include "frmsockets.h"
#include "globals.h"

namespace {

QString addressOf(const QString &key)
{
    return key.section(QLatin1Char(':'), 0, 0);
}

} // namespace

// The two settings are copied once; a later change to the globals has no effect here, only the
// setters do.
BasicConnections::BasicConnections(QObject *parent)
    : QObject(parent), m_allowIncoming(globals().AllowIncoming),
      m_maximumConnections(globals().MaximumHosts)
{
}

bool BasicConnections::AddNewConnection(frmSockets &pool, const QString &host, quint16 port)
{
    const QString key = host + QLatin1Char(':') + QString::number(port);
    // Checked before a socket is taken, so a refused duplicate uses up no slot.
    if (m_connections.contains(key))
        return false;
    const int index = pool.GetNewSocket();
    if (index < 0)
        return false;
    cSocket *socket = pool.Sockets(index);
    socket->setSocketType(cSocket::KindOutgoing);
    socket->mvarListKey = key;
    // Record and signal come before the dialling, so that a status or failure reported during
    // connectSocket() already finds the record.
    m_connections.insert(key, Connection{index, TypeOutgoing, StatusConnecting, {}, false});
    emit statusChanged(key, index, StatusConnecting);
    pool.connectSocket(index, host, port);
    return true;
}

const BasicConnections::Connection *BasicConnections::connection(const QString &key) const
{
    const auto found = m_connections.constFind(key);
    // The pointer is good only until the hash is next changed.
    return found == m_connections.cend() ? nullptr : &found.value();
}

int BasicConnections::ConnectionsEstablished() const
{
    int count = 0;
    // Helper links are left out here and counted by TempConnections() instead.
    for (const Connection &connection : m_connections)
        if (connection.status == StatusConnected && connection.type != TypeHelper)
            ++count;
    return count;
}

int BasicConnections::TempConnections() const
{
    int count = 0;
    for (const Connection &connection : m_connections)
        if (connection.type == TypeHelper)
            ++count;
    return count;
}

bool BasicConnections::hasLinkFrom(const QString &address) const
{
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (addressOf(it.key()) == address)
            return true;
    return false;
}

bool BasicConnections::AddIncomingConnection(const QString &hostKey, int socketIndex, int connType)
{
    if (hasLinkFrom(addressOf(hostKey)))
        return false;
    m_connections.insert(hostKey, Connection{socketIndex, connType, StatusConnected, {}, false});
    emit statusChanged(hostKey, socketIndex, StatusConnected);
    return true;
}

void BasicConnections::UpdateConnectionStatus(const QString &listKey, int newStatus)
{
    const auto found = m_connections.find(listKey);
    // An unknown key or an unchanged status gives no signal.
    if (found == m_connections.end() || found->status == newStatus)
        return;
    found->status = newStatus;
    emit statusChanged(listKey, found->socketIndex, newStatus);
}

void BasicConnections::KillaConnection(int socketIndex, int codeReason)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->socketIndex != socketIndex)
            continue;
        // The key is copied because erasing ends the iterator. The record is gone before the
        // signal, so a slot no longer finds it, and the loop must not go on afterwards.
        const QString key = it.key();
        m_connections.erase(it);
        emit connectionClosed(key, socketIndex, codeReason);
        return;
    }
}

int BasicConnections::connType(const QString &listKey) const
{
    const Connection *found = connection(listKey);
    return found ? found->type : -1;
}

int BasicConnections::connStatus(const QString &listKey) const
{
    const Connection *found = connection(listKey);
    return found ? found->status : -1;
}

void BasicConnections::setBWProblem(const QString &listKey, bool problem)
{
    const auto found = m_connections.find(listKey);
    if (found != m_connections.end())
        found->bandwidthProblem = problem;
}

void BasicConnections::setHostName(const QString &listKey, const QString &name)
{
    const auto found = m_connections.find(listKey);
    if (found == m_connections.end())
        return;
    found->hostName = name;
    emit hostNameResolved(listKey, name);
}
