#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextStream>

#include <optional>

class MessageRouter;
class cLibrary;
class cUploadManager;
class cConnectionManager;
class frmSockets;

// Prints one line per connection event, and with showMessages() per message, on standard
// output, flushed at once, so that tests (and people) can follow a node:
//   listening 127.0.0.2:6346
//   accepted socket 0 from 127.0.0.3
//   rejected 127.0.0.9 blocked
//   push refused for 192.168.0.5:6346 from 127.0.0.3:6346 socket 0 reason private address, ...
//   host refused 192.168.0.9:6346 reason private address, ...
//   connection 127.0.0.3:6346 socket 0 connected
//   closed 127.0.0.3:6346 socket 0 reason 10000
//   recv ping socket 0 ttl 7 hops 0 length 0
//   sent ping socket 0 ttl 7 hops 0 length 0
//   drop query socket 0 ttl 7 hops 0 length 12 reason repeat
//   bye socket 0 code 200 text Shutting down
//   light 3 state 1 blink 0
//   search good
// The node's receivers add lines of their own (library, hit, spy, monitor, push for me).
class NodeLog : public QObject
{
    Q_OBJECT

public:
    NodeLog(frmSockets &pool, cConnectionManager &connections, MessageRouter &router,
            QObject *parent = nullptr);

    void line(const QString &text);
    // A line for every message received, sent and dropped from now on.
    void showMessages(frmSockets &pool, MessageRouter &router);
    bool showsMessages() const { return m_showsMessages; }
    // The library server's side: finished scans and our answers to queries.
    //   library scanned 3
    //   library reply socket 0 length 152
    //   library reply dropped socket 0 the connection that asked is gone
    void watchLibrary(cLibrary &library);
    // The upload server's records and log:
    //   upload state 10 song.mp31234
    //   upload log 127.0.0.3 - - [14/Dec/2026:17:00:00 -0000] "GET / HTTP/1.0" 200 512 -
    //   "Curl/8.5.0 "
    void watchUploads(cUploadManager &uploads);
    // direction is "recv", "sent" or "drop"; the message starts with its 23-byte header.
    void message(const char *direction, int socketIndex, const QByteArray &message,
                 const QString &reason = QString());

private:
    QTextStream m_out;
    bool m_showsMessages = false;
    std::optional<bool> m_searchGood; // as last printed
};
