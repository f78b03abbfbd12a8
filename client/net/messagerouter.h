#pragma once

#include "cmsg.h"
#include "messagereceiver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class LibraryReceiver;
class MonitorReceiver;
class PushUploadReceiver;
class SearchReceiver;
class SpyReceiver;
class cConnectionManager;
class cSocket;
class frmSockets;

// Cuts the Gnutella messages off a negotiated messaging socket's buffer and handles each by
// its kind: ping, pong, query, push and query hit are counted, dropped when expired, repeated
// or dead, routed, forwarded and answered, and what is meant for the client goes to its
// receivers. A receiver left unset takes nothing.
class MessageRouter : public QObject, public MessageReceiver
{
    Q_OBJECT

public:
    // The largest payload any message may declare; a larger (or negative) one ends the
    // connection, since what follows cannot be trusted to be a message.
    static constexpr qint64 MaximumPayload = cMSG::MaximumPayload;
    // Outgoing push connections being made at once.
    static constexpr int MaximumPushConnects = 4;

    enum class Framing
    {
        Accepted,
        Rejected,    // counted bad and skipped
        UnknownType, // the same
        Fatal,       // counted bad, the connection closed
    };
    // What the payload length declared for the function means.
    static Framing judge(quint8 function, qint64 payloadLength);

    MessageRouter(frmSockets &pool, cConnectionManager &connections, QObject *parent = nullptr);

    void setLibrary(LibraryReceiver *library) { m_library = library; }
    void setSearches(SearchReceiver *searches) { m_searches = searches; }
    void setSpy(SpyReceiver *spy) { m_spy = spy; }
    void setMonitor(MonitorReceiver *monitor) { m_monitor = monitor; }
    void setPushUploads(PushUploadReceiver *pushUploads) { m_pushUploads = pushUploads; }

    void MessageHandler(cSocket &socket) override;

signals:
    // Every whole message taken off a socket, before it is handled.
    void messageReceived(int socketIndex, const QByteArray &message);
    // A message not handled, or handled but not forwarded, and why ("dead" pings and queries
    // are still answered).
    void messageDropped(int socketIndex, const QByteArray &message, const QString &reason);
    // A push for one of our files that we do not answer because of the address it names
    // (one we cannot or must not connect to), and why.
    void pushRefused(int socketIndex, const QString &address, quint16 port, const QString &reason);
    // A peer's goodbye: its code and text.
    void byeReceived(int socketIndex, int code, const QString &text);

private:
    void dispatch(cSocket &socket, const QByteArray &message);
    void DoThePing(cSocket &socket, const QByteArray &message);
    void DoThePong(cSocket &socket, const QByteArray &message);
    void DoTheSearch(cSocket &socket, const QByteArray &message);
    void DoThePush(cSocket &socket, const QByteArray &message);
    void DoTheSearchHit(cSocket &socket, const QByteArray &message);
    // The peer says goodbye: its reason is logged and we close the connection.
    void DoTheBye(cSocket &socket, const QByteArray &message);
    void pushForMe(cSocket &socket, const QByteArray &message);
    int pushConnectsUnderWay() const;
    // An address a connection to would reach this client itself.
    bool isOwnAddress(const QString &address) const;
    // Sends on the socket a route points to; false when it is gone or refuses.
    bool sendOnRoute(int route, const QByteArray &message);
    void drop(const cSocket &socket, const QByteArray &message, const char *reason);

    frmSockets &m_pool;
    cConnectionManager &m_connections;
    LibraryReceiver *m_library = nullptr;
    SearchReceiver *m_searches = nullptr;
    SpyReceiver *m_spy = nullptr;
    MonitorReceiver *m_monitor = nullptr;
    PushUploadReceiver *m_pushUploads = nullptr;
};
