#pragma once

#include "loopbackprocess.h"

// python's http.server on 127.0.0.1 serving a folder as it is (no ranges; every file
// answers 200, a missing one 404). Its log names every request.
class HttpFolderServer
{
public:
    bool start(const QString &root);
    void stop() { m_process.stop(); }
    quint16 port() const { return m_process.port(); }
    QString errorString() const { return m_process.errorString(); }
    QString output() const { return m_process.output(); }

private:
    LoopbackProcess m_process;
};
