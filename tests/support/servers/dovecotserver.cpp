/*
 * Runs dovecot as a child process out of one temporary folder and puts mail in front of it by
 * writing files rather than by sending it. start() makes the folder once, then reserves a port,
 * writes the configuration, launches the server and waits for its greeting. The folder outlives
 * stop(), so users and mail are still there after a restart. addUser() has to come before
 * deliver() for the same user, since it makes the Maildir that deliver() writes into. Only uidls()
 * logs in over POP3.
 */
#include "dovecotserver.h"

#include "reservedport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Applies to each wait on its own, not to a whole call: stop() can use it three times over, 90
// seconds in all, when dovecot ignores the signal.
constexpr int DovecotTimeoutMs = 30000;

// `mode` chooses between replacing the file (Truncate) and adding to its end (Append). Empty bytes
// count as success and leave an empty file, as 0 written equals 0 asked.
bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode))
        return false;
    return file.write(bytes) == bytes.size();
}

// One POP3 reply line, or the whole multi-line reply up to its terminator.
QByteArray readReply(QTcpSocket &socket, bool multiLine)
{
    QByteArray reply;
    // One limit for the whole reply, however many pieces it comes in.
    const QDeadlineTimer deadline(10000);
    for (;;) {
        // A refused multi-line command answers with a single "-ERR" line, so waiting for the final
        // dot would run into the deadline. An empty listing, "+OK\r\n.\r\n", matches too: the
        // status line's own line end serves as the first half of the terminator.
        const bool done = multiLine ? (reply.startsWith("-ERR") ? reply.contains("\r\n")
                                                                : reply.contains("\r\n.\r\n"))
                                    : reply.contains("\r\n");
        if (done)
            return reply;
        // The empty result fails the callers' "+OK" checks just as a refusal does.
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return {};
        reply += socket.readAll();
    }
}

} // namespace

DovecotServer::DovecotServer() = default;

DovecotServer::~DovecotServer()
{
    // Has to run while m_dir still exists: stop() looks for the pid file in it, and the folder is
    // deleted with m_dir afterwards.
    stop();
}

// Empty until start() has made the folder, so paths built from it mean something only after that.
QString DovecotServer::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

// Must stay the same path as `home=` in writeConfiguration(), or dovecot looks for the mail
// elsewhere.
QString DovecotServer::userFolder(const QString &user) const
{
    return folder() + QStringLiteral("/home/") + user;
}

bool DovecotServer::fixOwnership(const QString &path) const
{
    // dovecot reads the mail as nobody:nogroup; a test that does not run as root keeps
    // its own user for the mail (writeConfiguration names it in the user database).
    if (geteuid() != 0)
        return true;
    const passwd *user = getpwnam("nobody");
    const group *grp = getgrnam("nogroup");
    if (!user || !grp)
        return false;
    // Changes this one entry and nothing below it, which is why addUser() passes every level of
    // the Maildir.
    return chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid) == 0;
}

QString DovecotServer::greeting() const
{
    // The temporary folder's name is unique, so a folder /tmp/tests-Ab12Cd gives "Test dovecot
    // tests-Ab12Cd", which no other server sends.
    return QStringLiteral("Test dovecot ") + QFileInfo(folder()).fileName();
}

bool DovecotServer::writeConfiguration()
{
    QString owner = QStringLiteral("uid=nobody gid=nogroup");
    if (geteuid() != 0)
        owner = QStringLiteral("uid=%1 gid=%2").arg(geteuid()).arg(getegid());
    const QString d = folder();
    // %1 and %2 are filled first, then the last call fills %3 to %5 together. The %u is left
    // alone, having no digit, and reaches dovecot as its own variable for the user name. Port 0
    // switches the pop3s listener off, and mode 0 takes away the socket through which failed
    // logins would slow down later ones.
    const QString conf =
        QStringLiteral("base_dir = %1/run\n"
                       "state_dir = %1/state\n"
                       "log_path = %1/dovecot.log\n"
                       "protocols = pop3\n"
                       "listen = 127.0.0.1\n"
                       "ssl = no\n"
                       "disable_plaintext_auth = no\n"
                       "auth_failure_delay = 0\n"
                       "pop3_enable_last = %4\n"
                       "login_greeting = %5\n"
                       "passdb {\n  driver = passwd-file\n  args = %1/users\n}\n"
                       "userdb {\n  driver = static\n"
                       "  args = %3 home=%1/home/%u\n}\n"
                       "mail_location = maildir:~/Maildir\n"
                       "service pop3-login {\n"
                       "  inet_listener pop3 {\n    port = %2\n  }\n"
                       "  inet_listener pop3s {\n    port = 0\n  }\n}\n"
                       "service anvil {\n"
                       "  unix_listener anvil-auth-penalty {\n"
                       "    mode = 0\n  }\n}\n")
            .arg(d)
            .arg(m_port)
            .arg(owner, m_lastEnabled ? QStringLiteral("yes") : QStringLiteral("no"), greeting());
    return writeFile(d + QStringLiteral("/dovecot.conf"), conf.toUtf8(), QIODevice::Truncate);
}

