#include "cindexrebuild.h"

#include "cdirectoryscan.h"
#include "cfiletable.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

cIndexRebuild::cIndexRebuild(const cFileTable &table, QObject *parent)
    : QObject(parent), m_table(table)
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
    if (m_next < rows) {
        QTimer::singleShot(0, this, &cIndexRebuild::runSlice);
        return;
    }
    m_index.finishRebuild();
    emit finished();
}
