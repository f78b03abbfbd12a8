#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextStream>

class BasicConnections;
class frmSockets;

// Prints one line per connection event and per message on standard output, flushed at once,
// so that tests (and people) can follow a node:
//   listening 127.0.0.2:6346
//   accepted socket 0 from 127.0.0.3
//   rejected 127.0.0.9 blocked
//   connection 127.0.0.3:6346 socket 0 connected
//   closed 127.0.0.3:6346 socket 0 reason 10000
//   recv ping socket 0 ttl 7 hops 0 length 0
//   sent ping socket 0 ttl 7 hops 0 length 0
//   drop 0x05 socket 0 ttl 7 hops 0 length 70000
class NodeLog : public QObject
{
    Q_OBJECT

public:
    NodeLog(frmSockets &pool, BasicConnections &connections, QObject *parent = nullptr);

    void line(const QString &text);
    // direction is "recv", "sent" or "drop"; the message starts with its 23-byte header.
    void message(const char *direction, int socketIndex, const QByteArray &message);

private:
    QTextStream m_out;
};
