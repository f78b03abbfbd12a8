/*
 * Keeps the rows in two parallel lists, contents and modification time, which are allocated ahead
 * of use; m_nextRow separates the rows in use from the spare ones. addRow also enters each new
 * file in a map by directory and name, which spares findRow a walk over the table. Additions,
 * rewrites and real changes of availability all go through noteChanged, so takeChangedRows can
 * hand over each changed row once. hitRecord lays out a file's bytes for query hits and depends on
 * nothing in the table.
 */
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
    // Sizes are stored as text. A spare row's empty text does not convert, so it yields no record.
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
    // The map compares with case and needs a directory, so this walks the rows in use; stopping at
    // m_nextRow keeps an empty name from matching a spare row.
    for (qint32 i = 0; i < m_nextRow; ++i) {
        if (m_rows.at(i).name.compare(theName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint32 cFileTable::addRow(cFileRow row, qint64 modified, qint32 growth)
{
    if (m_nextRow > lastRowIndex()) {
        // The lists' room grows geometrically, and rows move by reallocation: a big scan
        // copies no row.
        m_rows.resize(m_rows.size() + growth);
        m_modified.resize(m_rows.size());
    }
    // A later twin leaves the first row the one found.
    QHash<QString, qint32> &rowByName = m_rowByName[row.directory];
    const qsizetype names = rowByName.size();
    // A missing name is inserted with the value 0, which is also a valid row number, so only the
    // growth of the map tells a new name from a known one.
    qint32 &found = rowByName[row.name];
    if (rowByName.size() != names)
        found = m_nextRow;
    // Moved from only here, because the directory and name served as keys above.
    m_rows[m_nextRow] = std::move(row);
    m_modified[m_nextRow] = modified;
    noteChanged(m_nextRow);
    return m_nextRow++;
}

// Leaves the name map alone, so findRow still reaches this row by the directory and name it was
// added with.
void cFileTable::rewriteRow(qint32 index, cFileRow row, qint64 modified)
{
    m_rows[index] = std::move(row);
    m_modified[index] = modified;
    noteChanged(index);
}

qint32 cFileTable::findRow(const QString &directory, const QString &name) const
{
    const auto rowByName = m_rowByName.constFind(directory);
    return rowByName == m_rowByName.cend() ? -1 : rowByName->value(name, -1);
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
    // The flags catch up with the table's size only here, when a row beyond them changes.
    if (size_t(index) >= m_changed.size())
        m_changed.resize(m_rows.size());
    if (m_changed[size_t(index)])
        return;
    m_changed[size_t(index)] = true;
    m_changedRows.append(index);
}

QList<qint32> cFileTable::takeChangedRows()
{
    // Without clearing the flags, a later change to one of these rows would not be listed again.
    for (const qint32 index : std::as_const(m_changedRows))
        m_changed[size_t(index)] = false;
    QList<qint32> rows = std::exchange(m_changedRows, {});
    // Rows are listed in the order they changed, say 7 then 2, and returned as 2, 7.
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
    return hitRecord(row, size, QByteArrayView(name.toUtf8()),
                     QByteArrayView(description.toUtf8()));
}

QByteArray cFileTable::hitRecord(qint32 row, qint32 size, QByteArrayView utf8Name,
                                 QByteArrayView utf8Description)
{
    // One allocation: this runs for every file a scan finds.
    QByteArray record(8 + utf8Name.size() + 1 + utf8Description.size() + 1, Qt::Uninitialized);
    // A 5-byte name and a 1-byte description give 8 + 5 + 1 + 1 + 1 = 16 bytes; the writes below
    // must fill them all, as the buffer starts uninitialized.
    char *out = record.data();
    qToLittleEndian(quint32(row), out);
    qToLittleEndian(quint32(size), out + 4);
    out = std::copy(utf8Name.begin(), utf8Name.end(), out + 8);
    *out++ = '\0';
    out = std::copy(utf8Description.begin(), utf8Description.end(), out);
    *out = '\0';
    return record;
}
