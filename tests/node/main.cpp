#include "cfiledbproxy.h"
#include "cinifile.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "cstat.h"
#include "datafolder.h"
#include "fakelibrary.h"
#include "folderrefusal.h"
#include "globals.h"
#include "modmain.h"
#include "nodeconsole.h"
#include "nodedownloads.h"
#include "nodelog.h"
#include "nodesearches.h"
#include "nodewatchers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTextStream>

// corvnode --home DIR --bind ADDR --port N|0 [--connect HOST:PORT ...] [--share DIR]
//          [--fake-share NAME ...] [--query TEXT] [--verbose]
// The network engine without a window: it reads DIR's corvalen.ini and hosts.txt like the
// client, listens on ADDR:N (0: a free port the system picks, shown on the "listening" line),
// connects to each HOST:PORT (and, with AutoConnect on, to hosts from its host cache), and prints
// what happens on standard output. With --share it shares that folder through its own library
// server (corvdb beside it); with --fake-share a stand-in answers queries for the NAMEs at once.
// --verbose adds a line for every message received, sent and dropped. The upload server answers
// requests on the port and pushes for shared files. Commands on standard input, one per line:
//   query TEXT        a new query
//   repeat            the last query again, under the same identifier
//   push HEX INDEX    a push for the servent with the 32-digit identifier
//   download NAME SIZE HOST:PORT INDEX [ID32] [push]
//                     downloads a file offered by a servent
//   limit, requeue, resume, movetemp, clearcompleted, list, info
//                     the commands on downloads (nodedownloads.h)
//   save              writes hosts.txt
//   stats             the message and byte totals
//   quit              writes hosts.txt and ends
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvnode"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Data folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Local address to listen and connect from."),
                                  QStringLiteral("ADDR"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Listening port."),
                                  QStringLiteral("N"));
    const QCommandLineOption connectTo(QStringLiteral("connect"),
                                       QStringLiteral("Peer to connect to."),
                                       QStringLiteral("HOST:PORT"));
    const QCommandLineOption share(QStringLiteral("share"),
                                   QStringLiteral("A folder to share through the library server."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption fakeShare(QStringLiteral("fake-share"),
                                       QStringLiteral("A file name the stand-in library offers."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption query(QStringLiteral("query"),
                                   QStringLiteral("A query sent once connected."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("A line for every message."));
    parser.addOptions({home, bind, port, connectTo, share, fakeShare, query, verbose});
    parser.process(app);

    QTextStream err(stderr);
    if (parser.value(home).isEmpty()) {
        err << "corvnode: --home DIR is required\n";
        return 2;
    }
    // Absolute, as the client's: the paths kept in its files hold from any working folder.
    const QString folder = QDir::cleanPath(QDir(parser.value(home)).absolutePath());
    if (const std::optional<DataFolder::Problem> unmade = DataFolder::makeOwn(folder))
        return FolderRefusal::tell(QStringLiteral("corvnode"), *unmade);
    // One copy per data folder, shared with the client: the same lock file and settings.
    const DataFolder::Lock lock =
        DataFolder::lock(folder, QStringLiteral("corvalen"), cNetworkEngine::keptFiles(folder));
    if (lock.state == DataFolder::Lock::State::InUse) {
        err << "corvnode: another running copy holds the data folder " << folder << "\n";
        return 1;
    }
    if (lock.state != DataFolder::Lock::State::Held)
        return FolderRefusal::tell(QStringLiteral("corvnode"), lock.problem);
    QHostAddress bindAddress;
    if (parser.isSet(bind) && (!bindAddress.setAddress(parser.value(bind)) ||
                               bindAddress.protocol() != QAbstractSocket::IPv4Protocol)) {
        err << "corvnode: --bind takes an IPv4 address\n";
        return 2;
    }

    cNetworkEngine::loadSettings(folder);
    Globals &g = globals();
    if (parser.isSet(share))
        g.SharedDirectories = parser.value(share);

    cNetworkEngine engine;
    frmSockets &pool = engine.pool();
    cConnectionManager &connections = engine.connections();
    MessageRouter &router = engine.router();
    NodeLog log(pool, connections, router);
    if (parser.isSet(verbose))
        log.showMessages(pool, router);
    NodeSearches searches(pool, log);
    NodeWatchers watchers(log, engine.uploads());
    log.watchUploads(engine.uploads());
    router.setSearches(&searches);
    router.setSpy(&watchers);
    router.setMonitor(&watchers);
    router.setPushUploads(&watchers);
    engine.setBindAddress(bindAddress);

    NodeDownloads downloads(engine.downloads(), log);
    FakeLibrary fakeLibrary(pool, log, parser.values(fakeShare));
    if (parser.isSet(share)) {
        if (!engine.startLibrary(cFileDBProxy::defaultProgram())) {
            err << "corvnode: " << engine.errorString() << "\n";
            return 1;
        }
        log.watchLibrary(*engine.library());
    } else {
        router.setLibrary(&fakeLibrary);
    }

    // Port 0: one the system picks, printed on the listening line.
    if (parser.value(port) == QLatin1String("0"))
        engine.startOnFreePort();
    else
        engine.start(parser.isSet(port) ? parser.value(port) : QString::number(g.Port));
    log.line(QStringLiteral("servent %1").arg(modMain::GuidStringToHex(g.ClientID)));
    if (pool.listenPort() != 0)
        log.line(QStringLiteral("listening %1:%2")
                     .arg(bindAddress.isNull() ? QStringLiteral("0.0.0.0") : bindAddress.toString())
                     .arg(pool.listenPort()));

    for (const QString &peer : parser.values(connectTo))
        connections.AddNewConnection(peer);
    const auto saveHosts = [&] {
        if (engine.hosts().SaveHostsforNextSession())
            log.line(QStringLiteral("saved hosts"));
    };
    NodeConsole console;
    QObject::connect(&console, &NodeConsole::lineRead, &app, [&](const QString &line) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("query")) {
            searches.sendQuery(rest);
        } else if (command == QLatin1String("repeat")) {
            searches.repeatQuery();
        } else if (command == QLatin1String("push")) {
            searches.sendPush(modMain::HexGuidToString(rest.section(QLatin1Char(' '), 0, 0)),
                              rest.section(QLatin1Char(' '), 1, 1).toInt());
        } else if (command == QLatin1String("save")) {
            saveHosts();
        } else if (command == QLatin1String("stats")) {
            const cStat &stat = cStat::instance();
            log.line(QStringLiteral("stats messages %1 in %2 out %3 bytes in %4 out %5")
                         .arg(stat.Messages)
                         .arg(stat.MessagesIn)
                         .arg(stat.MessagesOut)
                         .arg(qint64(stat.BytesReceived))
                         .arg(qint64(stat.bytesSent)));
        } else if (command == QLatin1String("quit")) {
            if (engine.shutdown())
                log.line(QStringLiteral("saved hosts"));
            app.quit();
        } else if (!downloads.run(command, rest)) {
            log.line(QStringLiteral("unknown command ") + command);
        }
    });
    // The query of the command line goes out once the first outgoing connection is
    // established (queued: the handshake finishes before the query is broadcast).
    if (parser.isSet(query)) {
        const QString text = parser.value(query);
        QObject::connect(
            &connections, &cConnectionManager::statusChanged, &app,
            [&searches, text, sent = false](const QString &, int, int status) mutable {
                if (sent || status != cConnection::StatusConnected)
                    return;
                sent = true;
                searches.sendQuery(text);
            },
            Qt::QueuedConnection);
    }

    return app.exec();
}
