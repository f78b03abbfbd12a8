#pragma once

#include <QObject>

#include <array>

class QAction;
class QMenu;
class frm_Main;

// The library list's menu (mnuLibraryPopup) on the monitor and library screen: open or
// delete the selected shared files, or scan the shared folders again.
class LibraryMenu : public QObject
{
    Q_OBJECT

public:
    explicit LibraryMenu(frm_Main &window);

    QMenu &mnuLibraryPopup() const { return *m_menu; }
    QAction *mnuOpenLibrary(int index) const;
    void mnuOpenLibrary_Click(int Index);

private:
    frm_Main &m_window;
    QMenu *m_menu;
    std::array<QAction *, 3> m_items{};
};
