#pragma once

#include "cfile.h"
#include "cfilerow.h"

#include <QList>

#include <optional>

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

    // Puts a file into the next row, growing the table when every row is taken;
    // returns its row number.
    qint32 addRow(const cFileRow &row);

private:
    QList<cFileRow> m_rows;
    qint32 m_nextRow = 0;
};
