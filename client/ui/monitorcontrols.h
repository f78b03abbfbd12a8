#pragma once

#include <QByteArray>
#include <QObject>

#include <array>

class QAction;
class QMenu;
class QPoint;
class cMonitor;
class frm_Main;

// The query monitor's controls on the monitor and library screen: "Monitor on" and
// "Matches only", the list's double-click that bans a query, and its menu (mnuMonitorPop)
// that bans or searches for the right-clicked query or empties the list.
class MonitorControls : public QObject
{
    Q_OBJECT

public:
    explicit MonitorControls(frm_Main &window);

    QMenu &mnuMonitorPop() const { return *m_menu; }
    QAction *mnuMonitor(int index) const;
    // The query the menu acts on, as it arrived.
    QByteArray tag() const { return m_tag; }

    // "Ban" and "Search for" with the query in double quotes, shown as it stands.
    static QString caption(const QString &words, const QString &query);

    void chk_Monitor_Click(bool ticked);
    void chk_Hits_Click(bool ticked);
    void lv_Monitor_DblClick();
    // The menu for the focused row at the pointer; nothing without one.
    void showMenu(const QPoint &globalPos);
    void mnuMonitor_Click(int Index);

private:
    void createMenu();
    // The focused row's query; empty when no row has the focus.
    QByteArray focusedQuery() const;

    frm_Main &m_window;
    cMonitor &m_monitor;
    QMenu *m_menu = nullptr;
    std::array<QAction *, 4> m_mnuMonitor{};
    QByteArray m_tag;
};
