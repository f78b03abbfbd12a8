#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpSocket;

// One TCP socket control of the socket pool: a QTcpSocket with the events the pool acts on.
//
// - connected: the outgoing connection is up.
// - dataArrival: bytes wait to be read with getData().
// - sendProgress / sendComplete: some bytes went out; bytesRemaining still wait in the control.
// - error: a failure, numbered like the classic socket errors (10061 refused, 10060 timed out,
//   10054 reset, ...). A close by the peer is reported as closed(), never as an error.
// - closed: the peer closed the connection.
//
// Only one of error() and closed() is raised per connection, and none after close(). close()
// lets queued bytes drain in the background, so the control reads closed at once and can take
// the next connection.
class SocketControl : public QObject
{
    Q_OBJECT

public:
    // Socket error numbers that callers act on.
    static constexpr int ErrorAborted = 10053;
    static constexpr int ErrorReset = 10054;
    static constexpr int ErrorTimedOut = 10060;
    static constexpr int ErrorRefused = 10061;

    explicit SocketControl(QObject *parent = nullptr);
    ~SocketControl() override;

    // The local address outgoing connections bind to; a null address lets the system choose.
    void setLocalAddress(const QHostAddress &address) { m_localAddress = address; }

    // 0 closed, 1 looking up or connecting, 2 connected.
    int state() const;
    void close();
    void connectTo(const QString &host, quint16 port);
    // Takes over a connection the listener accepted.
    void accept(QTcpSocket *socket);

    QString remoteHostIp() const;
    quint16 remotePort() const;
    quint16 localPort() const;

    // At most this many bytes wait in the control unread; the peer is slowed by TCP beyond
    // that. 0 for no bound. Applies to the current connection only.
    void setReadBufferSize(qint64 size);
    // While paused getData() gives nothing and no data arrives; resuming raises dataArrival
    // for what waits. The next connection starts unpaused.
    void setReadPaused(bool paused);
    bool readPaused() const { return m_readPaused; }
    // Reports a reset by the peer as error(ErrorReset) instead of closed(), where an orderly
    // close and a reset look the same to a reader (a transfer that ends with the close).
    // Applies to the current connection only.
    void setTellResets(bool tell);

    QByteArray getData();
    // False when the control is not connected; the bytes are then dropped.
    bool sendData(const QByteArray &data);
    qint64 bytesToWrite() const;

    // Dotted IPv4 text of an address; an IPv4-mapped IPv6 address is turned into its IPv4 form.
    static QString dottedAddress(const QHostAddress &address);

signals:
    void connected();
    void dataArrival(qint64 bytesTotal);
    void sendProgress(qint64 bytesSent, qint64 bytesRemaining);
    void sendComplete();
    void error(int number, const QString &description);
    void closed();

private:
    void adopt(QTcpSocket *socket);
    void onError();
    void onDisconnected();
    void onBytesWritten(qint64 bytes);

    QPointer<QTcpSocket> m_socket;
    QHostAddress m_localAddress;
    // error() or closed() has been raised for the current connection.
    bool m_endReported = false;
    bool m_readPaused = false;
    // A second descriptor of the connection, kept open so that its state can be read once
    // the stream has ended; -1 for none.
    int m_watchDescriptor = -1;
    bool m_tellResets = false;
    void watchDescriptor();
    void dropWatch();
    bool endedByReset() const;
};
