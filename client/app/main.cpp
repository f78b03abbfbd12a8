#include "cfiledbproxy.h"
#include "cinifile.h"
#include "cnetworkengine.h"
#include "datafolder.h"
#include "frmsockets.h"
#include "globals.h"
#include "terminationwatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Corvalen without its window: loads the settings of its data folder (defaults and a new
// servent identifier on the first run), starts its library server on the shared folders,
// listens on its port and keeps its connections from the host cache until it is asked to
// stop (Ctrl+C or SIGTERM); then it saves the host cache and the settings.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvalen"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("Data folder."), QStringLiteral("DIR")});
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Local address to listen and connect from."),
                                  QStringLiteral("ADDR"));
    parser.addOption(bind);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString folder = DataFolder::resolve(QStringLiteral("corvalen"), app.arguments());
    if (folder.isEmpty()) {
        err << "Corvalen: cannot make its data folder\n";
        return 1;
    }
    QHostAddress bindAddress;
    if (parser.isSet(bind) && (!bindAddress.setAddress(parser.value(bind)) ||
                               bindAddress.protocol() != QAbstractSocket::IPv4Protocol)) {
        err << "Corvalen: --bind takes an IPv4 address\n";
        return 2;
    }

    cNetworkEngine::loadSettings(folder);
    cIniFile &settings = cIniFile::instance();
    settings.Write_Ini_File();
    Globals &g = globals();
    out << "Corvalen " << g.Version << ": data folder " << folder << ", settings "
        << settings.Ini_File << Qt::endl;

    cNetworkEngine engine;
    engine.setBindAddress(bindAddress);
    if (!engine.startLibrary(cFileDBProxy::defaultProgram()))
        err << "Corvalen: no shared files: " << engine.errorString() << Qt::endl;
    engine.start(QString::number(g.Port));
    const quint16 port = engine.pool().listenPort();
    if (port != 0)
        out << "Listening on port " << port << Qt::endl;
    else
        out << "Not listening: port " << g.Port << " cannot be opened" << Qt::endl;

    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app,
                     &QCoreApplication::quit);
    // The finish-transfers closing mode ends the program the same way.
    QObject::connect(&engine, &cNetworkEngine::shutdownRequested, &app, &QCoreApplication::quit);
    const int result = app.exec();

    engine.shutdown();
    settings.Write_Ini_File();
    out << "Corvalen stopped" << Qt::endl;
    return result;
}
