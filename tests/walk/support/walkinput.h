#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QWidget;

// The walk's user at the keyboard and mouse of the real widgets: typing into boxes, and the
// pop-up menus the window shows.
namespace WalkInput {

// The pop-up menu that shows now or within the time-out; null when none came.
QMenu *popupMenu(int timeoutMs = 30000);
// The menu a right click on the widget opens, clicking again while none does; null when
// none came.
QMenu *contextMenu(QWidget &widget, const QPoint &position);
// The visible items' captions, separators left out.
QStringList captions(const QMenu &menu);
// The visible item with this caption; null when there is none.
QAction *item(const QMenu &menu, const QString &caption);
// Clicks the item where it is drawn; false when it is missing or disabled.
bool choose(QMenu &menu, const QString &caption);
// Opens the item's submenu by hovering it, or from the keyboard where the hover goes unseen;
// false when it did not show.
bool openSubmenu(QMenu &menu, const QString &caption);
// The submenu under the caption, in the menu a right click on the widget opens, shown; null
// when it did not show.
QMenu *contextSubmenu(QWidget &widget, const QPoint &position, const QString &caption);
// Selects the box's text and types the new text over it.
void retype(QLineEdit &box, const QString &text);

// The combo box's list entries.
QStringList comboEntries(const QComboBox &box);
// A list row's shown texts, column after column.
QString rowText(const QAbstractItemModel &model, int row);
// The first row with a cell that holds the text; -1 when none does.
int findRow(const QAbstractItemModel &model, const QString &text);

} // namespace WalkInput
