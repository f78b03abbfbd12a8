/*
 * Runs python's http.server through LoopbackProcess, which supplies the port and waits until it
 * accepts a connection.
 */
#include "httpfolderserver.h"

bool HttpFolderServer::start(const QString &root)
{
    return m_process.start(QStringLiteral("/usr/bin/python3"), [&](quint16 port) {
        // -u turns output buffering off, so requests show up in output() without delay.
        return QStringList{QStringLiteral("-u"),
                           QStringLiteral("-m"),
                           QStringLiteral("http.server"),
                           QStringLiteral("--bind"),
                           QStringLiteral("127.0.0.1"),
                           QStringLiteral("--directory"),
                           root,
                           QString::number(port)};
    });
}
