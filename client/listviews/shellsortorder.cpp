/*
 * Sorts a list of record numbers with a comparison supplied by the caller, which may stop the sort
 * at any point. With 10 rows the last index is 9 and the gaps are 4, 2 and 1.
 */
#include "shellsortorder.h"

#include <cmath>
#include <utility>

namespace {

// Halves rounded half to even, as the sort's gaps are.
qsizetype halfToEven(qsizetype value)
{
    return qsizetype(std::nearbyint(double(value) / 2));
}

} // namespace

void ShellSortOrder(QList<qint32> &order,
                    const std::function<std::optional<bool>(qint32 a, qint32 b)> &inOrder)
{
    const qsizetype last = order.size() - 1;
    qsizetype gap = halfToEven(last);
    // Half of 1 rounds to 0, so without this two rows would never be compared. Empty and
    // single-row lists keep gap 0 and skip the loop.
    if (gap == 0 && last == 1)
        gap = 1;
    while (gap >= 1) {
        for (qsizetype i = gap; i <= last; ++i) {
            for (qsizetype j = i - gap; j >= 0; j -= gap) {
                const std::optional<bool> fine = inOrder(order.at(j), order.at(j + gap));
                if (!fine)
                    return;
                // The entries further down this chain are already in order, so the first fitting
                // pair ends the walk.
                if (*fine)
                    break;
                std::swap(order[j], order[j + gap]);
            }
        }
        gap = halfToEven(gap);
    }
}
