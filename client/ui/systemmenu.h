#pragma once

#include <QMenu>

#include <array>

// The skinned window's own system menu: Restore, Minimize, Maximize, Close, each enabled as the
// window's state allows. The frameless window has no menu of the window manager's to open.
class SystemMenu : public QMenu
{
    Q_OBJECT

public:
    enum Item
    {
        Restore,
        Minimize,
        Maximize,
        Close,
        Items
    };

    explicit SystemMenu(QWidget &window);

    QAction *item(Item which) const { return m_items.at(size_t(which)); }
    // Enables the items for the window's state, then opens the menu at a point of the screen.
    void popupFor(const QPoint &globalPosition);

private:
    QWidget &m_window;
    std::array<QAction *, Items> m_items{};
};
