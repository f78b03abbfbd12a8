#pragma once

#include <QObject>

#include <array>

class QAction;
class QLineEdit;
class QMenu;
class SearchScreen;
class cSearchManager;
class frm_Main;

// The search screen's controls: the slot choice, the query boxes' Enter key, the Search, Stop
// and Download buttons of both looks, the two filter boxes and the search menu with its
// submenu of further hosts. Every command acts on the slot the screen shows
// (`Last_Search_Window`); the search manager does the work.
class SearchScreenControls : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinSpeedLimit = 32000;   // Kbps
    static constexpr int MinSizeLimit = 40000000; // KB
    static constexpr int MenuItems = 15;

    explicit SearchScreenControls(frm_Main &window);

    void opt_Search_Click(int Index);
    void Butt_Search_Click();
    void Butt_Search_Stop_Click();
    void Butt_Download_Click();
    void cmdArray_Click(int Index);

    // The Search button's last press was made with the right button: its click then
    // refilters the results. The Search and the Connect button's clicks clear it.
    bool subSearch() const { return m_bSubSearch; }
    void clearSubSearch() { m_bSubSearch = false; }

    // The search menu, prepared for the shown slot and its focused row.
    QMenu *prepareSearchMenu();
    QMenu &mnuSearchPop() const { return *m_menu; }
    QAction *mnuSearch(int index) const;
    QMenu &mnuMultiHosts() const { return *m_hostsMenu; }
    void mnuSearch_Click(int Index);
    void mnuMultiHosts_Click(int Index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenu();
    void connectButtons();
    void connectSearchScreen();
    void capFilterBox(const char *name, int limit, void (SearchScreen::*setText)(const QString &));
    void refreshOptionsDialog();
    cSearchManager &searches() const;

    frm_Main &m_window;
    std::array<QLineEdit *, 4> m_queryBoxes{};
    bool m_bSubSearch = false;
    QMenu *m_menu = nullptr;
    QMenu *m_hostsMenu = nullptr;
    std::array<QAction *, MenuItems> m_items{};
    // The slot the menu was last prepared for; its items act on it.
    int m_menuSlot = 0;
};
