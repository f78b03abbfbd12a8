#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

// What one row of a list shows: a text and a cell code per column and the row's colour.
// Cell codes: 0 text only, k > 0 icon strip cell k before the text, PercentBar a percentage
// bar with the text as the percentage, any other negative value an empty cell.
struct RowDisplay
{
    static constexpr int PercentBar = -2;

    quint32 colour = 0xFF000000; // 0xAARRGGBB
    QList<int> codes;
    QStringList texts;

    // Every text empty and every code 0.
    static RowDisplay blank(int columns)
    {
        RowDisplay row;
        row.codes.fill(0, columns);
        row.texts.fill(QString(), columns);
        return row;
    }
};

// The row colours of the lists and of their legends.
namespace RowColours {
inline constexpr quint32 Black = 0xFF000000;
inline constexpr quint32 Green = 0xFF008200;
inline constexpr quint32 Blue = 0xFF0000FF;
inline constexpr quint32 Grey = 0xFF969696;
inline constexpr quint32 Red = 0xFFFF0000;
} // namespace RowColours

// One line that an empty list shows: a text at a position under the header, in a colour,
// with an icon strip cell at (4, y - 2) when icon is above 0. Legend lines are left out when
// the user turned legends off.
struct EmptyListLine
{
    QString text;
    QPoint position;
    quint32 colour = RowColours::Black;
    int icon = 0;
    bool legend = false;
};
