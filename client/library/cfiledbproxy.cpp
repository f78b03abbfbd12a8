/*
 * Runs a corvdb child process and talks to it over D-Bus on a private socket. start makes the
 * folder, launches the program, waits for a ready line on its standard output and only then
 * connects; a step that fails goes through fail, which tears down what was set up. From then on
 * calls go out through the held interface, and its signals are relayed as the proxy's own.
 * m_leaving separates an ending the proxy asked for from an unexpected one, which
 * onProcessFinished reports as serverDied.
 */
#include "cfiledbproxy.h"

#include "cfiledbinterface.h"
#include "childprocessstart.h"
#include "corvdbtypes.h"
#include "heldfolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A value inside a D-Bus address: bytes outside the always-safe set are %-escaped.
QString dbusAddressValue(const QString &text)
{
    QString escaped;
    for (const char byte : QFile::encodeName(text)) {
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) || std::strchr("-_/.\\*", c))
            escaped += QLatin1Char(char(c));
        else
            escaped += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

QString nextConnectionName()
{
    // Qt keeps connections by name for the whole process, so a restarted server needs a name not
    // used before; the counter provides it.
    static int counter = 0;
    return QStringLiteral("corvdb-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace

cFileDBProxy::cFileDBProxy(QObject *parent) : QObject(parent) {}

cFileDBProxy::~cFileDBProxy()
{
    // The connection goes first: corvdb ends once it has no client, so stopProcess then usually
    // just waits instead of killing.
    disconnectFromServer();
    stopProcess();
}

QString cFileDBProxy::defaultProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/corvdb");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("corvdb"));
}

bool cFileDBProxy::fail(const QString &message)
{
    // Returns false so that callers can write "return fail(...)". The message is built before this
    // runs, while m_process still exists to supply its error text or exit code.
    m_errorString = message;
    disconnectFromServer();
    stopProcess();
    return false;
}

bool cFileDBProxy::start(const QString &program, const QString &home, int timeoutMs)
{
    if (m_process) {
        m_errorString = QStringLiteral("corvdb is started already");
        return false;
    }
    CorvDB::registerTypes();
    m_leaving = false;
    // One deadline covers launching and waiting for the ready line; each step gets only the time
    // the earlier ones left.
    QDeadlineTimer deadline(timeoutMs);

    // Only this user may reach the socket.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvdb-XXXXXX"));
    if (!m_folder->isValid() ||
        !QFile::setPermissions(m_folder->path(),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("cannot make a private folder for corvdb's socket"));
    const QString address = QStringLiteral("unix:path=") +
                            dbusAddressValue(m_folder->path() + QStringLiteral("/corvdb.sock"));

    m_process = new QProcess(this);
    // Only standard error is passed through; standard output stays readable here because the ready
    // line arrives on it.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A process group of its own: the terminal's Ctrl+C is meant for this program, which then
    // ends in order, and corvdb ends by itself once its client is gone, however that went.
    // Its warnings still reach the terminal, also one that stops background writers (tostop).
    // The data folder this program checked goes along open: corvdb works in that folder, not
    // in whatever its path names by then.
    const int folder = HeldFolder::descriptorOf(home);
    // This runs in the child between fork and exec, where only async-signal-safe calls are
    // allowed. The descriptor number is captured by value.
    m_process->setChildProcessModifier([folder] {
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        // Clearing the flags drops close-on-exec, so the folder stays open in corvdb under the
        // number given with --home-fd.
        if (folder >= 0)
            ::fcntl(folder, F_SETFD, 0);
    });
    QStringList arguments = {QStringLiteral("--listen"), address, QStringLiteral("--home"), home};
    if (folder >= 0)
        arguments << QStringLiteral("--home-fd") << QString::number(folder);
    ChildProcessStart::start(*m_process, program, arguments);
    if (!m_process->waitForStarted(int(deadline.remainingTime())))
        return fail(QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString()));
    // waitForReadyLine has already called fail, so the error text is set and the process is gone.
    if (!waitForReadyLine(int(deadline.remainingTime())))
        return false;
    // Connected only after the ready line, so an ending during startup is reported by start's
    // return value and not by serverDied.
    connect(m_process, &QProcess::finished, this, &cFileDBProxy::onProcessFinished);

    m_connectionName = nextConnectionName();
    QDBusConnection connection = QDBusConnection::connectToPeer(address, m_connectionName);
    if (!connection.isConnected())
        return fail(
            QStringLiteral("cannot connect to corvdb: %1").arg(connection.lastError().message()));
    m_fileDB = std::make_unique<cFileDBInterface>(
        QString(), QString::fromLatin1(CorvDB::ObjectPath), connection);
    connect(m_fileDB.get(), &cFileDBInterface::ScanDone, this, &cFileDBProxy::ScanDone);
    connect(m_fileDB.get(), &cFileDBInterface::SearchHit, this, &cFileDBProxy::SearchHit);
    connect(m_fileDB.get(), &cFileDBInterface::Error, this, &cFileDBProxy::Error);
    connect(m_fileDB.get(), &cFileDBInterface::FilesChanged, this, &cFileDBProxy::FilesChanged);
    return true;
}

bool cFileDBProxy::queueSearch(const QByteArray &query, const QByteArray &guid, qint16 socketIndex)
{
    if (!m_fileDB)
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_fileDB->service(), m_fileDB->path(), m_fileDB->interface(),
                                       QStringLiteral("queueSearch"));
    // The explicit QVariant keeps the index a 16-bit value; streamed directly it would widen to
    // int and change the D-Bus signature of the call.
    call << query << guid << QVariant::fromValue(socketIndex);
    // A method call sent this way carries the no-reply flag: the server answers nothing.
    return m_fileDB->connection().send(call);
}

