#pragma once

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A POP3 server on 127.0.0.1 that answers each command from a script, for the server
// behaviours a real server will not show: replies cut into single bytes, silence, a drop in
// the middle of a reply, endless or oversized data, odd counts.
class ScriptedPop3Server : public QObject
{
public:
    enum class Mode
    {
        Whole,
        ByteByByte,
        Silence,   // never answers
        ThenClose, // answers, then closes the connection
        Endless,   // the reply, then listing lines until the client goes
        NoLineEnd  // the reply, then 10 MiB without CR LF
    };
    struct Reply
    {
        QByteArray bytes;
        Mode mode = Mode::Whole;
    };

    ScriptedPop3Server()
    {
        m_replies.insert("", {"+OK scripted ready\r\n"});
        m_replies.insert("USER", {"+OK\r\n"});
        m_replies.insert("PASS", {"+OK\r\n"});
        m_replies.insert("STAT", {"+OK 2 200\r\n"});
        m_replies.insert("LAST", {"-ERR no LAST\r\n"});
        m_replies.insert("UIDL", {"+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n"});
        m_replies.insert("TOP", {"+OK\r\nSubject: scripted\r\n\r\n.\r\n"});
        m_replies.insert("QUIT", {"+OK bye\r\n", Mode::ThenClose});
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    void setReply(const QByteArray &verb, const Reply &reply) { m_replies.insert(verb, reply); }
    // Every reply of this server cut into single bytes.
    void setAllByteByByte(bool on) { m_byteByByte = on; }
    QList<QByteArray> commands() const { return m_commands; }
    int connections() const { return m_connections; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->setParent(this);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            answer(socket, "");
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        qsizetype end;
        while ((end = buffer.indexOf("\r\n")) >= 0) {
            const QByteArray command = buffer.left(end);
            buffer.remove(0, end + 2);
            m_commands.append(command);
            answer(socket, command.split(' ').value(0).toUpper());
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &verb)
    {
        Reply reply = m_replies.value(verb, {"-ERR unknown\r\n"});
        if (m_byteByByte && reply.mode == Mode::Whole)
            reply.mode = Mode::ByteByByte;
        switch (reply.mode) {
        case Mode::Silence:
            return;
        case Mode::ByteByByte:
            return sendBytes(socket, reply.bytes);
        case Mode::Whole:
            socket->write(reply.bytes);
            return;
        case Mode::ThenClose:
            socket->write(reply.bytes);
            socket->disconnectFromHost();
            return;
        case Mode::NoLineEnd:
            socket->write(reply.bytes);
            socket->write(QByteArray(10 * 1024 * 1024, 'x'));
            return;
        case Mode::Endless:
            socket->write(reply.bytes);
            feedEndless(socket);
            connect(socket, &QTcpSocket::bytesWritten, this,
                    [this, socket] { feedEndless(socket); });
            return;
        }
    }

    // Keeps about a megabyte queued, so the test's memory stays bounded too.
    void feedEndless(QTcpSocket *socket)
    {
        static const QByteArray line = "1 " + QByteArray(60, 'u') + "\r\n";
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 1024 * 1024)
            socket->write(line.repeated(1024));
    }

    void sendBytes(QTcpSocket *socket, const QByteArray &bytes)
    {
        QPointer<QTcpSocket> target(socket);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            QTimer::singleShot(int(i), this, [target, byte = bytes.mid(i, 1)] {
                if (target) {
                    target->write(byte);
                    target->flush();
                }
            });
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_commands;
    int m_connections = 0;
    bool m_byteByByte = false;
};
