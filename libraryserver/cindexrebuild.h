#pragma once

#include "csearchindex.h"

#include <QObject>

class cFileTable;

// Builds a fresh search index over the file table a slice at a time on the event loop, so
// that corvdb keeps answering calls while a large library is indexed. The table must not
// change until finished(); the index in use meanwhile stays as it was.
class cIndexRebuild : public QObject
{
    Q_OBJECT

public:
    // Rows taken between two looks at the clock.
    static constexpr qint32 RowsPerCheck = 256;

    explicit cIndexRebuild(const cFileTable &table, QObject *parent = nullptr);

    void start();
    // The finished index, once finished() came.
    cSearchIndex takeIndex() { return std::move(m_index); }

signals:
    void finished();

private:
    void runSlice();

    const cFileTable &m_table;
    cSearchIndex m_index;
    qint32 m_next = 0;
};
