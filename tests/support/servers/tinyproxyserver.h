#pragma once

#include "loopbackprocess.h"

#include <QTemporaryDir>

// tinyproxy on 127.0.0.1 with its own configuration and log in a temporary folder. No
// ConnectPort line: CONNECT reaches any port. The log names every request, CONNECTs included.
class TinyproxyServer
{
public:
    bool start();
    void stop() { m_process.stop(); }
    quint16 port() const { return m_process.port(); }
    QString errorString() const { return m_error.isEmpty() ? m_process.errorString() : m_error; }
    QString log() const;

private:
    QTemporaryDir m_folder;
    LoopbackProcess m_process;
    QString m_error;
};
