#pragma once

#include "rowdisplay.h"

#include <QList>
#include <QString>

#include <functional>

class ListOwner;

// What a list draws, from its owner's records: the rows through the owner's display order,
// the texts that size a column to fit, and the lines of the empty list.
class ListRows
{
public:
    // The width of a text in pixels in the list's font.
    using TextWidth = std::function<int(const QString &text)>;

    virtual ~ListRows() = default;

    virtual ListOwner &owner() = 0;
    virtual int columnCount() const = 0;
    // One call per drawn row; a row without a record is empty and black.
    virtual RowDisplay GetRowDisplay(int row) = 0;
    // The width that fits the column's title and texts, in pixels.
    virtual double GetBestColumnWidth(int column, const TextWidth &textWidth) = 0;
    virtual QList<EmptyListLine> emptyListLines() = 0;

protected:
    // A location cell holds the host's location number less this, the first location's.
    static constexpr int LocationCellOffset = 7064;

    // The title's width, or the widest text of the records in storage order with 31 more
    // where the column draws an icon, and a margin of 12. text gives a record's text of the
    // column, false when it cannot be built.
    static double bestWidth(const QString &title, int records, bool icon,
                            const std::function<bool(int record, QString &text)> &text,
                            const TextWidth &textWidth);
    // The legend of icon cells and the colour column that the lists share: icon lines from
    // y 44 twenty pixels apart, the colour texts beside them from x 234.
    static QList<EmptyListLine> legend(const QList<QPair<int, QString>> &icons,
                                       const QList<QPair<quint32, QString>> &colours);
};
