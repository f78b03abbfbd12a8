/*
 * Runs one QTcpSocket at a time and turns its signals into the control's own. connectTo() and
 * accept() first close the previous socket, then hand the new one to adopt(), which resets the
 * flags of the connection and connects the handlers. The end comes through onError() or
 * onDisconnected(), and m_endReported lets only the first of them raise a signal. Both ways of
 * closing clear m_socket at once and leave the old socket to finish by itself.
 */
#include "socketcontrol.h"

#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketControl::ErrorRefused;
    case QAbstractSocket::SocketTimeoutError:
        return SocketControl::ErrorTimedOut;
    case QAbstractSocket::NetworkError:
        return SocketControl::ErrorReset;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    // A kind not listed, such as a proxy or TLS failure, is told as aborted. A close by the peer
    // does not get here: onError() takes it out first.
    default:
        return SocketControl::ErrorAborted;
    }
}

// Gnutella messages are small and each one is due at once: Nagle's wait for the peer's
// acknowledgement would hold a reply back until the peer next sends.
void sendWithoutDelay(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

} // namespace

SocketControl::SocketControl(QObject *parent) : QObject(parent) {}

SocketControl::~SocketControl()
{
    // The watch descriptor is a plain system one that no QObject closes; the socket goes as a
    // child of this object.
    dropWatch();
}

int SocketControl::state() const
{
    if (!m_socket)
        return 0;
    switch (m_socket->state()) {
    case QAbstractSocket::ConnectedState:
        return 2;
    case QAbstractSocket::UnconnectedState:
    // A closing socket may still hold queued bytes, but it counts as closed, so sendData() refuses
    // more.
    case QAbstractSocket::ClosingState:
        return 0;
    default:
        return 1;
    }
}

void SocketControl::close()
{
    // While a duplicate descriptor is open, closing the socket's own would not end the connection.
    dropWatch();
    QTcpSocket *socket = m_socket;
    m_socket.clear();
    if (!socket)
        return;
    // From here the old socket's signals no longer reach this control, so abort() below raises
    // neither error() nor closed().
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0) {
        // Let an answer sent just before the close (a refusal, say) reach the peer.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so the timer lapses if the socket is deleted sooner.
        // It also stays a child of the control, whose destruction cuts the drain short.
        QTimer::singleShot(DrainLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->disconnectFromHost();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void SocketControl::closeGracefully()
{
    dropWatch();
    QTcpSocket *socket = m_socket;
    m_socket.clear();
    if (!socket)
        return;
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Several of these endings may run for one socket; a repeated deleteLater() does no harm.
    const auto finish = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // Ends only the sending side, so reading goes on. It waits for Qt's own queue to empty, since
    // bytes still there could not be sent after the shutdown.
    const auto endStream = [socket] {
        if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QIODevice::bytesWritten, socket, endStream);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket, finish);
    QTimer::singleShot(DrainLimitMs, socket, finish);
    // Empties what was buffered before the handlers were connected; a full read buffer would keep
    // Qt from reading on to the peer's close.
    socket->readAll();
    // With nothing queued no bytesWritten would come, so the stream is ended now.
    endStream();
}

void SocketControl::connectTo(const QString &host, quint16 port)
{
    close();
    auto *socket = new QTcpSocket(this);
    adopt(socket);
    if (!m_localAddress.isNull())
        socket->bind(m_localAddress);
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void SocketControl::accept(QTcpSocket *socket)
{
    close();
    socket->setParent(this);
    adopt(socket);
    // An accepted socket is connected already and will not emit connected, where an outgoing one
    // gets this option.
    sendWithoutDelay(socket);
    // Bytes that came with the connection were read by no one yet.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, guard = QPointer<QTcpSocket>(socket)] {
            // Run later from the event loop: by then the connection may be closed, replaced or
            // already read.
            if (guard && guard == m_socket && guard->bytesAvailable() > 0)
                emit dataArrival(guard->bytesAvailable());
        });
}

