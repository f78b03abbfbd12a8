/*
 * Starts a server program on a reserved port, probes that port until it accepts a connection, and
 * keeps what the program printed. start() asks its callback for the arguments again on each
 * attempt, because the port changes. Output is moved from the process into m_output, so it can
 * still be read after stop().
 */
#include "loopbackprocess.h"

#include "reservedport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {

constexpr int PortAttempts = 5;

} // namespace

LoopbackProcess::~LoopbackProcess()
{
    stop();
}

bool LoopbackProcess::start(const QString &program, const Arguments &arguments, int timeoutMs)
{
    stop();
    // Cleared once per start, not per attempt: the output of failed attempts adds up.
    m_output.clear();
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        m_port = reserveLoopbackPort();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(program, arguments(m_port));
        if (!m_process->waitForStarted(timeoutMs)) {
            m_error = program + QStringLiteral(" did not start: ") + m_process->errorString();
            m_process.reset();
            return false;
        }
        if (waitListening(timeoutMs))
            return true;
        m_error = program + QStringLiteral(" did not listen: ") + output();
        stop();
    }
    return false;
}

bool LoopbackProcess::waitListening(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        // Sleeps between probes but wakes at once if the program ends.
        m_process->waitForFinished(50);
    }
    return false;
}

void LoopbackProcess::stop()
{
    if (!m_process)
        return;
    output();
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Picks up what was written during the shutdown, before the process object goes.
    m_output += m_process->readAll();
    m_process.reset();
}

QString LoopbackProcess::output() const
{
    // readAll() empties the process's buffer, so the text has to be kept here, even from a const
    // method.
    if (m_process)
        m_output += m_process->readAll();
    return QString::fromUtf8(m_output);
}
