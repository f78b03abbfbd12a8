#pragma once

#include "loopbackprocess.h"

// pyftpdlib on 127.0.0.1 with one writable account whose root is a folder. Debian's python3
// is named by its path: the python3 first on PATH may not see the package.
class FtpServer
{
public:
    bool start(const QString &root, const QString &user, const QString &password);
    void stop() { m_process.stop(); }
    quint16 port() const { return m_process.port(); }
    QString errorString() const { return m_process.errorString(); }
    QString output() const { return m_process.output(); }

private:
    LoopbackProcess m_process;
};
