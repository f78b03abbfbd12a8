#pragma once

#include <QPoint>

#include <functional>
#include <map>

class QMenu;

// The context menu of each screen's list. A menu is prepared (captions, visibility, checks)
// just before it opens, so each opening shows the state of that moment.
class ScreenMenus
{
public:
    // Prepares the screen's menu and returns it; null when there is nothing to show.
    using Prepare = std::function<QMenu *()>;

    void setMenu(int screen, Prepare prepare);
    // The screen's menu, prepared; null when the screen has none.
    QMenu *prepared(int screen) const;
    // Prepares the screen's menu and pops it up at globalPos without waiting for it; false
    // when the screen has none.
    bool popup(int screen, const QPoint &globalPos) const;

private:
    std::map<int, Prepare> m_menus;
};
