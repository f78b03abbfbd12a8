/*
 * Keeps one menu-preparing callback per screen number and runs it on each opening; a second
 * setMenu for a screen replaces the first.
 */
#include "screenmenus.h"

#include <QMenu>

void ScreenMenus::setMenu(int screen, Prepare prepare)
{
    m_menus[screen] = std::move(prepare);
}

QMenu *ScreenMenus::prepared(int screen) const
{
    const auto menu = m_menus.find(screen);
    return menu == m_menus.end() ? nullptr : menu->second();
}

bool ScreenMenus::popup(int screen, const QPoint &globalPos) const
{
    QMenu *menu = prepared(screen);
    if (!menu)
        return false;
    menu->popup(globalPos);
    return true;
}