bool cFileDBProxy::waitForReadyLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Buffered lines are read before the process state is looked at, so a ready line still
        // counts if corvdb ended right after writing it. Other lines are discarded.
        while (m_process->canReadLine()) {
            if (m_process->readLine().trimmed() == CorvDB::ReadyLine)
                return true;
        }
        if (m_process->state() != QProcess::Running)
            return fail(QStringLiteral("corvdb ended before it was ready (exit code %1)")
                            .arg(m_process->exitCode()));
        if (deadline.hasExpired())
            return fail(QStringLiteral("corvdb did not get ready in time"));
        m_process->waitForReadyRead(int(deadline.remainingTime()));
    }
}

bool cFileDBProxy::isConnected() const
{
    return m_fileDB && m_fileDB->connection().isConnected();
}

qint64 cFileDBProxy::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool cFileDBProxy::isServerRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void cFileDBProxy::disconnectFromServer()
{
    // Set before the connection drops, because corvdb's ending is then expected and
    // onProcessFinished must stay silent. Only start clears it again.
    m_leaving = true;
    // The interface holds a reference to the connection, so it is released before the connection
    // is closed by name.
    m_fileDB.reset();
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromPeer(m_connectionName);
        m_connectionName.clear();
    }
}

void cFileDBProxy::stopProcess()
{
    if (!m_process)
        return;
    // Waiting below can emit finished; without this disconnect onProcessFinished could run in the
    // middle of the teardown.
    m_process->disconnect(this);
    // Without clients corvdb ends by itself; one that lingers is stopped.
    if (m_process->state() != QProcess::NotRunning &&
        !m_process->waitForFinished(ShutdownTimeoutMs)) {
        // Each wait is limited to ShutdownTimeoutMs, so a lingering server blocks the caller for
        // about 6 seconds at most.
        m_process->kill();
        m_process->waitForFinished(ShutdownTimeoutMs);
    }
    delete m_process;
    m_process = nullptr;
}

void cFileDBProxy::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (m_leaving)
        return;
    const QString reason = exitStatus == QProcess::CrashExit
                               ? QStringLiteral("corvdb crashed")
                               : QStringLiteral("corvdb ended with exit code %1").arg(exitCode);
    qWarning().noquote() << reason;
    m_fileDB.reset();
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromPeer(m_connectionName);
        m_connectionName.clear();
    }
    // The proxy may start a new server at once: the ended one's handler is still running.
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    m_folder.reset();
    // Emitted last, when the process, connection and folder are all released, so a connected slot
    // may call start directly.
    emit serverDied(reason);
}
