#pragma once

#include "cfile.h"
#include "cfilerow.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>
#include <vector>

// The table of shared files. A row's number is the file's index in query hits and
// download requests, so rows are never removed or renumbered. Row 0 is the web page of
// shared files once the first scan has run. Rows past the ones in use are allocated
// but empty.
class cFileTable
{
public:
    static constexpr qint32 InitialLastRowIndex = 1000;
    static constexpr qint32 GrowthStep = 1000;

    cFileTable();

    // The number of rows in use, which is also the row the next file gets.
    qint32 FileIDMax() const { return m_nextRow; }
    qint32 lastRowIndex() const { return qint32(m_rows.size()) - 1; }
    // 0 before the first row, else every allocated row.
    qint32 FileCount() const { return m_nextRow == 0 ? 0 : lastRowIndex() + 1; }
    bool CheckItemNumber(qint32 index) const { return index <= lastRowIndex(); }

    const cFileRow &row(qint32 index) const { return m_rows.at(index); }
    const QList<cFileRow> &rows() const { return m_rows; }

    // The record of one row; nothing for a row outside the table or one that holds no file.
    std::optional<cFile> Item(qint32 index) const;
    // The first row in use whose name equals theName without regard to case, else -1.
    qint32 GetFileIDByName(const QString &theName) const;

    // Puts a file into the next row, growing the table by growth rows when every row is
    // taken; returns its row number. modified is the file's modification time (ms since
    // the epoch) that the row describes.
    qint32 addRow(cFileRow row, qint64 modified = 0, qint32 growth = GrowthStep);
    // Gives a row in use new contents under the same number.
    void rewriteRow(qint32 index, cFileRow row, qint64 modified);
    // The first row made for this directory and name (both compared with case), else -1.
    qint32 findRow(const QString &directory, const QString &name) const;
    qint64 modifiedWhenMade(qint32 index) const { return m_modified.at(index); }

    bool isAvailable(qint32 index) const;
    void setAvailable(qint32 index, bool available);
    // Marks every row in use whose directory is directory or lies beneath it unavailable;
    // an empty directory marks every row.
    void markUnavailable(const QString &directory);
    // Cuts the table to the rows in use.
    void trim();
    // The rows added or changed (contents or availability) since the last call, in row order.
    QList<qint32> takeChangedRows();

    // The entry of a file in a query hit: row and size as 32-bit little-endian, the
    // name's bytes, NUL, the description, NUL.
    static QByteArray hitRecord(qint32 row, qint32 size, const QString &name,
                                const QString &description);
    // The same from the name and description as UTF-8.
    static QByteArray hitRecord(qint32 row, qint32 size, QByteArrayView utf8Name,
                                QByteArrayView utf8Description);

private:
    void noteChanged(qint32 index);

    QList<cFileRow> m_rows;
    QList<qint64> m_modified; // beside m_rows: what each row was made from
    QHash<QString, QHash<QString, qint32>> m_rowByName; // directory, then name
    qint32 m_nextRow = 0;
    QList<qint32> m_changedRows;
    std::vector<bool> m_changed; // per row: listed in m_changedRows
};
