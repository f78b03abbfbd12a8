#include "cfiletable.h"

#include <QtEndian>

#include <algorithm>

namespace {
const QString Available = QStringLiteral("t");
const QString Unavailable = QStringLiteral("f");
} // namespace

cFileTable::cFileTable()
{
    m_rows.resize(InitialLastRowIndex + 1);
    m_modified.resize(m_rows.size());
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
    file.setFileAvailable(isAvailable(index));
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

qint32 cFileTable::addRow(const cFileRow &row, qint64 modified, qint32 growth)
{
    if (m_nextRow > lastRowIndex()) {
        // Room for many steps at once, so that a big scan does not copy the table each step.
        const qsizetype rows = m_rows.size() + growth;
        if (rows > m_rows.capacity()) {
            m_rows.reserve(qMax(rows, 2 * m_rows.capacity()));
            m_modified.reserve(m_rows.capacity());
        }
        m_rows.resize(rows);
        m_modified.resize(rows);
    }
    m_rows[m_nextRow] = row;
    m_modified[m_nextRow] = modified;
    m_rowByPath.insert(pathKey(row.directory, row.name), m_nextRow); // a later twin keeps the first
    noteChanged(m_nextRow);
    return m_nextRow++;
}

void cFileTable::rewriteRow(qint32 index, const cFileRow &row, qint64 modified)
{
    m_rows[index] = row;
    m_modified[index] = modified;
    noteChanged(index);
}

qint32 cFileTable::findRow(const QString &directory, const QString &name) const
{
    return m_rowByPath.value(pathKey(directory, name), -1);
}

bool cFileTable::isAvailable(qint32 index) const
{
    return m_rows.at(index).available.compare(Available, Qt::CaseInsensitive) == 0;
}

void cFileTable::setAvailable(qint32 index, bool available)
{
    const bool before = isAvailable(index);
    m_rows[index].available = available ? Available : Unavailable;
    if (before != available)
        noteChanged(index);
}

void cFileTable::noteChanged(qint32 index)
{
    if (size_t(index) >= m_changed.size())
        m_changed.resize(m_rows.size());
    if (m_changed[size_t(index)])
        return;
    m_changed[size_t(index)] = true;
    m_changedRows.append(index);
}

QList<qint32> cFileTable::takeChangedRows()
{
    for (const qint32 index : std::as_const(m_changedRows))
        m_changed[size_t(index)] = false;
    QList<qint32> rows = std::exchange(m_changedRows, {});
    std::sort(rows.begin(), rows.end());
    return rows;
}

void cFileTable::markUnavailable(const QString &directory)
{
    for (qint32 i = 0; i < m_nextRow; ++i) {
        // Directories end in "/", so the prefix test compares whole path components.
        if (m_rows.at(i).directory.startsWith(directory))
            setAvailable(i, false);
    }
}

void cFileTable::trim()
{
    m_rows.resize(m_nextRow);
    m_modified.resize(m_nextRow);
}

QByteArray cFileTable::hitRecord(qint32 row, qint32 size, const QString &name,
                                 const QString &description)
{
    const QByteArray utf8Name = name.toUtf8();
    const QByteArray utf8Description = description.toUtf8();
    // One allocation: this runs for every file a scan finds.
    QByteArray record(8, Qt::Uninitialized);
    record.reserve(8 + utf8Name.size() + utf8Description.size() + 2);
    qToLittleEndian(quint32(row), record.data());
    qToLittleEndian(quint32(size), record.data() + 4);
    record += utf8Name;
    record += '\0';
    record += utf8Description;
    record += '\0';
    return record;
}
