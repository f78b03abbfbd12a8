/*
 * Turns standard input into lineRead signals as the event loop reports data, keeping an unfinished
 * line in m_partial until its newline arrives.
 */
#include "nodeconsole.h"

#include <QSocketNotifier>

#include <unistd.h>

NodeConsole::NodeConsole(QObject *parent)
    : QObject(parent), m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &NodeConsole::readAvailable);
}

void NodeConsole::readAvailable()
{
    char chunk[4096];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count <= 0) {
        // End of input (or an error): nothing more will come.
        m_notifier->setEnabled(false);
        return;
    }
    m_partial.append(chunk, count);
    qsizetype end;
    // One read can end anywhere: "sta" followed by "ts\nquit\n" gives the lines stats and quit.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(end)).trimmed();
        m_partial.remove(0, end + 1);
        if (!line.isEmpty())
            emit lineRead(line);
    }
}
