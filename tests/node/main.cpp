#include "basicconnections.h"
#include "cinifile.h"
#include "frmsockets.h"
#include "globals.h"
#include "moddns.h"
#include "nodelog.h"
#include "nodemessages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTextStream>

// corvnode --home DIR --bind ADDR --port N [--connect HOST:PORT ...]
// The network engine without a window: it reads DIR's corvalen.ini like the client, listens
// on ADDR:N, connects to each HOST:PORT and prints what happens on standard output.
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
    parser.addOptions({home, bind, port, connectTo});
    parser.process(app);

    QTextStream err(stderr);
    const QString folder = parser.value(home);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        err << "corvnode: --home DIR is required\n";
        return 2;
    }
    QHostAddress bindAddress;
    if (parser.isSet(bind) && (!bindAddress.setAddress(parser.value(bind)) ||
                               bindAddress.protocol() != QAbstractSocket::IPv4Protocol)) {
        err << "corvnode: --bind takes an IPv4 address\n";
        return 2;
    }

    globals().ProgramFolder = folder;
    cIniFile &settings = cIniFile::instance();
    settings.Ini_File = cIniFile::iniPathFor(folder);
    settings.Get_Ini_File();
    settings.Load_Perm_Bans();
    settings.LoadSavedIPS();

    BasicConnections connections;
    frmSockets pool(connections);
    NodeLog log(pool, connections);
    NodeMessages messages(pool, log);
    pool.setBindAddress(bindAddress);
    pool.setMessageReceiver(&messages);
    pool.dns().StartDNSHandler();
    pool.Init_Listen_Port(parser.isSet(port) ? parser.value(port)
                                             : QString::number(globals().Port));
    if (pool.listenPort() != 0)
        log.line(QStringLiteral("listening %1:%2")
                     .arg(bindAddress.isNull() ? QStringLiteral("0.0.0.0") : bindAddress.toString())
                     .arg(pool.listenPort()));

    for (const QString &peer : parser.values(connectTo)) {
        const qsizetype colon = peer.lastIndexOf(QLatin1Char(':'));
        bool isPort = false;
        const uint peerPort = colon > 0 ? peer.mid(colon + 1).toUInt(&isPort) : 0;
        if (!isPort || peerPort == 0 || peerPort > 65535) {
            err << "corvnode: --connect takes HOST:PORT, not " << peer << Qt::endl;
            return 2;
        }
        connections.AddNewConnection(pool, peer.left(colon), quint16(peerPort));
    }

    const int result = app.exec();
    pool.dns().StopDNSHandler();
    return result;
}
