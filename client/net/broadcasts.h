#pragma once

#include <QByteArray>

class frmSockets;

// Sending one message to every established messaging connection (ConnectedSockets, in its
// order). A socket with more than BacklogSkip bytes not yet written is skipped for the message
// (counted as dropped there). A socket whose control refuses the send leaves ConnectedSockets;
// its connection is not closed here.
namespace modMain {

// Forwards a ping that arrived on the origin socket; ttl is the ping's (lowered) TTL. A socket
// still busy sending gets no ping of TTL above 1: it is counted as dropped there. The number
// of sockets sent to.
int BroadcastPing(frmSockets &pool, const QByteArray &message, int ttl, int origin);
// Sends a query to every socket but the origin; origin -1 for the client's own query.
void BroadcastSearch(frmSockets &pool, const QByteArray &message, int origin);
// Sends the client's own push everywhere. The number of sockets sent to.
int BroadcastPush(frmSockets &pool, const QByteArray &message);

} // namespace modMain
