#include "cmdaemon.h"

#include <QFile>

QString cMDaemon::semaphore(const char *name) const
{
    return m_path + u'/' + QLatin1String(name);
}

void cMDaemon::WriteProcessNowSemaphore()
{
    // An empty folder writes nothing (it would land in the root folder); failures are
    // ignored, the wait below then ends at the next tick.
    if (!m_path.isEmpty()) {
        QFile file(semaphore("PROCNOW.SEM"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("Process Now\r\n");
    }
    m_state = Waiting;
}

qint16 cMDaemon::MDaemonIsBusy() const
{
    if (m_path.isEmpty())
        return 0;
    return QFile::exists(semaphore("ONLINE.SEM")) || QFile::exists(semaphore("PREDIAL.SEM")) ? 1
                                                                                             : 0;
}

void cMDaemon::MDaemonTick()
{
    switch (m_state) {
    case Requested:
        WriteProcessNowSemaphore();
        break;
    case Waiting:
        if (MDaemonIsBusy() == 0) {
            m_state = Idle;
            emit checkCycleWanted();
        }
        break;
    default:
        break;
    }
}
