#pragma once

#include "listrows.h"

class cLibrary;
struct cFileRow;

// The library list: one row per row of the library's table, five columns; files no longer
// available are red, files that joined after the first scan green.
class LibraryListRows : public ListRows
{
public:
    static constexpr int Columns = 5;
    // The string of column 0's title; the other columns' follow it.
    static constexpr int TitleBase = 5500;

    static constexpr int IconSound = 32;
    static constexpr int IconVideo = 33;
    static constexpr int IconImage = 34;
    static constexpr int IconOther = 35;

    explicit LibraryListRows(cLibrary &library) : m_library(library) {}

    ListOwner &owner() override;
    int columnCount() const override;
    RowDisplay GetRowDisplay(int row) override;
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override;
    QList<EmptyListLine> emptyListLines() override;

    // The icon of a file type: a whole entry of the sound, video or image extensions (in that
    // order), else IconOther.
    static int typeIcon(const QString &type);

private:
    int rowIcon(int row);
    static bool cellText(const cFileRow &record, int column, QString &text);

    cLibrary &m_library;
};
