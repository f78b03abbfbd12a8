/*
 * Writes an nginx configuration into a temporary folder and runs nginx on it through
 * LoopbackProcess. The configuration is made inside the arguments callback, since the port is
 * known only there. Logs are read from the folder, so they stay available after stop() until the
 * next start() replaces it.
 */
#include "nginxserver.h"

#include <QFile>

QString NginxServer::config(quint16 port, const QString &root, int rateLimit) const
{
    const QString dir = m_folder->path();
    // Turns /get/7/a.txt into /a.txt under the root; `break` keeps nginx from searching the
    // locations again with the new path.
    const QString rewrite = QStringLiteral("rewrite ^/get/[0-9]+/(.*)$ /$1 break;");
    QString conf;
    // Leaves a single process in the foreground, the very one QProcess watches and terminates.
    conf += QStringLiteral("daemon off;\nmaster_process off;\n");
    conf += QStringLiteral("pid %1/nginx.pid;\nerror_log %1/error.log;\n").arg(dir);
    conf += QStringLiteral("events { worker_connections 128; }\n");
    conf += QStringLiteral("http {\n");
    conf += QStringLiteral(
        "  log_format ranges '$request \"$http_range\" $status $body_bytes_sent';\n");
    conf += QStringLiteral("  access_log %1/access.log ranges;\n").arg(dir);
    // Gives lines such as "client_body_temp_path DIR/client_body_temp;", so nginx needs no system
    // folder.
    for (const char *kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf += QStringLiteral("  %1_temp_path %2/%1_temp;\n").arg(QLatin1String(kind), dir);
    conf += QStringLiteral("  default_type application/octet-stream;\n  sendfile on;\n");
    conf += QStringLiteral("  keepalive_timeout 65;\n");
    conf +=
        QStringLiteral("  server {\n    listen 127.0.0.1:%1;\n    root %2;\n").arg(port).arg(root);
    // nginx prefers a matching regular expression to the plain /get/ prefix below, so indexes 2
    // and 3 get their own rules and the others fall through.
    conf += QStringLiteral("    location ~ ^/get/%1/ { %2 limit_rate %3; }\n")
                .arg(LimitedIndex)
                .arg(rewrite)
                .arg(rateLimit);
    conf += QStringLiteral("    location ~ ^/get/%1/ { %2 max_ranges 0; }\n")
                .arg(NoRangesIndex)
                .arg(rewrite);
    conf += QStringLiteral("    location /get/ { %1 }\n  }\n}\n").arg(rewrite);
    return conf;
}

bool NginxServer::start(const QString &root, int rateLimit, int timeoutMs)
{
    // The old nginx must be gone before its folder is deleted by the assignment below.
    stop();
    m_error.clear();
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        m_error = QStringLiteral("no folder for nginx");
        return false;
    }
    const QString dir = m_folder->path();
    const QString configFile = dir + QStringLiteral("/nginx.conf");
    // Each port tried gets its own configuration.
    return m_process.start(
        QStringLiteral("nginx"),
        [&](quint16 port) {
            const QByteArray text = config(port, root, rateLimit).toUtf8();
            // Opening for writing empties the file, so a later attempt replaces the earlier port.
            // The file is closed when the lambda returns, before nginx is launched.
            QFile file(configFile);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                m_error = QStringLiteral("cannot write the nginx configuration");
            return QStringList{QStringLiteral("-p"), dir,
                               QStringLiteral("-e"), dir + QStringLiteral("/error.log"),
                               QStringLiteral("-c"), configFile};
        },
        timeoutMs);
}

QString NginxServer::errorString() const
{
    if (!m_error.isEmpty())
        return m_error;
    // nginx tells why it did not listen in its error log, not on its output.
    return m_process.errorString() + QLatin1Char('\n') + logText(QStringLiteral("error.log"));
}

QString NginxServer::accessLog() const
{
    return logText(QStringLiteral("access.log"));
}

QString NginxServer::logText(const QString &name) const
{
    if (!m_folder)
        return QString();
    QFile log(m_folder->path() + QLatin1Char('/') + name);
    // A log that does not exist yet reads as empty.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
