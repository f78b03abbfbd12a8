#include "clibraryserver.h"
#include "corvdbtypes.h"
#include "datafolder.h"
#include "folderrefusal.h"
#include "terminationwatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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

// The program folder held: the client's open folder when it handed one over, else the path.
std::optional<DataFolder::Problem> holdHome(const QCommandLineParser &parser, const QString &home)
{
    if (!parser.isSet(QStringLiteral("home-fd")))
        return DataFolder::makeOwn(home);
    bool number = false;
    const int descriptor = parser.value(QStringLiteral("home-fd")).toInt(&number);
    if (!number || descriptor <= STDERR_FILENO)
        return DataFolder::Problem{home, QStringLiteral("no folder handed over"), {}};
    return DataFolder::adopt(home, descriptor);
}

// The client makes a private folder for the socket and may not live to remove it (killed, or
// ended by its terminal); the server outlives it and takes the folder away. Only an empty
// folder goes, so nothing else is ever removed with it.
void removeSocketFolder(const QString &address)
{
    const QLatin1String prefix("unix:path=");
    if (!address.startsWith(prefix))
        return;
    const QByteArray socket =
        QByteArray::fromPercentEncoding(address.mid(prefix.size()).section(u',', 0, 0).toUtf8());
    struct stat info = {};
    if (::lstat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(socket.constData());
    if (const qsizetype slash = socket.lastIndexOf('/'); slash > 0)
        ::rmdir(socket.left(slash).constData());
}

// Serves the library on the address until its last client has gone (or none came).
int serve(const QString &home, const QString &address)
{
    cLibraryServer server(home);
    if (!server.listen(address)) {
        std::fprintf(stderr, "corvdb: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &cLibraryServer::finished, qApp, &QCoreApplication::quit);
    // Asked to stop, it ends as when its last client has gone.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, qApp,
                     &QCoreApplication::quit);
    // A client gone before the ready line leaves no one to serve: the write fails.
    const bool ready = std::printf("%s\n", CorvDB::ReadyLine) > 0 && std::fflush(stdout) == 0;
    const int status = ready ? QCoreApplication::exec() : 0;
    removeSocketFolder(address);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // A write into the pipe of a client that is gone fails, instead of ending the server
    // before it has taken its socket's folder away.
    std::signal(SIGPIPE, SIG_IGN);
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
    parser.addOption({QStringLiteral("home-fd"),
                      QStringLiteral("The program folder as the client opened and checked it."),
                      QStringLiteral("descriptor")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("listen"))) {
        std::fprintf(stderr, "corvdb: --listen ADDRESS is required\n");
        return 2;
    }

    const QString home = QDir::cleanPath(QDir(programFolder(parser)).absolutePath());
    // It writes the page of shared files there: only into a folder of its user's own, the one
    // its client checked where it was handed over.
    if (const std::optional<DataFolder::Problem> refused = holdHome(parser, home))
        return FolderRefusal::tell(QStringLiteral("corvdb"), *refused);
    const QString address = parser.value(QStringLiteral("listen"));
    return serve(home, address);
}
