#pragma once

#include <QObject>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class frm_Main;

// The hosts screen's own controls: the connect box with its Connect buttons and Enter, the
// keep-up and incoming check boxes with the number of connections kept up, and the
// connections menu of the list. The connection manager does the work.
class HostScreenControls : public QObject
{
    Q_OBJECT

public:
    explicit HostScreenControls(frm_Main &window);

    // Connects to the host typed in the connect box (port 6346 when it names none) and
    // remembers the text among the saved hosts once, in any letter case, even when the
    // manager refuses the connection. An empty box does nothing; a text that is no host name
    // or address with an optional port is refused with a message, neither tried nor saved.
    void ConnectToEnteredHost();

    QMenu &mnuConnectionsPop() const { return *m_menu; }
    QAction *mnuConns(int index) const;
    // Captions and visibility for the connections open now.
    void prepareMenu();

signals:
    // A typed host joined the saved hosts: the options dialog's list shows it.
    void savedHostsChanged();

private:
    void createMenu();
    void mnuConns_Click(int index);
    void connectOrDisconnect();

    frm_Main &m_window;
    QComboBox &m_box;
    QCheckBox &m_autoConnect;
    QCheckBox &m_allowIncoming;
    QMenu *m_menu = nullptr;
    std::array<QAction *, 14> m_items{};
};
