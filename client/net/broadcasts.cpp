/*
 * Sends one message over the established messaging sockets and books the outcome on each socket
 * and in the program-wide statistics. The three public functions share one walk: they differ in
 * the kind and origin they hand to it, and in the cStat total that takes the count it returns.
 */
#include "broadcasts.h"

#include "csocket.h"
#include "cstat.h"
#include "frmsockets.h"
#include "socketcontrol.h"

namespace {

enum class Kind
{
    Ping,
    Search,
    Push
};

// The walk of all three broadcasts; counts the sockets sent to.
int broadcast(frmSockets &pool, const QByteArray &message, Kind kind, int ttl, int origin)
{
    int count = 0;
    for (const int index : pool.broadcastTargets()) {
        if (index == origin)
            continue;
        cSocket *socket = pool.Sockets(index);
        const char *skipped = nullptr;
        // Only a ping looks at SendingData. Searches and pushes go out on a busy socket too, held
        // back by the backlog check alone. A ping of TTL 1 also passes here and meets just that
        // check.
        if (kind == Kind::Ping && socket->SendingData && ttl > 1)
            skipped = "busy";
        else if (!pool.takesBroadcast(index))
            skipped = "backlog";
        if (skipped) {
            ++socket->mvarMessagesDropped;
            cStat::instance().DroppedAMessage();
            emit pool.messageDropped(index, message, QString::fromLatin1(skipped));
            continue;
        }
        socket->SendingData = true;
        SocketControl *control = pool.Sock(index);
        if (!control || !control->sendData(message)) {
            pool.ConnectedSockets().Remove(socket->mvarListKey);
            continue;
        }
        socket->countSent(message);
        switch (kind) {
        case Kind::Ping:
            ++socket->mvarPingOutOthers;
            break;
        case Kind::Search:
            // A negative origin marks the client's own query, so the send counts as mine; with
            // origin 3 it counts as another host's.
            ++(origin < 0 ? socket->mvarSearchOutMine : socket->mvarSearchOutOthers);
            break;
        case Kind::Push:
            ++socket->mvarPushOutMine;
            break;
        }
        ++count;
        emit pool.messageSent(index, message);
    }
    return count;
}

} // namespace

namespace modMain {

int BroadcastPing(frmSockets &pool, const QByteArray &message, int ttl, int origin)
{
    const int count = broadcast(pool, message, Kind::Ping, ttl, origin);
    cStat::instance().PingsBroadCast(count);
    return count;
}

void BroadcastSearch(frmSockets &pool, const QByteArray &message, int origin)
{
    // The TTL of 0 has no effect, since the walk reads it for pings alone.
    const int count = broadcast(pool, message, Kind::Search, 0, origin);
    if (origin < 0)
        cStat::instance().SearchMineBroadCast(count, message.size());
    else
        cStat::instance().SearchOthersBroadCast(count, message.size());
}

int BroadcastPush(frmSockets &pool, const QByteArray &message)
{
    const int count = broadcast(pool, message, Kind::Push, 0, -1);
    cStat::instance().BroadcastMyPush(count, message.size());
    return count;
}

} // namespace modMain
