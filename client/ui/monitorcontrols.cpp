/*
 * Connects the monitor list, its two check boxes and its popup menu to the search manager's
 * monitor. A double-click bans the focused query at once; a right-click stores that query in
 * m_tag, writes it into the captions and opens the menu, whose items then act on the stored query.
 * The constructor also sets up the splitter and the library menu. It finds its widgets by object
 * name, so they have to be made and named before it runs.
 */
#include "monitorcontrols.h"

#include "cmonitor.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "hostlistspage.h"
#include "librarymenu.h"
#include "monitorlist.h"
#include "monitorsplitter.h"
#include "searchscreen.h"
#include "wiretext.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>

MonitorControls::MonitorControls(frm_Main &window)
    : QObject(&window), m_window(window), m_monitor(window.engine().searches().monitor())
{
    createMenu();
    connect(window.findChild<QCheckBox *>(QStringLiteral("chk_Monitor")), &QCheckBox::toggled, this,
            &MonitorControls::chk_Monitor_Click);
    connect(window.findChild<QCheckBox *>(QStringLiteral("chk_Hits")), &QCheckBox::toggled, this,
            &MonitorControls::chk_Hits_Click);
    MonitorList &list = window.lv_Monitor();
    // A double-click over a row: that row has the focus.
    connect(&list, &QAbstractItemView::doubleClicked, this, &MonitorControls::lv_Monitor_DblClick);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so the viewport does the
    // mapping; the list's own mapping would be off by its frame and header.
    connect(&list, &QWidget::customContextMenuRequested, this,
            [this, &list](const QPoint &pos) { showMenu(list.viewport()->mapToGlobal(pos)); });
    SearchScreen &screen = window.engine().searches().screen();
    // A ban from here shows in the options dialog's list of banned searches.
    connect(&screen, &SearchScreen::queryBanned, this, [this] {
        if (auto *options = qobject_cast<frmOptions *>(m_window.optionsDialog()))
            options->hostLists().FillPermBans();
    });
    new MonitorSplitter(window, *window.findChild<QWidget *>(QStringLiteral("picSplit")),
                        *window.findChild<QWidget *>(QStringLiteral("Frame1")), list);
    // Owned by the window, its QObject parent, so no pointer is kept here.
    new LibraryMenu(window);
}

void MonitorControls::createMenu()
{
    m_menu = new QMenu(QStringLiteral("Monitor"), &m_window);
    m_menu->setObjectName(QStringLiteral("mnuMonitorPop"));
    const char *captions[] = {"&Ban", "&Search", "&Clear Searches", "&Info"};
    for (int i = 0; i < int(m_mnuMonitor.size()); ++i) {
        QAction *item = m_menu->addAction(QLatin1String(captions[i]));
        item->setObjectName(QStringLiteral("mnuMonitor(%1)").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { mnuMonitor_Click(i); });
        m_mnuMonitor.at(size_t(i)) = item;
    }
    m_mnuMonitor[3]->setVisible(false);
}

QAction *MonitorControls::mnuMonitor(int index) const
{
    return index >= 0 && index < int(m_mnuMonitor.size()) ? m_mnuMonitor.at(size_t(index))
                                                          : nullptr;
}

QString MonitorControls::caption(const QString &words, const QString &query)
{
    // A query comes from the network: its "&" marks no access key and its tab starts no
    // shortcut column.
    QString plain = query;
    // For example, the words Ban and the query rock&roll give Ban "rock&&roll", which the menu
    // shows as Ban "rock&roll".
    plain.replace(QLatin1Char('&'), QLatin1String("&&"))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    return words + QLatin1String(" \"") + plain + QLatin1Char('"');
}

void MonitorControls::chk_Monitor_Click(bool ticked)
{
    m_monitor.setMonitorOn(ticked);
}

void MonitorControls::chk_Hits_Click(bool ticked)
{
    // Sections count from 0, so 1 to 1 is the second column alone. The flag is set first, as this
    // makes the header read its title again.
    m_monitor.setMonitorHits(ticked);
    // The second column's title names what the rows now show.
    m_window.lv_Monitor().horizontalHeader()->headerDataChanged(Qt::Horizontal, 1, 1);
}

// Goes by the current index, not the selection. An empty result stands for no focused row, and
// callers then do nothing.
QByteArray MonitorControls::focusedQuery() const
{
    const QModelIndex focused = m_window.lv_Monitor().currentIndex();
    return focused.isValid() ? m_monitor.query(focused.row()) : QByteArray();
}

void MonitorControls::lv_Monitor_DblClick()
{
    const QByteArray query = focusedQuery();
    if (!query.isEmpty())
        m_monitor.BanSelectedSearch(query);
}

void MonitorControls::showMenu(const QPoint &globalPos)
{
    const QByteArray query = focusedQuery();
    // Without a focused query no menu opens at all, not even for clearing the list.
    if (query.isEmpty())
        return;
    // popup() returns at once and the list may change while the menu is open. Keeping the query
    // here makes a click act on the one named in the captions, not on whatever the row holds by
    // then.
    m_tag = query;
    // The text serves the captions only; banning and searching get the raw bytes in m_tag.
    const QString text = wireText(query);
    m_mnuMonitor[0]->setText(caption(QStringLiteral("Ban"), text));
    m_mnuMonitor[1]->setText(caption(QStringLiteral("Search for"), text));
    m_menu->popup(globalPos);
}

// The ban and search cases rely on showMenu() having set m_tag; clearing does not use it.
void MonitorControls::mnuMonitor_Click(int Index)
{
    switch (Index) {
    case 0:
        m_monitor.BanSelectedSearch(m_tag);
        break;
    case 1:
        m_monitor.DoSelectedSearch(m_tag);
        break;
    case 2:
        m_monitor.Clear();
        break;
    default:
        break;
    }
}