bool DovecotServer::start()
{
    stop();
    // Made by the first start only; a later one keeps the users and the mail and changes just the
    // port and the configuration.
    if (!m_dir) {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString d = folder();
        // QTemporaryDir makes its folder for the owner alone, but the mail is read under another
        // account when the tests run as root, and that account must get through to it.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(d, open);
        for (const char *sub : {"run", "state", "home"}) {
            QDir().mkpath(d + u'/' + QLatin1String(sub));
            QFile::setPermissions(d + u'/' + QLatin1String(sub), open);
        }
        // The configuration names this file as the password database, so it is there, empty,
        // before the first addUser().
        if (!QFile::exists(d + QStringLiteral("/users")))
            writeFile(d + QStringLiteral("/users"), {}, QIODevice::Truncate);
    }
    // A start that fails gets a few more tries, each on a new port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = reserveLoopbackPort();
        if (m_port == 0 || !writeConfiguration()) {
            m_error = QStringLiteral("cannot prepare the configuration");
            return false;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // -F keeps dovecot in the foreground. Otherwise the started process would end at once and
        // its state would say nothing about the server.
        m_process->start(QStringLiteral("dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"),
                                                     folder() + QStringLiteral("/dovecot.conf")});
        // A program that cannot be launched gains nothing from another port, so this gives up
        // without using the remaining attempts.
        if (!m_process->waitForStarted(DovecotTimeoutMs)) {
            m_error = QStringLiteral("dovecot does not start: ") + m_process->errorString();
            m_process.reset();
            return false;
        }
        if (waitUntilListening())
            return true;
        // Leaves m_error as waitUntilListening() set it, so after the fifth attempt it tells why
        // the last one failed.
        stop();
    }
    return false;
}

// Polls with a fresh connection each round until the greeting comes. The deadline is checked
// between rounds only, so a last probe may run about six seconds past it.
bool DovecotServer::waitUntilListening()
{
    const QDeadlineTimer deadline(DovecotTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error =
                QStringLiteral("dovecot ended: ") + QString::fromLocal8Bit(m_process->readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        // Our own greeting: a port probed free may have gone to another server meanwhile.
        if (probe.waitForConnected(1000) && probe.waitForReadyRead(5000) &&
            probe.readAll().startsWith("+OK " + greeting().toUtf8()))
            return true;
        // A pause that ends early when dovecot does, and that gives QProcess the chance to notice
        // the end for the state check above.
        m_process->waitForFinished(50);
    }
    m_error = QStringLiteral("dovecot does not answer on its port");
    return false;
}

bool DovecotServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void DovecotServer::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(DovecotTimeoutMs)) {
        m_process->kill();
        m_process->waitForFinished(DovecotTimeoutMs);
    }
    m_process.reset();
    // The master removes its pid file last; a new start must not race it.
    const QString pidFile = folder() + QStringLiteral("/run/master.pid");
    const QDeadlineTimer deadline(DovecotTimeoutMs);
    // A killed master leaves its pid file behind; the deadline then ends the wait.
    while (QFile::exists(pidFile) && !deadline.hasExpired())
        QThread::msleep(20);
}

bool DovecotServer::addUser(const QString &user, const QString &password)
{
    // Without a folder there is nowhere to put the user, so the first call starts the server.
    // setLastEnabled() therefore has to come before it.
    if (!m_dir && !start())
        return false;
    const QString maildir = userFolder(user) + QStringLiteral("/Maildir");
    for (const char *sub : {"new", "cur", "tmp"}) {
        if (!QDir().mkpath(maildir + u'/' + QLatin1String(sub)))
            return false;
    }
    for (const QString &path :
         {userFolder(user), maildir, maildir + QStringLiteral("/new"),
          maildir + QStringLiteral("/cur"), maildir + QStringLiteral("/tmp")}) {
        if (!fixOwnership(path))
            return false;
    }
    // User "anna" with password "pw" becomes "anna:{PLAIN}pw". {PLAIN} marks the password as
    // stored unhashed, and as colons part the fields, neither value may hold one. The line goes in
    // last, when the mail folders are ready for a login.
    const QByteArray line = (user + QStringLiteral(":{PLAIN}") + password + u'\n').toUtf8();
    return writeFile(folder() + QStringLiteral("/users"), line, QIODevice::Append);
}

// Writes under tmp and then renames, so the server never sees half a message. In process 4321 the
// first two names are 1700000000.M0P4321.test and 1700000001.M1P4321.test.
bool DovecotServer::deliver(const QString &user, const QByteArray &message, bool seen)
{
    // Maildir names sort by their time stamp; a counter keeps the delivery order.
    const QString name = QStringLiteral("%1.M%2P%3.test")
                             .arg(1700000000 + m_deliveries)
                             .arg(m_deliveries)
                             .arg(QCoreApplication::applicationPid());
    // Counted before anything can fail, so a name is not used a second time.
    ++m_deliveries;
    const QString maildir = userFolder(user) + QStringLiteral("/Maildir");
    const QString temporary = maildir + QStringLiteral("/tmp/") + name;
    // The owner is set before the rename, because dovecot may open the message as soon as it shows
    // up.
    if (!writeFile(temporary, message, QIODevice::Truncate) || !fixOwnership(temporary))
        return false;
    // In a Maildir, flags follow ":2," at the end of the name and S stands for seen; messages with
    // flags belong in cur.
    if (seen)
        return QFile::rename(temporary,
                             maildir + QStringLiteral("/cur/") + name + QStringLiteral(":2,S"));
    return QFile::rename(temporary, maildir + QStringLiteral("/new/") + name);
}

QStringList DovecotServer::uidls(const QString &user, const QString &password) const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    // The greeting has to be read first, or it would be taken for the reply to USER.
    if (!socket.waitForConnected(10000) || !readReply(socket, false).startsWith("+OK"))
        return {};
    const auto command = [&socket](const QByteArray &text, bool multiLine) {
        socket.write(text + "\r\n");
        return readReply(socket, multiLine);
    };
    // PASS is sent only once USER has been accepted.
    if (!command("USER " + user.toUtf8(), false).startsWith("+OK") ||
        !command("PASS " + password.toUtf8(), false).startsWith("+OK"))
        return {};
    const QByteArray listing = command("UIDL", true);
    command("QUIT", false);
    QStringList uids;
    const QList<QByteArray> lines = listing.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line == ".")
            break;
        uids.append(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    }
    return uids;
}
