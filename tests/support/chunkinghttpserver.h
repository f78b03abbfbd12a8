#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// The HTTP side of today's servents on 127.0.0.1: every GET gets at most one chunk of the
// file, from the start its Range asks for (0 without one), as a 206 with Content-Range and
// Content-Length. Keeping connections, it answers HTTP/1.1 and waits on the connection for
// the next request; otherwise it answers HTTP/1.0 without a Connection header and still
// leaves the connection open, as a lingering server does.
class ChunkingHttpServer : public QObject
{
    Q_OBJECT

public:
    ChunkingHttpServer(const QByteArray &file, qint64 chunk, bool keepsConnections);

    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    // The request heads in the order they came.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void accept();
    void serve(QTcpSocket *socket);
    QByteArray reply(const QByteArray &request) const;

    QTcpServer m_server;
    QByteArray m_file;
    qint64 m_chunk;
    bool m_keepsConnections;
    int m_connections = 0;
    QList<QByteArray> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
