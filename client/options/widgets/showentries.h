#pragma once

#include <QListWidget>
#include <QStringList>

// Fills an options list with entries; the selected row stays where the list still reaches.
inline void showEntries(QListWidget *list, const QStringList &entries)
{
    const int row = list->currentRow();
    list->clear();
    list->addItems(entries);
    list->setCurrentRow(qMin(row, list->count() - 1));
}
