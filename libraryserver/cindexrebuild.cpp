/*
 * Works in slices queued by zero timers: first it enters the rows, then it squeezes the lists, and
 * once the new index is swapped in it releases the replaced one.
 */
#include "cindexrebuild.h"

#include "cdirectoryscan.h"
#include "cfiletable.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

cIndexRebuild::cIndexRebuild(const cFileTable &table, cSearchIndex &inUse, QObject *parent)
    : QObject(parent), m_table(table), m_inUse(inUse)
{
}

void cIndexRebuild::start()
{
    m_index.beginRebuild(m_table.FileIDMax());
    m_next = 0;
    QTimer::singleShot(0, this, &cIndexRebuild::runSlice);
}

void cIndexRebuild::runSlice()
{
    QElapsedTimer slice;
    slice.start();
    const qint32 rows = m_table.FileIDMax();
    while (m_next < rows && !slice.hasExpired(cDirectoryScan::SliceMs)) {
        const qint32 end = std::min(rows, m_next + RowsPerCheck);
        for (; m_next < end; ++m_next)
            m_index.rebuildRow(m_table, m_next);
    }
    // Starts as true so that a slice whose time ran out among the rows queues another.
    bool left = true;
    if (!m_replaced) {
        while (m_next == rows && !slice.hasExpired(cDirectoryScan::SliceMs) &&
               (left = m_index.squeezeSome(1))) {
        }
        if (!left) {
            // From here on m_index holds the index that was in use, so the releases below work on
            // that one.
            std::swap(m_inUse, m_index);
            m_replaced = true;
        }
    }
    while (m_replaced && !slice.hasExpired(cDirectoryScan::SliceMs) &&
           (left = m_index.releaseSome(ReleasesPerCheck))) {
    }
    if (left) {
        QTimer::singleShot(0, this, &cIndexRebuild::runSlice);
        return;
    }
    emit finished();
}
