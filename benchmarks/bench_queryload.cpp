// A node sharing 100,000 files through its library server, and a peer on the loopback that
// sends it 500 queries a second for 30 s, half of them for a file it has. Prints how many
// queries went out, how many were answered, how many that should have been answered were not
// (the library refused them: its queue was full), and the time from a query leaving the peer
// to its hit coming back (loopback: the node's time from arrival to the hit leaving, plus a
// little), as the median and the 99th percentile.
#include "nodenetwork.h"
#include "scriptedpeer.h"
#include "wiremessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

const QString NodeAddress = QStringLiteral("127.0.0.40");
const QString PeerAddress = QStringLiteral("127.0.0.41");
constexpr int Files = 100000;
constexpr int FilesPerFolder = 1000;
constexpr int QueriesPerSecond = 500;
constexpr int Seconds = 30;
constexpr int TickMs = 10;

const char *const Words[] = {"love",  "night", "blue",  "river", "dance", "fire",   "heart",
                             "storm", "gold",  "dream", "road",  "light", "shadow", "rain"};
constexpr int WordCount = int(std::size(Words));

QString fileName(int i)
{
    return QStringLiteral("Artist %1 - %2 %3 (Take %4).txt")
        .arg(i % 997)
        .arg(QLatin1String(Words[i % WordCount]), QLatin1String(Words[(i / WordCount) % WordCount]))
        .arg(i);
}

// Files of one byte: the scan shares no empty file.
bool makeFiles(const QString &root)
{
    for (int i = 0; i < Files; ++i) {
        const QString folder = root + QStringLiteral("/f%1/").arg(i / FilesPerFolder);
        if (i % FilesPerFolder == 0 && !QDir().mkpath(folder))
            return false;
        QFile file(folder + fileName(i));
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
    }
    return true;
}

double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(fraction * double(values.size()))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QTemporaryDir shared;
    std::printf("making %d files...\n", Files);
    std::fflush(stdout);
    if (!makeFiles(shared.path()) || !writeNodeSettings(home, NodeAddress, false, 5,
                                                        {QStringLiteral("SharedExtensions=txt"),
                                                         QStringLiteral("MaxHitsReturned=32")})) {
        std::printf("cannot make the files or the settings\n");
        return 1;
    }
    NodeProcess node(QStringLiteral(CORVNODE_BIN));
    QElapsedTimer scan;
    scan.start();
    const QString port =
        startNode(node, home, NodeAddress, {QStringLiteral("--share"), shared.path()});
    if (port.isEmpty() ||
        waitLine(node, QStringLiteral("library scanned \\d+"), 600000).isEmpty()) {
        std::printf("the node did not start or scan\n");
        return 1;
    }
    std::printf("node scanned %d files in %.1f s\n", Files, double(scan.elapsed()) / 1000.0);

    QTcpSocket peer;
    peer.bind(QHostAddress(PeerAddress));
    peer.connectToHost(QHostAddress(NodeAddress), quint16(port.toUInt()));
    if (!peer.waitForConnected(10000)) {
        std::printf("the peer cannot connect\n");
        return 1;
    }
    // Timing starts when a query is written: Nagle's wait on this side is not the node's time.
    peer.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    peer.write("GNUTELLA CONNECT/0.4\n\n");
    QByteArray received;
    // Generous: a loaded machine may keep the node from answering for a while.
    while (!received.contains("\n\n") && peer.waitForReadyRead(60000))
        received += peer.readAll();
    if (!received.startsWith("GNUTELLA OK")) {
        std::printf("the node refused the handshake: \"%s\"\n",
                    received.left(80).toPercentEncoding(" ").constData());
        return 1;
    }
    received.remove(0, received.indexOf("\n\n") + 2);
    // As any servent does first: a node drops an incoming peer that never pinged.
    peer.write(WireMessages::ping(WireMessages::newGuid(), 1));

    QHash<QByteArray, qint64> sentAt; // identifier -> ns since start, for the hit queries
    QList<double> latencies;
    qint64 sent = 0;
    qint64 hitQueries = 0;
    qint64 answered = 0;
    qint64 unexpected = 0;
    QElapsedTimer clock;
    clock.start();

    QObject::connect(&peer, &QTcpSocket::readyRead, &app, [&] {
        received += peer.readAll();
        const qint64 now = clock.nsecsElapsed();
        while (received.size() >= 23) {
            const qint64 length = qFromLittleEndian<qint32>(received.constData() + 19);
            if (received.size() < 23 + length)
                break;
            const QByteArray guid = received.left(16);
            if (WireMessages::functionOf(received) == WireMessages::QueryHit) {
                const auto query = sentAt.find(guid);
                if (query == sentAt.end()) {
                    ++unexpected;
                } else {
                    latencies.append(double(now - *query) / 1e6);
                    sentAt.erase(query);
                    ++answered;
                }
            }
            received.remove(0, 23 + length);
        }
    });

    // Every tick the queries due by then, hits and misses in turn. A tick that comes late
    // (this process was kept from running) sends a larger batch: counted, so that a run's
    // refusals can be told from the peer's own bursts.
    qint64 largestBatch = 0;
    qint64 lateTicks = 0;
    qint64 lastTick = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick != 0 && now - lastTick >= 2 * TickMs)
            ++lateTicks;
        lastTick = now;
        const qint64 due = now * QueriesPerSecond / 1000;
        const qint64 first = sent;
        QByteArray batch;
        for (; sent < due && sent < qint64(QueriesPerSecond) * Seconds; ++sent) {
            const QByteArray guid = WireMessages::newGuid();
            QByteArray text;
            if (sent % 2 == 0) {
                const int file = int((sent * 7919) % Files);
                text = QStringLiteral("take %1 %2")
                           .arg(file)
                           .arg(QLatin1String(Words[file % WordCount]))
                           .toUtf8();
                sentAt.insert(guid, clock.nsecsElapsed());
                ++hitQueries;
            } else {
                text = "nowhere " + QByteArray::number(sent);
            }
            batch += WireMessages::query(guid, 1, 0, text);
        }
        largestBatch = std::max(largestBatch, sent - first);
        peer.write(batch);
        if (sent >= qint64(QueriesPerSecond) * Seconds)
            ticks.stop();
    });
    ticks.start(TickMs);
    QEventLoop wait;
    QTimer::singleShot((Seconds + 3) * 1000, &wait, &QEventLoop::quit);
    wait.exec();

    std::printf("queries sent %lld (%lld for a shared file) in %d s\n", sent, hitQueries, Seconds);
    std::printf("answered %lld, not answered %lld (refused: the queue was full or the library "
                "busy), hits for no query of ours %lld\n",
                answered, hitQueries - answered, unexpected);
    std::printf("query out to hit back: median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    std::printf("peer ticks %d ms apart: %lld came %d ms or more after the one before, largest "
                "batch %lld queries (%d due per tick)\n",
                TickMs, lateTicks, 2 * TickMs, largestBatch, QueriesPerSecond * TickMs / 1000);
    // The figures before the long clean-up of the files.
    std::fflush(stdout);
    node.sendLine(QStringLiteral("quit"));
    node.waitForFinished();
    return 0;
}
