#pragma once

#include "csearchindex.h"

#include <QObject>

class cFileTable;

// Builds a fresh search index over the file table a slice at a time on the event loop, so
// that corvdb keeps answering calls while a large library is indexed; then puts it in the
// place of the index in use and frees the old one a slice at a time too. The table must not
// change until finished(); the index in use stays as it was until the new one is complete.
class cIndexRebuild : public QObject
{
    Q_OBJECT

public:
    // Rows taken, and lists freed, between two looks at the clock; lists are squeezed one at a
    // time (a dense list of a million rows takes milliseconds).
    static constexpr qint32 RowsPerCheck = 256;
    static constexpr qsizetype ReleasesPerCheck = 256;

    cIndexRebuild(const cFileTable &table, cSearchIndex &inUse, QObject *parent = nullptr);

    void start();

signals:
    void finished();

private:
    void runSlice();

    const cFileTable &m_table;
    cSearchIndex &m_inUse;
    cSearchIndex m_index; // the new one, then the old one being freed
    qint32 m_next = 0;
    bool m_replaced = false;
};
