/*
 * Connects the widgets of the hosts screen to the connection manager and keeps the saved hosts up
 * to date. Enter, the skin button and the shared command button all lead to ConnectToEnteredHost.
 * The menu is built once, then adjusted by prepareMenu when it is asked for, and its items reach
 * mnuConns_Click by index. The check boxes drive the manager through their toggled signals, which
 * the menu's connect item uses as well.
 */
#include "hostscreencontrols.h"

#include "cappednumberbox.h"
#include "cconnectionmanager.h"
#include "cnetworkengine.h"
#include "frm_main.h"
#include "frmsockets.h"
#include "frmstatus.h"
#include "globals.h"
#include "hostlists.h"
#include "screenmenus.h"
#include "skinbutton.h"
#include "socketstatistics.h"
#include "tickcount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

constexpr int MaximumKeptUp = 30;

// The items shown only while a connection is open.
constexpr int WhileOpen[] = {1, 2, 5, 7, 8, 9, 10};

} // namespace

HostScreenControls::HostScreenControls(frm_Main &window)
    : QObject(&window), m_window(window), m_box(window.cmb_New_Connection()),
      m_autoConnect(window.chkAutoConnect()), m_allowIncoming(window.chkAllowIncoming())
{
    cConnectionManager &connections = window.engine().connections();
    // Enter connects to what is typed, as typed: the box neither completes the text from its
    // list nor picks or adds an entry; its list holds the saved hosts only.
    m_box.setCompleter(nullptr);
    m_box.setDuplicatesEnabled(true);
    m_box.setInsertPolicy(QComboBox::NoInsert);
    connect(m_box.lineEdit(), &QLineEdit::returnPressed, this,
            &HostScreenControls::ConnectToEnteredHost);
    connect(&window.skinButton(SkinSheet::Connect), &SkinButton::clicked, this,
            &HostScreenControls::ConnectToEnteredHost);
    // The connection stays in place whichever screen is current, so the handler tests for the
    // hosts screen itself.
    connect(&window.cmdArray(2), &QPushButton::clicked, this, [this] {
        if (m_window.CurrentScreen() == frm_Main::HostScreen)
            ConnectToEnteredHost();
    });

    // toggled is emitted for setChecked as well as for a click, but just when the state changes.
    // connectOrDisconnect relies on this to reach the manager.
    connect(&m_autoConnect, &QCheckBox::toggled, &connections, &cConnectionManager::setAutoConnect);
    connect(&m_allowIncoming, &QCheckBox::toggled, &connections,
            &cConnectionManager::setAllowIncoming);
    // The result of findChild is dereferenced at once, so the window must already have its
    // txt_KeepConUp field when this object is made. The callback keeps the setting and the
    // manager's limit equal.
    new CappedNumberBox(*window.findChild<QLineEdit *>(QStringLiteral("txt_KeepConUp")),
                        MaximumKeptUp, [&connections](qint64 value) {
                            globals().MaximumHosts = qint32(value);
                            connections.setMaximumConnections(int(value));
                        });

    // "View Connection Info", the double-click and Enter on a connection.
    connect(&connections, &cConnectionManager::showSocketStats, this, [this](int index) {
        // The index may name no socket in the pool; the status window is then left as it was.
        const cSocket *socket = m_window.engine().pool().Sockets(index);
        if (!socket)
            return;
        frmStatus &status = m_window.frm_Status();
        status.showStatistics(
            SocketStatistics::ofSocket(*socket, m_window.engine().connections(), GetTickCount()));
        status.present();
    });

    createMenu();
    // A function is registered rather than the menu itself, so that prepareMenu runs before the
    // menu is handed over.
    window.screenMenus().setMenu(frm_Main::HostScreen, [this]() -> QMenu * {
        prepareMenu();
        return m_menu;
    });
}

void HostScreenControls::ConnectToEnteredHost()
{
    const QString text = m_box.currentText();
    if (text.isEmpty() || !HostLists::acceptHostEntry(text))
        return;
    m_window.engine().connections().AddNewConnection(text);
    // Tested after the connection attempt, so a host that is already saved is still tried but not
    // added twice.
    if (HostLists::inCombo(text))
        return;
    // The list grows first, since the box is refilled from it and receivers of the signal should
    // find the new host there.
    globals().SavedHostsList.append(text);
    m_window.fillConnectBox(globals().SavedHostsList);
    emit savedHostsChanged();
}

