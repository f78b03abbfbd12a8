#pragma once

#include <QObject>

#include <array>

class QAction;
class QMenu;
class frm_Main;

// The tray icon's menu "Popup": "Change Skin" with one entry per file of the skin folder,
// "Options Window", "Restore" or "Minimize", "&Exit". Prepared at each opening from the
// window's state; a double-click on the icon brings a minimised window back.
class TrayMenu : public QObject
{
    Q_OBJECT

public:
    enum Item
    {
        ChangeSkin,
        OptionsWindow,
        RestoreOrMinimize,
        Separator,
        Exit,
        Items
    };

    explicit TrayMenu(frm_Main &window);

    QMenu &mnuPopup() const { return *m_menu; }
    QMenu &skinsMenu() const { return *m_skins; }
    QAction *mnu_Pop(int index) const;

    // Prepares the menu for the window's state and opens it at a point of the screen.
    void popupAt(const QPoint &globalPosition);
    void prepare();
    // The skin submenu, rebuilt from the skin files read afresh; the number of entries.
    int LoadSkinMenu();
    void restoreFromTray();

private:
    void mnu_Pop_Click(int index);
    void mnuSkins_Click(const QString &file);
    // The skin folder's files, read again: the options dialog's list once it exists.
    QStringList skinFiles() const;

    frm_Main &m_window;
    QMenu *m_menu;
    QMenu *m_skins;
    std::array<QAction *, Items> m_items{};
};
