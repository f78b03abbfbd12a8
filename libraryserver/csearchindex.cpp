#include "csearchindex.h"

#include "cfiletable.h"

void cSearchIndex::RebuildSearchIndex(const cFileTable &table)
{
    m_names.clear();
    m_records.clear();
    for (qint32 r = 0; r < table.FileIDMax(); ++r) {
        if (!table.isAvailable(r))
            continue;
        m_names.append(searchName(table.row(r).name));
        m_records.append(table.row(r).hitRecord);
    }
}
