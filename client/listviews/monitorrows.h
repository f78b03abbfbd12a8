#pragma once

#include <QString>

// The texts of the query monitor's rows: row 0 is the newest; column 0 the query, column 1
// the minimum speed, or the number of matches while the monitor shows matches only.
class MonitorRows
{
public:
    virtual ~MonitorRows() = default;

    virtual QString MonitorText(int row, int column) const = 0;
};
