/*
 * Writes a tinyproxy configuration for the port LoopbackProcess passes in, runs the program on it,
 * and reads the log back from the same temporary folder.
 */
#include "tinyproxyserver.h"

#include <QFile>

bool TinyproxyServer::start()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no folder for tinyproxy");
        return false;
    }
    const QString config = m_folder.filePath(QStringLiteral("tinyproxy.conf"));
    // The port is known only inside this callback, so the configuration is written here, before
    // the arguments that name it are returned.
    return m_process.start(QStringLiteral("tinyproxy"), [&](quint16 port) {
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\n"
                                      "LogFile \"%2\"\nLogLevel Info\nMaxClients 20\n"
                                      "Allow 127.0.0.1\n")
                           .arg(port)
                           .arg(m_folder.filePath(QStringLiteral("tinyproxy.log")))
                           .toUtf8());
        }
        // -d keeps tinyproxy in the foreground; otherwise the started process would exit and leave
        // a detached daemon.
        return QStringList{QStringLiteral("-d"), QStringLiteral("-c"), config};
    });
}

QString TinyproxyServer::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("tinyproxy.log")));
    // A log that cannot be opened, as before tinyproxy has created it, reads the same as an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
