#include "nginxserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int StartAttempts = 5;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

NginxServer::NginxServer() = default;

NginxServer::~NginxServer()
{
    stop();
}

bool NginxServer::writeConfig(const QString &root, int rateLimit)
{
    const QString dir = m_folder->path();
    const QString rewrite = QStringLiteral("rewrite ^/get/[0-9]+/(.*)$ /$1 break;");
    QString conf;
    conf += QStringLiteral("daemon off;\nmaster_process off;\n");
    conf += QStringLiteral("pid %1/nginx.pid;\nerror_log %1/error.log;\n").arg(dir);
    conf += QStringLiteral("events { worker_connections 128; }\n");
    conf += QStringLiteral("http {\n");
    conf += QStringLiteral(
        "  log_format ranges '$request \"$http_range\" $status $body_bytes_sent';\n");
    conf += QStringLiteral("  access_log %1/access.log ranges;\n").arg(dir);
    for (const char *kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf += QStringLiteral("  %1_temp_path %2/%1_temp;\n").arg(QLatin1String(kind), dir);
    conf += QStringLiteral("  default_type application/octet-stream;\n  sendfile on;\n");
    conf += QStringLiteral("  keepalive_timeout 65;\n");
    conf += QStringLiteral("  server {\n    listen 127.0.0.1:%1;\n    root %2;\n")
                .arg(m_port)
                .arg(root);
    conf += QStringLiteral("    location ~ ^/get/%1/ { %2 limit_rate %3; }\n")
                .arg(LimitedIndex)
                .arg(rewrite)
                .arg(rateLimit);
    conf += QStringLiteral("    location ~ ^/get/%1/ { %2 max_ranges 0; }\n")
                .arg(NoRangesIndex)
                .arg(rewrite);
    conf += QStringLiteral("    location /get/ { %1 }\n  }\n}\n").arg(rewrite);
    QFile file(dir + QStringLiteral("/nginx.conf"));
    return file.open(QIODevice::WriteOnly) && file.write(conf.toUtf8()) == conf.toUtf8().size();
}

bool NginxServer::start(const QString &root, int rateLimit, int timeoutMs)
{
    stop();
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        m_folder = std::make_unique<QTemporaryDir>();
        m_port = freePort();
        if (!m_folder->isValid() || m_port == 0 || !writeConfig(root, rateLimit)) {
            m_error = QStringLiteral("cannot write the nginx configuration");
            return false;
        }
        const QString dir = m_folder->path();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral("nginx"),
                         {QStringLiteral("-p"), dir, QStringLiteral("-e"),
                          dir + QStringLiteral("/error.log"), QStringLiteral("-c"),
                          dir + QStringLiteral("/nginx.conf")});
        if (!m_process->waitForStarted(timeoutMs)) {
            m_error = QStringLiteral("nginx did not start: ") + m_process->errorString();
            m_process.reset();
            return false;
        }
        if (waitListening(timeoutMs))
            return true;
        QFile log(dir + QStringLiteral("/error.log"));
        m_error = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll())
                                                : QStringLiteral("nginx did not listen");
        stop();
        // Another program may have taken the port in between: try another one.
    }
    return false;
}

bool NginxServer::waitListening(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        m_process->waitForFinished(50);
    }
    return false;
}

void NginxServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

QString NginxServer::accessLog() const
{
    if (!m_folder)
        return QString();
    QFile log(m_folder->path() + QStringLiteral("/access.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
