#include "walkinput.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace WalkInput {

namespace {

// A right click as the platform delivers it: the press, the context-menu event, the release;
// what comes after a pop-up opened goes to the pop-up instead.
void rightClick(QWidget &widget, const QPoint &position)
{
    QTest::mousePress(&widget, Qt::RightButton, Qt::NoModifier, position);
    if (QApplication::activePopupWidget())
        return;
    QContextMenuEvent context(QContextMenuEvent::Mouse, position, widget.mapToGlobal(position));
    QCoreApplication::sendEvent(&widget, &context);
    if (QApplication::activePopupWidget())
        return;
    QTest::mouseRelease(&widget, Qt::RightButton, Qt::NoModifier, position);
}

} // namespace

QMenu *popupMenu(int timeoutMs)
{
    QMenu *menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&menu] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        timeoutMs);
    return shown && QTest::qWaitForWindowExposed(menu) ? menu : nullptr;
}

QMenu *contextMenu(QWidget &widget, const QPoint &position)
{
    // A click that comes while the window manager still ends the last popup's grab, or while
    // it activates the window, is lost: click again while no menu opens.
    for (int attempt = 0; attempt < 4; ++attempt) {
        rightClick(widget, position);
        if (QMenu *menu = popupMenu(8000))
            return menu;
    }
    return nullptr;
}

QStringList captions(const QMenu &menu)
{
    QStringList shown;
    for (const QAction *action : menu.actions()) {
        if (action->isVisible() && !action->isSeparator())
            shown.append(action->text());
    }
    return shown;
}

QAction *item(const QMenu &menu, const QString &caption)
{
    for (QAction *action : menu.actions()) {
        if (action->isVisible() && action->text() == caption)
            return action;
    }
    return nullptr;
}

bool choose(QMenu &menu, const QString &caption)
{
    QAction *action = item(menu, caption);
    if (!action || !action->isEnabled())
        return false;
    const QPoint centre = menu.actionGeometry(action).center();
    QTest::mouseMove(&menu, centre);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool openSubmenu(QMenu &menu, const QString &caption)
{
    QAction *action = item(menu, caption);
    if (!action || !action->menu())
        return false;
    const auto shown = [action] { return action->menu()->isVisible(); };
    const auto settled = [&menu, &shown] { return shown() || !menu.isVisible(); };
    QTest::mouseMove(&menu, menu.actionGeometry(action).center());
    // Hovering opens it after the style's delay. Where a loaded machine lets the hover pass
    // unseen, the item is made current and the right arrow opens it, as from the keyboard; a
    // click would close a submenu the hover opened late.
    if (!QTest::qWaitFor(settled, 3000) && menu.isVisible()) {
        menu.setActiveAction(action);
        QTest::keyClick(&menu, Qt::Key_Right);
    }
    return QTest::qWaitFor(settled, 30000) && shown() &&
           QTest::qWaitForWindowExposed(action->menu());
}

QMenu *contextSubmenu(QWidget &widget, const QPoint &position, const QString &caption)
{
    // A menu that opened just before the window manager activated the window closes with
    // that: open it again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QMenu *menu = contextMenu(widget, position);
        if (!menu)
            return nullptr;
        if (openSubmenu(*menu, caption))
            return item(*menu, caption)->menu();
        menu->close();
    }
    return nullptr;
}

void retype(QLineEdit &box, const QString &text)
{
    box.setFocus();
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, text);
}

QStringList comboEntries(const QComboBox &box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries.append(box.itemText(i));
    return entries;
}

QString rowText(const QAbstractItemModel &model, int row)
{
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells.append(model.data(model.index(row, column)).toString());
    return cells.join(QLatin1String(" | "));
}

int findRow(const QAbstractItemModel &model, const QString &text)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (rowText(model, row).contains(text))
            return row;
    }
    return -1;
}

} // namespace WalkInput
