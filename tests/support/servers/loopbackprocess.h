#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A server program listening on a reserved port of 127.0.0.1, started by a test and stopped
// with it: ready once its port accepts a connection. A start that fails gets a few more tries,
// each on a new port.
class LoopbackProcess
{
public:
    static constexpr int DefaultStartTimeoutMs = 15000;
    using Arguments = std::function<QStringList(quint16 port)>;

    LoopbackProcess() = default;
    ~LoopbackProcess();

    bool start(const QString &program, const Arguments &arguments,
               int timeoutMs = DefaultStartTimeoutMs);
    void stop();

    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    // What the program wrote on its standard output and error.
    QString output() const;

private:
    bool waitListening(int timeoutMs);

    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
    mutable QByteArray m_output;
};