void SocketControl::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    m_endReported = false;
    m_readPaused = false;
    // Cleared for each connection, so setTellResets() must be called after connectTo() or
    // accept().
    m_tellResets = false;
    dropWatch();
    socket->setReadBufferSize(ReadBuffer);
    connect(socket, &QAbstractSocket::connected, this, [this] {
        sendWithoutDelay(m_socket);
        // Does nothing unless setTellResets() was called while the connection was still being
        // made.
        watchDescriptor();
        emit connected();
    });
    connect(socket, &QIODevice::readyRead, this, [this] {
        // While paused, bytes still gather in the socket up to ReadBuffer; setReadPaused(false)
        // announces them.
        if (!m_readPaused)
            emit dataArrival(m_socket ? m_socket->bytesAvailable() : 0);
    });
    connect(socket, &QIODevice::bytesWritten, this, &SocketControl::onBytesWritten);
    connect(socket, &QAbstractSocket::errorOccurred, this, &SocketControl::onError);
    connect(socket, &QAbstractSocket::disconnected, this, &SocketControl::onDisconnected);
}

void SocketControl::onError()
{
    if (!m_socket || m_endReported)
        return;
    const QAbstractSocket::SocketError code = m_socket->error();
    // Qt gives a close by the peer as an error as well as a disconnect; the first to come reports
    // it, the second finds m_endReported set.
    if (code == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    // Set before the signal: a slot may start the next connection, for which adopt() clears the
    // flag again.
    m_endReported = true;
    dropWatch();
    emit error(socketErrorNumber(code), m_socket->errorString());
}

void SocketControl::onDisconnected()
{
    if (!m_socket || m_endReported)
        return;
    m_endReported = true;
    // Asked before dropWatch(), as without the descriptor the answer is always false.
    const bool reset = endedByReset();
    dropWatch();
    if (reset)
        emit error(ErrorReset, QStringLiteral("Connection reset by peer"));
    else
        emit closed();
}

void SocketControl::setTellResets(bool tell)
{
    m_tellResets = tell;
    watchDescriptor();
}

void SocketControl::watchDescriptor()
{
    // Called both on connecting and from setTellResets(), in either order; the duplicate is made
    // once both conditions hold, and not a second time.
    if (!m_tellResets || m_watchDescriptor >= 0 || !m_socket ||
        m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // If this fails the value is -1, and a reset is then reported as closed().
    m_watchDescriptor = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
}

void SocketControl::dropWatch()
{
    if (m_watchDescriptor >= 0)
        ::close(m_watchDescriptor);
    m_watchDescriptor = -1;
}

bool SocketControl::endedByReset() const
{
    // After the peer's FIN the connection waits for our close; after a reset it is gone.
    tcp_info info{};
    socklen_t length = sizeof info;
    return m_watchDescriptor >= 0 &&
           ::getsockopt(m_watchDescriptor, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           info.tcpi_state == TCP_CLOSE;
}

void SocketControl::onBytesWritten(qint64 bytes)
{
    m_writtenTotal += bytes;
    // The virtual call lets a subclass count bytes it queues itself, so sendComplete() waits for
    // those too.
    const qint64 remaining = bytesToWrite();
    emit sendProgress(bytes, remaining);
    // m_socket is looked at again because a slot of sendProgress() may have closed the control.
    if (remaining == 0 && m_socket)
        emit sendComplete();
}

QString SocketControl::remoteHostIp() const
{
    return m_socket ? dottedAddress(m_socket->peerAddress()) : QString();
}

quint16 SocketControl::remotePort() const
{
    return m_socket ? m_socket->peerPort() : 0;
}

quint16 SocketControl::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void SocketControl::setReadPaused(bool paused)
{
    if (m_readPaused == paused)
        return;
    m_readPaused = paused;
    // Bytes already buffered bring no new readyRead, so they are announced here, from the event
    // loop and not inside the caller's call.
    if (!paused && m_socket && m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, guard = QPointer<QTcpSocket>(m_socket)] {
            if (guard && guard == m_socket && !m_readPaused && guard->bytesAvailable() > 0)
                emit dataArrival(guard->bytesAvailable());
        });
}

QByteArray SocketControl::getData(qint64 maxBytes)
{
    return m_socket && !m_readPaused ? m_socket->read(maxBytes) : QByteArray();
}

qint64 SocketControl::bytesAvailable() const
{
    return m_socket && !m_readPaused ? m_socket->bytesAvailable() : 0;
}

bool SocketControl::sendData(const QByteArray &data)
{
    if (state() != 2)
        return false;
    // True means the bytes were queued, not that the peer has them.
    return m_socket->write(data) == data.size();
}

qint64 SocketControl::bytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void SocketControl::flush()
{
    if (m_socket)
        m_socket->flush();
}

QString SocketControl::dottedAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // An address with no IPv4 form keeps its own text.
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
