#pragma once

// The network engine as the client runs it (connection manager, host cache, socket pool and
// message router) on 127.0.0.1, with recording receivers and scripted peers. Header only: the
// support library itself does not link the engine.

#include "cconnectionmanager.h"
#include "chosts.h"
#include "cmessages.h"
#include "cmsg.h"
#include "csocket.h"
#include "cspamtester.h"
#include "cstat.h"
#include "frmsockets.h"
#include "globals.h"
#include "libraryreceiver.h"
#include "messagerouter.h"
#include "modmain.h"
#include "monitorreceiver.h"
#include "pushuploadreceiver.h"
#include "scriptedpeer.h"
#include "searchreceiver.h"
#include "spyreceiver.h"
#include "timescale.h"
#include "wiremessages.h"

#include <QHostAddress>

struct RecordedLibrary : LibraryReceiver
{
    QList<QByteArray> queries;
    void queueSearch(const QByteArray &query, const QByteArray &, int) override
    {
        queries.append(query);
    }
};

// Slot 0 is the search with ownGuid.
struct RecordedSearches : SearchReceiver
{
    QByteArray ownGuid;
    QList<QByteArray> hits;
    int CheckGUID(const QByteArray &guid) const override { return guid == ownGuid ? 0 : -1; }
    void SearchHit(int, cMSG &hitMessage) override { hits.append(hitMessage.getMessage()); }
};

struct RecordedSpy : SpyReceiver
{
    bool active = true;
    QList<QByteArray> hits;
    bool SpyActive() const override { return active; }
    void SpyHit(cMSG &hitMessage) override { hits.append(hitMessage.getMessage()); }
};

struct RecordedMonitor : MonitorReceiver
{
    bool shown = true;
    QList<QByteArray> queries;
    bool monitorShown() const override { return shown; }
    void NewSearch(const QByteArray &text, qint32) override { queries.append(text); }
};

struct RecordedPushUploads : PushUploadReceiver
{
    struct Push
    {
        qint32 fileIndex;
        QString address;
        quint16 port;
    };
    QList<Push> pushes;
    void PushReceived(qint32 fileIndex, const QString &address, quint16 port,
                      const QByteArray &) override
    {
        pushes.append({fileIndex, address, port});
    }
};

struct RouterFixture
{
    static constexpr double TimeScaleFactor = 0.05;

    RouterFixture()
    {
        resetGlobals();
        Globals &g = globals();
        g.GetHostnames = false;
        g.LANEnvironment = true;
        g.ClientID = WireMessages::newGuid();
        g.MonitorOn = true;
        cStat::reset();
        cMessages::release();
        cSpamTester::reset();
        TimeScale::setFactor(TimeScaleFactor);
        modMain::SetMyIP(QStringLiteral("127.0.0.1"));
        modMain::SetMyPort(6346);
        hosts.ClearAll();
        manager.InitHostStuff(false, 5, false, true);
        pool = std::make_unique<frmSockets>(manager);
        manager.setPool(pool.get());
        router = std::make_unique<MessageRouter>(*pool, manager);
        router->setLibrary(&library);
        router->setSearches(&searches);
        router->setSpy(&spy);
        router->setMonitor(&monitor);
        router->setPushUploads(&pushUploads);
        pool->setBindAddress(QHostAddress::LocalHost);
        pool->setMessageReceiver(router.get());
        pool->listenOnFreePort();
    }

    ~RouterFixture()
    {
        router.reset();
        pool.reset();
        manager.setPool(nullptr);
    }

    // A peer from the address that has connected, pinged and got the pong and the own ping:
    // an established connection. ownPing receives the identifier of the node's ping.
    std::unique_ptr<ScriptedPeer> establishedPeer(const QString &from,
                                                  QByteArray *ownPing = nullptr)
    {
        return establishedPeerOn(pool->listenPort(), from, ownPing);
    }

    // The same with any node listening on the loopback at port.
    static std::unique_ptr<ScriptedPeer> establishedPeerOn(quint16 port, const QString &from,
                                                           QByteArray *ownPing = nullptr)
    {
        auto peer =
            std::make_unique<ScriptedPeer>(QHostAddress(from), QHostAddress::LocalHost, port);
        if (!peer->waitConnected())
            return nullptr;
        peer->send("GNUTELLA CONNECT/0.4\n\n");
        const QByteArray guid = WireMessages::newGuid();
        peer->send(WireMessages::ping(guid, 1, 0));
        // OK line, the pong (37 bytes) and the own ping (23 bytes).
        if (!peer->waitForBytes(qsizetype(sizeof "GNUTELLA OK\n\n") - 1 + 37 + 23))
            return nullptr;
        for (const QByteArray &message : WireMessages::cut(peer->received())) {
            if (WireMessages::functionOf(message) == WireMessages::Ping && ownPing)
                *ownPing = message.left(16);
        }
        return peer;
    }

    // Waits until the node has handled everything the peer sent before: a ping of TTL 1 is
    // answered with a pong once all earlier messages were taken.
    static bool sync(ScriptedPeer &peer)
    {
        const QByteArray guid = WireMessages::newGuid();
        QByteArray pongHead = guid;
        pongHead += char(WireMessages::Pong);
        peer.send(WireMessages::ping(guid, 1, 0));
        return peer.waitFor(pongHead);
    }

    // Waits until a query from one peer has been forwarded to the other: whatever the node
    // forwarded to it before has arrived by then.
    static bool syncForwarding(ScriptedPeer &from, ScriptedPeer &to)
    {
        const QByteArray guid = WireMessages::newGuid();
        from.send(WireMessages::query(guid, 3, 0, "barrier query"));
        return to.waitFor(guid);
    }

    cHosts hosts;
    cConnectionManager manager{hosts};
    std::unique_ptr<frmSockets> pool;
    std::unique_ptr<MessageRouter> router;
    RecordedLibrary library;
    RecordedSearches searches;
    RecordedSpy spy;
    RecordedMonitor monitor;
    RecordedPushUploads pushUploads;
};
