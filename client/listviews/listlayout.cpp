/*
 * Looks up a layout's fixed figures by using the enum value as the array index, so the entries
 * must stay in the order of ListLayout's enumerators.
 */
#include "listlayout.h"

#include <array>

const ListLayoutInfo &listLayoutInfo(ListLayout layout)
{
    static const std::array<ListLayoutInfo, ListLayoutCount> layouts = {{
        {"Hosts", 16, 5100, 99, 7100},
        {"Uploads", 9, 5200, 4, 4200},
        {"Downloads", 10, 5300, 11, 4300},
        {"Search1", 8, 5400, 4, 4100},
        {"Search2", 8, 5400, 4, 4100},
        {"Search3", 8, 5400, 4, 4100},
        {"Spy", 8, 5400, 4, 4100},
        {"Library", 5, 5500, 4, 4100},
    }};
    return layouts[size_t(layout)];
}
