#pragma once

#include <QMenu>

class ListModel;

// The header's menu: one checkable item per column, checked while the column is wider than
// 0; choosing one hides or shows its column.
class ColumnMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ColumnMenu(ListModel &list, QWidget *parent = nullptr);
};
