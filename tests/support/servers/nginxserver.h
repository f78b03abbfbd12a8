#pragma once

#include "loopbackprocess.h"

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

    // rateLimit: bytes per second of the limited location.
    bool start(const QString &root, int rateLimit = 64 * 1024,
               int timeoutMs = DefaultStartTimeoutMs);
    void stop() { m_process.stop(); }
    quint16 port() const { return m_process.port(); }
    QString errorString() const;
    QString accessLog() const;

private:
    QString config(quint16 port, const QString &root, int rateLimit) const;
    QString logText(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    LoopbackProcess m_process;
    QString m_error;
};
