#include "clibraryserver.h"
#include "corvdbtypes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

namespace {

// --home, else CORVALEN_HOME, else the user's application data folder.
QString programFolder(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("home")))
        return parser.value(QStringLiteral("home"));
    const QString fromEnvironment = qEnvironmentVariable("CORVALEN_HOME");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvalen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvalen's shared-file library server."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("listen"), QStringLiteral("D-Bus address to listen on."),
                      QStringLiteral("address")});
    parser.addOption({QStringLiteral("home"),
                      QStringLiteral("Program folder (web page of shared files)."),
                      QStringLiteral("dir")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("listen"))) {
        std::fprintf(stderr, "corvdb: --listen ADDRESS is required\n");
        return 2;
    }

    const QString home = QDir(programFolder(parser)).absolutePath();
    QDir().mkpath(home);
    cLibraryServer server(home);
    if (!server.listen(parser.value(QStringLiteral("listen")))) {
        std::fprintf(stderr, "corvdb: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &cLibraryServer::finished, &app, &QCoreApplication::quit);
    std::printf("%s\n", CorvDB::ReadyLine);
    std::fflush(stdout);
    return app.exec();
}
