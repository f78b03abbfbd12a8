#pragma once

// A list's sort state and the three-state cycle of a column click: on one column unsorted,
// direction 0, direction 1, unsorted; another column becomes the sort column, sorted with
// direction 0 when the list was unsorted, keeping the direction when it was sorted.
struct SortState
{
    bool on = false;
    int column = 0;
    int direction = 0;

    void columnClicked(int clicked);
    bool operator==(const SortState &) const = default;
};
