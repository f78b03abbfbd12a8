#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private dovecot POP3 server on 127.0.0.1 for tests: its own configuration, run folder,
// state folder, log and mail folders in a fresh temporary folder, a plain-text password
// file and one Maildir per user. Never touches the system's own dovecot service.
class DovecotServer
{
public:
    DovecotServer();
    ~DovecotServer();

    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // LAST is refused by dovecot unless switched on here (before start()).
    void setLastEnabled(bool enabled) { m_lastEnabled = enabled; }

    // Starts dovecot on a free port and waits until it accepts connections.
    bool start();
    // SIGTERM, then waits until the master's pid file is gone.
    void stop();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString errorText() const { return m_error; }
    QString folder() const;

    // dovecot reads the password file again at most once a second: add the users before
    // the first login, or a second after the latest one.
    bool addUser(const QString &user, const QString &password);
    // Drops one message into the user's Maildir: "new", or "cur" marked as seen (what LAST
    // counts). False when it cannot.
    bool deliver(const QString &user, const QByteArray &message, bool seen = false);
    // The server's own unique ids of the user's messages, in message-number order, asked
    // over POP3 (empty on failure).
    QStringList uidls(const QString &user, const QString &password) const;

private:
    // The greeting that tells this server from any other on the port.
    QString greeting() const;
    bool writeConfiguration();
    bool waitUntilListening();
    bool fixOwnership(const QString &path) const;
    QString userFolder(const QString &user) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    bool m_lastEnabled = false;
    int m_deliveries = 0;
    QString m_error;
};
