/*
 * Runs pyftpdlib through LoopbackProcess, which picks the port and waits for it to accept a
 * connection.
 */
#include "ftpserver.h"

bool FtpServer::start(const QString &root, const QString &user, const QString &password)
{
    // The lambda is called once per port tried, always before this returns, so capturing by
    // reference holds. -w grants writing.
    return m_process.start(QStringLiteral("/usr/bin/python3"), [&](quint16 port) {
        return QStringList{QStringLiteral("-m"), QStringLiteral("pyftpdlib"),
                           QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("-p"), QString::number(port),
                           QStringLiteral("-u"), user,
                           QStringLiteral("-P"), password,
                           QStringLiteral("-d"), root,
                           QStringLiteral("-w")};
    });
}
