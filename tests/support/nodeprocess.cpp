/*
 * Runs a program and turns its standard output into whole lines that a test can wait for.
 * readLines fills m_lines, called by the process's signal and by waitForLine, which searches that
 * list between runs of a nested event loop. Other handlers of the thread therefore run during a
 * wait.
 */
#include "nodeprocess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

NodeProcess::NodeProcess(const QString &program, QObject *parent) : QObject(parent)
{
    m_process.setProgram(program);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &NodeProcess::readLines);
}

NodeProcess::~NodeProcess()
{
    kill();
}

bool NodeProcess::start(const QStringList &arguments, int timeoutMs)
{
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForStarted(timeoutMs);
}

void NodeProcess::readLines()
{
    // A read can end inside a line: "ab\ncd" adds "ab" and keeps "cd" for the next read. Decoding
    // whole lines also keeps a UTF-8 character split between two reads intact.
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

QString NodeProcess::waitForLine(const QRegularExpression &pattern, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each call starts at the first line, so a line returned before can be found again.
    for (qsizetype seen = 0;;) {
        for (; seen < m_lines.size(); ++seen)
            if (pattern.match(m_lines.at(seen)).hasMatch())
                return m_lines.at(seen);
        // Tested after the scan, so a line printed just before the program ended is still found.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return QString();
        QEventLoop loop;
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
        readLines();
    }
}

void NodeProcess::sendLine(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
}

bool NodeProcess::waitForFinished(int timeoutMs)
{
    // The node may have ended while a line was awaited: Qt's wait says false for a process
    // that finished already.
    const bool ended =
        m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    // The exit code is not looked at: a nonzero one still gives true, a crash false.
    return ended && m_process.exitStatus() == QProcess::NormalExit;
}

void NodeProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}
