#pragma once

#include <QString>

// The eight column layouts of the lists and what each one is made of. Their settings keys
// and defaults are those of the settings key table: prefix followed by Widths, Order,
// SortColumn, SortDirection and SortOn.
enum class ListLayout
{
    Hosts,
    Uploads,
    Downloads,
    Search1,
    Search2,
    Search3,
    Spy,
    Library
};

struct ListLayoutInfo
{
    QString prefix;
    int columns;
    int headerBase; // number of column 0's title in the string table
    int iconCount;
    int iconBase;
};

const ListLayoutInfo &listLayoutInfo(ListLayout layout);
inline constexpr int ListLayoutCount = 8;
