/*
 * Turns shared-file rows into what the library list draws. SortVal gives a 0-based index into
 * LibraryRows, and that storage index, not the display row, also selects the entry in
 * LibraryRowIcons, where an icon once worked out is kept for later draws. Code that reorders or
 * replaces LibraryRows therefore has to keep the icons in step or reset them.
 */
#include "librarylistrows.h"

#include "clibrary.h"
#include "globals.h"
#include "modglobalthings.h"
#include "stringtable.h"

namespace {

bool isEntryOf(const QString &type, const QString &dottedList)
{
    // Whole entries are compared, case-sensitively. An empty type is refused first because
    // splitting ".mp3." also yields empty entries, which it would match.
    return !type.isEmpty() && dottedList.split(QLatin1Char('.')).contains(type);
}

} // namespace

ListOwner &LibraryListRows::owner()
{
    return m_library;
}

int LibraryListRows::columnCount() const
{
    return Columns;
}

int LibraryListRows::typeIcon(const QString &type)
{
    const Globals &g = globals();
    if (isEntryOf(type, g.SoundExtensions))
        return IconSound;
    if (isEntryOf(type, g.VideoExtensions))
        return IconVideo;
    if (isEntryOf(type, g.ImageExtensions))
        return IconImage;
    return IconOther;
}

int LibraryListRows::rowIcon(int row)
{
    QList<qint16> &icons = m_library.LibraryRowIcons;
    // A stored value below IconSound counts as not worked out yet; when the icon list is shorter
    // than the rows, the result is returned without being kept.
    if (row < icons.size() && icons.at(row) >= IconSound)
        return icons.at(row);
    const int icon = typeIcon(m_library.LibraryRows.at(row).extension);
    if (row < icons.size())
        icons[row] = qint16(icon);
    return icon;
}

bool LibraryListRows::cellText(const cFileRow &record, int column, QString &text)
{
    switch (column) {
    case 0:
        text = record.name;
        return true;
    case 1:
        text = record.directory;
        return true;
    case 2: {
        bool ok = false;
        const double size = record.size.toDouble(&ok);
        // Size text that is not a number leaves the cell blank and is left out of the width.
        if (!ok)
            return false;
        text = modGlobalThings::formatSize(size);
        return true;
    }
    case 3:
        text = record.description;
        return true;
    case 4:
        text = record.extension;
        return true;
    default:
        return false;
    }
}

RowDisplay LibraryListRows::GetRowDisplay(int row)
{
    RowDisplay display = RowDisplay::blank(Columns);
    const int r = m_library.SortVal(row);
    if (r < 0 || r >= m_library.LibraryRows.size())
        return display;
    const cFileRow &record = m_library.LibraryRows.at(r);
    for (int column = 0; column < Columns; ++column)
        cellText(record, column, display.texts[column]);
    display.codes[0] = rowIcon(r);
    // Availability is tested first, so an unavailable row is red even when it lies past
    // InitialSharedFileCount.
    if (record.available != QLatin1String("t"))
        display.colour = RowColours::Red;
    else if (r >= m_library.InitialSharedFileCount)
        display.colour = RowColours::Green;
    return display;
}

double LibraryListRows::GetBestColumnWidth(int column, const TextWidth &textWidth)
{
    const QList<cFileRow> &rows = m_library.LibraryRows;
    return bestWidth(
        LoadResString(TitleBase + column), int(rows.size()), column == 0,
        [&](int record, QString &text) { return cellText(rows.at(record), column, text); },
        textWidth);
}

QList<EmptyListLine> LibraryListRows::emptyListLines()
{
    return {{"No files shared", QPoint(4, 4), RowColours::Red}};
}
