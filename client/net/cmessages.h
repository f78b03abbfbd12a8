#pragma once

#include "routetable.h"

#include <QByteArray>

// The three routing tables: which socket a ping, a query or a servent's hits came in on, so
// that pongs, query hits and pushes can go back the same way. One per process.
class cMessages
{
public:
    // Socket index recorded for the client's own ping and own query.
    static constexpr int OwnPing = -5;
    static constexpr int OwnQuery = -1;

    static cMessages &instance();
    // Drops the tables (program shutdown, tests); the next instance() starts empty.
    static void release();

    // 1 when recorded, 0 when the identifier was known.
    int AddPing(const QByteArray &guid, int socketIndex);
    bool AddQuery(const QByteArray &guid, int socketIndex);
    void AddHit(int socketIndex, const QByteArray &serventID);

    // -1 when absent; SearchExist also answers -1 for an own query.
    int PingExist(const QByteArray &guid) const { return m_pings.route(guid); }
    int SearchExist(const QByteArray &guid) const { return m_queries.route(guid); }
    int PushExist(const QByteArray &serventID) const { return m_pushes.route(serventID); }

    void RemoveDeadPings(int socketIndex) { m_pings.removeSocket(socketIndex); }
    void RemoveDeadSearches(int socketIndex) { m_queries.removeSocket(socketIndex); }
    void RemoveDeadPush(int socketIndex) { m_pushes.removeSocket(socketIndex); }
    void RemoveDeadSocketsMessages(int socketIndex);

    const RouteTable &pingRoutes() const { return m_pings; }
    const RouteTable &queryRoutes() const { return m_queries; }
    const RouteTable &pushRoutes() const { return m_pushes; }

private:
    RouteTable m_pings;
    RouteTable m_queries;
    RouteTable m_pushes;
};
