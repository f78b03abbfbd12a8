#pragma once

#include <QList>

#include <functional>
#include <optional>

// Orders a display order (display row to record) in place by the lists' Shell sort: gaps
// from half the last index down, each rounded half to even (1 for two rows), neighbours a
// gap apart exchanged while they are out of order. inOrder(a, b) says whether record a may
// stand before record b; no answer ends the sort with the order as far as it got.
void ShellSortOrder(QList<qint32> &order,
                    const std::function<std::optional<bool>(qint32 a, qint32 b)> &inOrder);