void HostScreenControls::createMenu()
{
    m_menu = new QMenu(QStringLiteral("Connections"), &m_window);
    m_menu->setObjectName(QStringLiteral("mnuConnectionsPop"));
    const char *captions[] = {"&Ping Selected",
                              "&Disconnect Selected",
                              "-",
                              "&Connect To Network",
                              "-",
                              "&Refresh Network Connections",
                              "Refresh &Host List",
                              "-",
                              "&Block Selected IPs",
                              "&View Connection Info",
                              "View Selected &Website",
                              "-",
                              "&Lookup Hostnames",
                              "&Disconnect Freeloaders"};
    // One index serves the caption, the object name, the slot in m_items and the case in
    // mnuConns_Click. Inserting or moving a caption means changing WhileOpen, the switch and the
    // fixed subscripts too.
    for (int i = 0; i < int(m_items.size()); ++i) {
        const QString caption = QString::fromLatin1(captions[i]);
        QAction *item =
            caption == QLatin1String("-") ? m_menu->addSeparator() : m_menu->addAction(caption);
        item->setObjectName(QStringLiteral("mnuConns(%1)").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { mnuConns_Click(i); });
        m_items.at(size_t(i)) = item;
    }
    // Pinging and name lookups are not offered.
    m_items[0]->setVisible(false);
    m_items[12]->setVisible(false);
    m_items[13]->setCheckable(true);
}

QAction *HostScreenControls::mnuConns(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items.at(size_t(index)) : nullptr;
}

void HostScreenControls::prepareMenu()
{
    const cConnectionManager &connections = m_window.engine().connections();
    const bool open = connections.ConnectionsOpen() != 0;
    // This caption is also state: connectOrDisconnect reads it to choose its direction.
    m_items[3]->setText(open ? QStringLiteral("Disconnect &From Network")
                             : QStringLiteral("&Connect To Network"));
    // With no connection open, what remains visible is items 3, 6 and 13 and the separators 4 and
    // 11.
    for (int i : WhileOpen)
        m_items.at(size_t(i))->setVisible(open);
    // setChecked does not emit triggered, so copying the manager's flag here does not run
    // mnuConns_Click.
    m_items[13]->setChecked(connections.DisconnectFreeloaders());
}

void HostScreenControls::mnuConns_Click(int index)
{
    cConnectionManager &connections = m_window.engine().connections();
    switch (index) {
    case 1:
        connections.DisconnectSelected();
        break;
    case 3:
        connectOrDisconnect();
        break;
    case 5:
        connections.RefreshNetwork();
        break;
    case 6:
        connections.RefreshHostCatcher();
        break;
    case 8:
        connections.BlockSelected();
        break;
    case 9:
        connections.ShowInfo();
        break;
    case 10:
        connections.ViewWebsite();
        break;
    case 13:
        // The click has turned the check mark already.
        globals().BlockFreeloaders = m_items[13]->isChecked();
        connections.setDisconnectFreeloaders(globals().BlockFreeloaders);
        break;
    // Separators and the two hidden items end up here and do nothing.
    default:
        break;
    }
}

// Going by the caption gives the user what the menu offered, even if connections opened or closed
// while it was showing.
void HostScreenControls::connectOrDisconnect()
{
    // The caption the last preparation gave the item decides.
    if (m_items[3]->text().contains(QLatin1String("Dis"), Qt::CaseInsensitive)) {
        // The boxes' own handlers switch the manager's flags off.
        m_allowIncoming.setChecked(false);
        m_autoConnect.setChecked(false);
        // Called after both boxes are cleared, so the manager's two flags are already off when the
        // connections are dropped.
        m_window.engine().connections().DisconnectFromNetwork();
        return;
    }
    // No direct connect call is needed: ticking the box calls setAutoConnect(true) through
    // toggled. Behind a firewall the incoming box stays as it is.
    m_autoConnect.setChecked(true);
    if (!globals().Firewalled)
        m_allowIncoming.setChecked(true);
}
