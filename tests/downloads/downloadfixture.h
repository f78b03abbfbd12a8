#pragma once

// A download manager on a socket pool bound to 127.0.0.1, with its program, temporary and
// download folders in a temporary folder, short intervals and a scripted asker.

#include "basicconnections.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "cstat.h"
#include "frmsockets.h"
#include "globals.h"
#include "hitkey.h"
#include "prompt.h"
#include "scriptedpeer.h"
#include "socketcontrol.h"
#include "timescale.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A twentieth for the intervals; the time-outs on a peer go no lower than
// TimeScale::SlowestAnswerMs.
constexpr double DownloadTimeScale = 0.05;
constexpr int WaitMs = 15000;

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes that differ from position to position.
inline QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

struct DownloadFixture
{
    DownloadFixture()
    {
        resetGlobals();
        Globals &g = globals();
        g.ProgramFolder = home.path();
        g.TempDirectory = home.path() + QStringLiteral("/temp");
        g.DownloadsDirectory = home.path() + QStringLiteral("/done");
        g.GetHostnames = false;
        g.Version = QStringLiteral("1.0.5");
        cStat::reset();
        TimeScale::setFactor(DownloadTimeScale);
        pool = std::make_unique<frmSockets>(connections);
        pool->setBindAddress(QHostAddress::LocalHost);
        manager = std::make_unique<cDownloadManager>(*pool);
        pool->setDownloadReceiver(manager.get());
        manager->InitializeDownloadStuff(false, false, 4, 2, 20, false);
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            questions.append(question);
            if (answer)
                reply(*answer);
            else
                pending = reply;
        });
    }
    ~DownloadFixture()
    {
        Prompt::setAsker({});
        manager.reset();
        pool.reset();
    }

    cDownloadServer source(qint32 index = 1, quint16 port = 0) const
    {
        cDownloadServer server;
        server.dlsIP = QStringLiteral("127.0.0.1");
        server.dlsPort = port ? port : http.port();
        server.dlsFileID = index;
        server.dlsClientID = QStringLiteral("%1").arg(index, 32, 10, QLatin1Char('0'));
        return server;
    }

    cDownload *add(const QByteArray &name, qint64 size, QList<cDownloadServer> sources = {})
    {
        if (sources.isEmpty())
            sources.append(source());
        manager->AddNewDownload(name, size, sources);
        return manager->download(HitKey(name, size));
    }

    // The next request the node sends to the scripted HTTP peer.
    std::unique_ptr<ScriptedPeer> nextRequest(QByteArray *request)
    {
        auto peer = http.waitForPeer(WaitMs);
        if (!peer || !peer->waitFor("\r\n\r\n", WaitMs))
            return nullptr;
        *request = peer->received();
        return peer;
    }

    // A temporary file of ours with the content, as a download of an earlier run left it.
    QString tempFile(const QByteArray &content, const QString &name = QStringLiteral("4711x"))
    {
        QDir().mkpath(globals().TempDirectory);
        const QString path = globals().TempDirectory + u'/' + name;
        writeFile(path, content);
        return path;
    }

    QTemporaryDir home;
    BasicConnections connections;
    std::unique_ptr<frmSockets> pool;
    std::unique_ptr<cDownloadManager> manager;
    ScriptedServer http;
    QList<Prompt::Question> questions;
    std::optional<Prompt::Answer> answer;
    Prompt::Reply pending;
};
