#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// nginx on 127.0.0.1 serving one folder, run from a temporary folder that holds its
// configuration, pid, logs and temp paths. "/get/INDEX/NAME" serves NAME from the folder as a
// servent would; index 2 is rate limited and index 3 answers every range with the whole file.
// The access log lines read: request, the Range header in quotes, status, body bytes.
class NginxServer
{
public:
    static constexpr int DefaultStartTimeoutMs = 10000;
    static constexpr int LimitedIndex = 2;
    static constexpr int NoRangesIndex = 3;

    NginxServer();
    ~NginxServer();

    // rateLimit: bytes per second of the limited location.
    bool start(const QString &root, int rateLimit = 64 * 1024,
               int timeoutMs = DefaultStartTimeoutMs);
    void stop();
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    QString accessLog() const;

private:
    bool writeConfig(const QString &root, int rateLimit);
    bool waitListening(int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
