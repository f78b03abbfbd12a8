/*
 * Serves one byte array over HTTP on a loopback port the system picks, at most one chunk per
 * request. Incoming bytes collect per socket until a blank line ends a request head; the head is
 * then logged and answered. A socket's buffer lives until it disconnects, so a head may arrive in
 * pieces.
 */
#include "chunkinghttpserver.h"

#include <QTcpSocket>

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");

// The start of "Range: bytes=a-"; 0 without one.
qint64 rangeStart(const QByteArray &request)
{
    const QByteArray lower = request.toLower();
    const qsizetype at = lower.indexOf("\r\nrange: bytes=");
    if (at < 0)
        return 0;
    // sizeof counts the terminating NUL, hence the minus one: the number starts 15 bytes behind
    // the match.
    const qsizetype from = at + qsizetype(sizeof "\r\nrange: bytes=") - 1;
    return lower.mid(from, lower.indexOf('-', from) - from).toLongLong();
}

} // namespace

ChunkingHttpServer::ChunkingHttpServer(const QByteArray &file, qint64 chunk, bool keepsConnections)
    : m_file(file), m_chunk(chunk), m_keepsConnections(keepsConnections)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ChunkingHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

void ChunkingHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // here.
        serve(socket);
    }
}

void ChunkingHttpServer::serve(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring several heads or half of one; an unfinished head stays in the buffer.
    for (qsizetype end = buffer.indexOf(CrLf + CrLf); end >= 0; end = buffer.indexOf(CrLf + CrLf)) {
        const QByteArray request = buffer.left(end + 4);
        buffer.remove(0, end + 4);
        m_requests.append(request);
        socket->write(reply(request));
    }
}

QByteArray ChunkingHttpServer::reply(const QByteArray &request) const
{
    const qint64 size = m_file.size();
    const qint64 start = rangeStart(request);
    // An empty file ends up here too, as start 0 is not below size 0.
    if (start >= size)
        return "HTTP/1.1 416 Range Not Satisfiable" + CrLf + "Content-Range: bytes */" +
               QByteArray::number(size) + CrLf + "Content-Length: 0" + CrLf + CrLf;
    // The last byte is inclusive: with 250 bytes, chunks of 100 and start 200 it is 249, so the
    // length is 50.
    const qint64 last = qMin(start + m_chunk, size) - 1;
    const QByteArray status = m_keepsConnections
                                  ? QByteArrayLiteral("HTTP/1.1 206 Partial Content")
                                  : QByteArrayLiteral("HTTP/1.0 206 Partial Content");
    return status + CrLf + "Server: Chunking 1.0" + CrLf + "Content-Range: bytes " +
           QByteArray::number(start) + '-' + QByteArray::number(last) + '/' +
           QByteArray::number(size) + CrLf +
           "Content-Length: " + QByteArray::number(last - start + 1) + CrLf + CrLf +
           m_file.mid(start, last - start + 1);
}
