/*
 * Feeds waiting queries to match one at a time, started by a timer and then kept going by calls it
 * posts to itself. m_queueBusy stays set while such a call is pending, so the timer starts no
 * second chain.
 */
#include "csearchqueue.h"

cSearchQueue::cSearchQueue(QObject *parent) : QObject(parent), m_searchQueueTimer(new XTimer(this))
{
    m_searchQueueTimer->setInterval(WorkerDelayMs);
    connect(m_searchQueueTimer, &XTimer::Tick, this, [this] {
        m_searchQueueTimer->setEnabled(false);
        DoQueue();
    });
}

qint32 cSearchQueue::queueSearch(const cQuery &query)
{
    if (m_scanning || m_searchQueue.size() >= MaxWaiting)
        return 1;
    m_searchQueue.append(query);
    if (!m_queueBusy)
        m_searchQueueTimer->setEnabled(true);
    return 0;
}

void cSearchQueue::setScanning(bool scanning)
{
    m_scanning = scanning;
    if (!m_scanning && !m_queueBusy && !m_searchQueue.isEmpty())
        m_searchQueueTimer->setEnabled(true);
}

void cSearchQueue::DoQueue()
{
    // A scan rebuilds the index: wait for its end.
    if (m_scanning || m_searchQueue.isEmpty()) {
        // With the flag cleared, setScanning(false) can start the timer again for what still
        // waits.
        m_queueBusy = false;
        return;
    }
    m_queueBusy = true;
    emit match(m_searchQueue.takeFirst());
    if (m_searchQueue.isEmpty()) {
        m_queueBusy = false;
        return;
    }
    QMetaObject::invokeMethod(this, &cSearchQueue::DoQueue, Qt::QueuedConnection);
}
