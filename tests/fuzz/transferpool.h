#pragma once

// What the transfer targets run on: the real socket pool, whose controls keep what is sent on
// them instead of going to the network, a program folder with its temporary and download
// folders in the scratch folder, and streams handed to a slot's record in pieces the way the
// pool hands on what a socket receives.

#include "basicconnections.h"
#include "csocket.h"
#include "cstat.h"
#include "frmsockets.h"
#include "fuzzinput.h"
#include "globals.h"
#include "modmain.h"
#include "socketcontrol.h"

#include <QDir>
#include <QEvent>

#include <memory>

// A control that connects nowhere and keeps the bytes sent on it.
class KeptBytesControl : public SocketControl
{
public:
    using SocketControl::SocketControl;

    bool sendData(const QByteArray &data) override
    {
        m_sent += data;
        return true;
    }
    const QByteArray &sent() const { return m_sent; }
    void forget() { m_sent.clear(); }

private:
    QByteArray m_sent;
};

struct TransferPool
{
    // freshFolders: the program folder starts empty, so nothing of an earlier input is left.
    explicit TransferPool(bool freshFolders = true)
    {
        FuzzInput::ensureApplication();
        resetGlobals();
        Globals &g = globals();
        g.GetHostnames = false;
        g.Version = QStringLiteral("1.0.5");
        g.ProgramFolder = FuzzInput::scratch().filePath(QStringLiteral("program"));
        g.TempDirectory = g.ProgramFolder + QStringLiteral("/temp");
        g.DownloadsDirectory = g.ProgramFolder + QStringLiteral("/done");
        if (freshFolders)
            QDir(g.ProgramFolder).removeRecursively();
        QDir().mkpath(g.TempDirectory);
        QDir().mkpath(g.DownloadsDirectory);
        modMain::SetMyIP(QStringLiteral("127.0.0.1"));
        modMain::SetMyPort(6346);
        cStat::reset();
        pool = std::make_unique<frmSockets>(connections);
        pool->setControlFactory([](QObject *parent) { return new KeptBytesControl(parent); });
    }
    ~TransferPool()
    {
        pool.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A taken slot whose record reads a stream of the kind.
    int newSocket(qint16 kind)
    {
        const int slot = pool->GetNewSocket();
        FuzzInput::require(slot >= 0, "the pool gives a socket");
        pool->Sockets(slot)->setSocketType(kind);
        return slot;
    }
    KeptBytesControl &control(int slot) const
    {
        return *static_cast<KeptBytesControl *>(pool->Sock(slot));
    }

    // The stream in pieces of the size to the slot's record, until the pool releases it or,
    // after a piece, more says no; the bytes delivered.
    QByteArray deliver(int slot, const QByteArray &stream, qsizetype pieceSize,
                       const std::function<bool(const cSocket &socket)> &more = {}) const
    {
        cSocket *socket = pool->Sockets(slot);
        QByteArray delivered;
        FuzzInput::inPieces(stream, pieceSize, [&](const QByteArray &piece) {
            delivered += piece;
            socket->NewSocketData(piece);
            return pool->Sockets(slot) == socket && (!more || more(*socket));
        });
        return delivered;
    }

    BasicConnections connections;
    std::unique_ptr<frmSockets> pool;
};
