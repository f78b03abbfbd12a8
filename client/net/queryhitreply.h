#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Who we are and how we stand, as a query hit of ours tells it.
struct QueryHitIdentity
{
    int ttl = 0;
    QByteArray portBytes; // 2 bytes, least significant first
    QByteArray ipBytes;   // 4 bytes, network order
    qint32 speed = 0;
    bool firewalled = false;
    bool busy = false;        // the uploads transferring now have reached their maximum
    bool hasUploaded = false; // at least one upload completed
    bool webServer = false;
    qint32 uptimeMinutes = 0;
    QByteArray clientId; // 16 bytes
};

// Our answer to a query that the library matched: the query's identifier, the result records
// (index, size, name, NUL, description, NUL each) and the trailer with vendor "CORV", flags,
// version, uptime and servent identifier. None when the parts do not make a valid message,
// also when the records would make the payload longer than a peer takes.
std::optional<QByteArray> MakeQueryHitReply(const QByteArray &queryGuid, const QByteArray &hit,
                                            int numberOfHits, const QueryHitIdentity &me);

class cSocket;

// Sends our reply on the connection that asked and counts it; false when it was not sent.
bool SendQueryHitReply(cSocket &socket, const QByteArray &reply);

// The identity of this client now: settings, own address, uploads and the time since start.
QueryHitIdentity currentQueryHitIdentity(int transferringUploads, quint32 nowTick);
