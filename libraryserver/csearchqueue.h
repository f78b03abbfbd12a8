#pragma once

#include "cquery.h"
#include "xtimer.h"

#include <QList>
#include <QObject>

// Queries waiting to be matched, oldest first. The first query of a quiet period is
// taken 10 ms after it came; the worker then matches one query per turn of the event
// loop, so calls are served in between. While a scan runs no query is accepted and the
// worker pauses; it goes on once the scan has ended.
class cSearchQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxWaiting = 16;
    static constexpr qint32 WorkerDelayMs = 10;

    explicit cSearchQueue(QObject *parent = nullptr);

    // 0 queued, 1 refused (a scan runs, or MaxWaiting queries wait already).
    qint32 queueSearch(const cQuery &query);
    qint32 QueueCount() const { return qint32(m_searchQueue.size()); }
    void setScanning(bool scanning);

signals:
    // One query to match now.
    void match(const cQuery &query);

private:
    void DoQueue();

    XTimer *m_searchQueueTimer;
    QList<cQuery> m_searchQueue;
    bool m_queueBusy = false;
    bool m_scanning = false;
};
