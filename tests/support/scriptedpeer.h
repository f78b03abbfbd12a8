#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// A raw TCP peer on the loopback that a test scripts byte by byte: it sends exactly what the
// test gives it and collects everything it receives. Waits end on the socket's signals or a
// time-out, never on a fixed sleep.
class ScriptedPeer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 20000;

    // Connects out to the node from the given local address.
    ScriptedPeer(const QHostAddress &local, const QHostAddress &remote, quint16 port);
    // Takes a connection a ScriptedServer accepted.
    explicit ScriptedPeer(QTcpSocket *accepted);
    ~ScriptedPeer() override;

    bool waitConnected(int timeoutMs = DefaultTimeoutMs);
    void send(const QByteArray &bytes);
    // Everything received so far.
    QByteArray received() const { return m_received; }
    // Waits until at least count bytes have come in.
    bool waitForBytes(qsizetype count, int timeoutMs = DefaultTimeoutMs);
    // Waits until the received bytes contain the text.
    bool waitFor(const QByteArray &text, int timeoutMs = DefaultTimeoutMs);
    // Waits until the node has closed the connection.
    bool waitClosed(int timeoutMs = DefaultTimeoutMs);
    bool isClosed() const { return m_closed; }
    // Ends the connection in order (FIN after what was sent), or at once with a reset.
    void closeConnection();
    void resetConnection();
    // Stops taking bytes off the connection, so the node's sends back up.
    void stopReading();
    quint16 localPort() const { return m_socket->localPort(); }

signals:
    // Bytes came in and were added to received().
    void dataReceived();

private:
    void wire();
    void readAvailable();
    bool waitUntil(const std::function<bool()> &done, int timeoutMs);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_closed = false;
    bool m_reading = true;
};

// A raw listener on the loopback for the node's outgoing connections.
class ScriptedServer : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedServer(const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    // The next connection the node made, or nullptr on time-out.
    std::unique_ptr<ScriptedPeer> waitForPeer(int timeoutMs = ScriptedPeer::DefaultTimeoutMs);

private:
    QTcpServer m_server;
};

// A loopback port held bound without listening: a connection to it is refused, and nothing
// else can take it while the object lives.
class ClosedPort
{
public:
    explicit ClosedPort(const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};
