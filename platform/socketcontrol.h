#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpSocket;

// One TCP socket control of the socket pool: a QTcpSocket with the events the pool acts on.
//
// - connected: the outgoing connection is up.
// - dataArrival: bytes wait to be read with getData(). The control keeps at most ReadBuffer
//   bytes read from the system; the rest stays with the system, so a sender that outpaces
//   the reader is slowed down by TCP instead of filling memory.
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
    static constexpr qint64 ReadBuffer = 65536;

    // How long a closed connection may take to hand its last bytes to the peer.
    static constexpr int DrainLimitMs = 10000;

    explicit SocketControl(QObject *parent = nullptr);
    ~SocketControl() override;

    // The local address outgoing connections bind to; a null address lets the system choose.
    void setLocalAddress(const QHostAddress &address) { m_localAddress = address; }

    // 0 closed, 1 looking up or connecting, 2 connected.
    int state() const;
    void close();
    // The end of an answer: once the queued bytes have gone, sends the end of the stream and
    // reads and drops what the peer still sends until it closes too (or DrainLimitMs pass),
    // so the peer gets every byte instead of a reset. The control reads closed at once.
    void closeGracefully();
    void connectTo(const QString &host, quint16 port);
    // Takes over a connection the listener accepted.
    void accept(QTcpSocket *socket);

    QString remoteHostIp() const;
    quint16 remotePort() const;
    quint16 localPort() const;

    // While paused getData() gives nothing, bytesAvailable() reads 0 and no data arrives;
    // resuming raises dataArrival for what waits. The next connection starts unpaused.
    void setReadPaused(bool paused);
    bool readPaused() const { return m_readPaused; }
    // Reports a reset by the peer as error(ErrorReset) instead of closed(), where an orderly
    // close and a reset look the same to a reader (a transfer that ends with the close).
    // Applies to the current connection only.
    void setTellResets(bool tell);

    // At most maxBytes of the bytes received; the rest waits for the next call.
    QByteArray getData(qint64 maxBytes);
    qint64 bytesAvailable() const;
    // False when the control is not connected; the bytes are then dropped.
    virtual bool sendData(const QByteArray &data);
    // The bytes queued and not yet handed to the system.
    virtual qint64 bytesToWrite() const;
    // Hands the system as many queued bytes as it takes now, without waiting.
    void flush();
    // All bytes handed to the system since the control was created.
    virtual qint64 bytesWrittenTotal() const { return m_writtenTotal; }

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
    qint64 m_writtenTotal = 0;
};
