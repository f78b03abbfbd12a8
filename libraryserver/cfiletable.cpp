#include "cfiletable.h"

cFileTable::cFileTable()
{
    m_rows.resize(InitialLastRowIndex + 1);
}

std::optional<cFile> cFileTable::Item(qint32 index) const
{
    if (index < 0 || index > lastRowIndex())
        return std::nullopt;
    const cFileRow &r = m_rows.at(index);
    bool numeric = false;
    const double size = r.size.toDouble(&numeric);
    if (!numeric)
        return std::nullopt;
    cFile file;
    file.setFileName(r.name);
    file.setFilePath(r.directory);
    file.setFileSize(size);
    file.setFileInfo(r.description);
    file.setFileHitstring(r.hitRecord);
    file.setFileAvailable(r.available.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0);
    file.setFileID(index);
    return file;
}

qint32 cFileTable::GetFileIDByName(const QString &theName) const
{
    for (qint32 i = 0; i < m_nextRow; ++i) {
        if (m_rows.at(i).name.compare(theName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint32 cFileTable::addRow(const cFileRow &row)
{
    if (m_nextRow > lastRowIndex())
        m_rows.resize(m_rows.size() + GrowthStep);
    m_rows[m_nextRow] = row;
    return m_nextRow++;
}
