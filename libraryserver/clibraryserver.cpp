#include "clibraryserver.h"

#include "cfiledb.h"
#include "cfiledbadaptor.h"

#include <QDBusServer>

cLibraryServer::cLibraryServer(const QString &programFolder, QObject *parent)
    : QObject(parent), m_fileDB(new cFileDB(programFolder, this)),
      m_firstClientTimer(new XTimer(this))
{
    CorvDB::registerTypes();
    new cFileDBAdaptor(m_fileDB);
    connect(m_firstClientTimer, &XTimer::Tick, this, [this] {
        m_firstClientTimer->setEnabled(false);
        emit finished();
    });
}

cLibraryServer::~cLibraryServer()
{
    for (const QDBusConnection &connection : std::as_const(m_connections))
        QDBusConnection::disconnectFromPeer(connection.name());
    // Qt's D-Bus thread deletes the listener's state after the listener, under a lock the
    // listener may still hold: the lock then lives in Qt's lock pool, which the end of the
    // process destroys before it stops that thread (an abort). The thread handles what it is
    // asked in order, so a request to it, to connect to nothing, returns once that is done.
    m_server.reset();
    QDBusConnection::connectToPeer(QString(), QString());
}

bool cLibraryServer::listen(const QString &address)
{
    m_server = std::make_unique<QDBusServer>(address);
    if (!m_server->isConnected()) {
        m_errorString = m_server->lastError().message();
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QDBusServer::newConnection, this, &cLibraryServer::onNewConnection);
    m_firstClientTimer->setInterval(FirstClientTimeoutMs);
    m_firstClientTimer->setEnabled(true);
    return true;
}

void cLibraryServer::onNewConnection(const QDBusConnection &connection)
{
    m_firstClientTimer->setEnabled(false);
    QDBusConnection peer(connection);
    if (!peer.registerObject(QString::fromLatin1(CorvDB::ObjectPath), m_fileDB,
                             QDBusConnection::ExportAdaptors)) {
        QDBusConnection::disconnectFromPeer(peer.name());
        return;
    }
    peer.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                 QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                 SLOT(onPeerDisconnected()));
    m_connections.append(peer);
}

void cLibraryServer::onPeerDisconnected()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->isConnected()) {
            ++it;
            continue;
        }
        QDBusConnection::disconnectFromPeer(it->name());
        it = m_connections.erase(it);
    }
    if (m_connections.isEmpty())
        emit finished();
}
