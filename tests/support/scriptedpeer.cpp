/*
 * Drives TCP connections from a test on Qt's event loop. Signals move incoming bytes into
 * m_received and set m_closed, and ScriptedPeer's waits check a condition on that state or the
 * socket through waitUntil. The nested loops let other objects in the thread work during a wait.
 * ScriptedServer hands each accepted socket to a new peer.
 */
#include "scriptedpeer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/socket.h>

ScriptedPeer::ScriptedPeer(const QHostAddress &local, const QHostAddress &remote, quint16 port)
    : m_socket(std::make_unique<QTcpSocket>())
{
    wire();
    m_socket->bind(local);
    m_socket->connectToHost(remote, port);
}

ScriptedPeer::ScriptedPeer(QTcpSocket *accepted) : m_socket(accepted)
{
    // An accepted socket is a child of its server; without this, both the server and m_socket
    // would delete it.
    m_socket->setParent(nullptr);
    wire();
    // Bytes that came in before wire() connected the signal would not be announced again.
    readAvailable();
}

ScriptedPeer::~ScriptedPeer()
{
    // The abort can emit disconnected, whose handler must not run on a peer being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void ScriptedPeer::wire()
{
    connect(m_socket.get(), &QIODevice::readyRead, this, &ScriptedPeer::readAvailable);
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, [this] {
        // The last bytes are taken first, so whoever sees m_closed set also finds them in
        // received().
        readAvailable();
        m_closed = true;
    });
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, [this] {
        // A refused connection never emits disconnected, so it is marked closed here.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            m_closed = true;
    });
}

void ScriptedPeer::readAvailable()
{
    if (!m_reading)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    m_received.append(bytes);
    emit dataReceived();
}

bool ScriptedPeer::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        // Wakes at least every 20 ms to check again, and never waits 0: 5000 ms left gives 20, 0
        // left gives 1.
        QTimer::singleShot(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 20)), &loop,
                           &QEventLoop::quit);
        connect(m_socket.get(), &QIODevice::readyRead, &loop, &QEventLoop::quit);
        connect(m_socket.get(), &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool ScriptedPeer::waitConnected(int timeoutMs)
{
    return waitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; },
                     timeoutMs);
}

void ScriptedPeer::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

bool ScriptedPeer::waitForBytes(qsizetype count, int timeoutMs)
{
    return waitUntil([this, count] { return m_received.size() >= count; }, timeoutMs);
}

bool ScriptedPeer::waitFor(const QByteArray &text, int timeoutMs)
{
    return waitUntil([this, &text] { return m_received.contains(text); }, timeoutMs);
}

bool ScriptedPeer::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return m_closed; }, timeoutMs);
}

void ScriptedPeer::closeConnection()
{
    m_socket->flush();
    m_socket->disconnectFromHost();
}

void ScriptedPeer::resetConnection()
{
    // A zero linger time makes the close send RST instead of FIN.
    const linger abortive{1, 0};
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                 sizeof abortive);
    m_socket->abort();
}

void ScriptedPeer::stopReading()
{
    m_reading = false;
    // Clearing the flag is not enough, as Qt would go on filling its own buffer; with a limit of 1
    // byte the system's buffer fills up instead.
    m_socket->setReadBufferSize(1);
}

ScriptedServer::ScriptedServer(const QHostAddress &address)
{
    m_server.listen(address, 0);
}

std::unique_ptr<ScriptedPeer> ScriptedServer::waitForPeer(int timeoutMs)
{
    // A connection already pending has had its newConnection signal, so the loop would sit out the
    // whole time-out for it.
    if (!m_server.hasPendingConnections() && !m_server.waitForNewConnection(0)) {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        connect(&m_server, &QTcpServer::newConnection, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QTcpSocket *accepted = m_server.nextPendingConnection();
    return accepted ? std::make_unique<ScriptedPeer>(accepted) : nullptr;
}

ClosedPort::ClosedPort(const QHostAddress &address)
{
    // Port 0 lets the system pick one, which port() reports.
    m_socket.bind(address, 0, QAbstractSocket::DontShareAddress);
}
