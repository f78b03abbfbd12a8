/*
 * Connects the search screen's widgets and context menu to the search manager. The constructor
 * looks the widgets up by object name, hooks their signals and registers a callback that prepares
 * the menu at each opening. Clicks on the buttons and Enter in a query box then pass
 * Last_Search_Window, the slot on show, to the manager. The menu's own items use m_menuSlot
 * instead, noted when the menu was prepared, and a right press on the Search button is remembered
 * in m_bSubSearch until its click.
 */
#include "searchscreencontrols.h"

#include "cappednumberbox.h"
#include "cnetworkengine.h"
#include "controlarrayname.h"
#include "csearchmanager.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "screenmenus.h"
#include "skinbutton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// The menu's items by index; "-" is a separator.
constexpr const char *MenuCaptions[SearchScreenControls::MenuItems] = {"&Download Selected",
                                                                       "C&lear Results",
                                                                       "&Ping Selected",
                                                                       "-",
                                                                       "&Block Selected IPs",
                                                                       "&Copy URL to Clipboard",
                                                                       "View Selected &Website",
                                                                       "-",
                                                                       "&Browse Host",
                                                                       "Send a &Message",
                                                                       "&Change Primary Host",
                                                                       "-",
                                                                       "Ignore &Full Servers",
                                                                       "&Ignore Firewalled Servers",
                                                                       "Only Show &Exact Matches"};

// These values index MenuCaptions and m_items and end up in the object names, so a caption that
// moves needs its value here changed too. 3 and 11 are plain separators and have no name.
enum MenuItem
{
    DownloadItem = 0,
    ClearItem = 1,
    PingItem = 2,
    BlockItem = 4,
    CopyItem = 5,
    WebsiteItem = 6,
    HostsSeparator = 7,
    BrowseItem = 8,
    MessageItem = 9,
    HostsItem = 10,
    IgnoreFullItem = 12,
    IgnoreFirewallItem = 13,
    MatchesOnlyItem = 14
};

// Returns a reference so that one expression can read or flip the global flag. An item other than
// the two tested gets ShowMatchesOnly, so call it just for the three checkable items.
bool &flagOf(int item)
{
    Globals &g = globals();
    if (item == IgnoreFullItem)
        return g.IgnoreFull;
    if (item == IgnoreFirewallItem)
        return g.IgnoreFirewall;
    return g.ShowMatchesOnly;
}

} // namespace

// The window must have built the named boxes and option buttons before this runs, as they are
// looked up once, here.
SearchScreenControls::SearchScreenControls(frm_Main &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("searchScreenControls"));
    for (int i = 0; i < int(m_queryBoxes.size()); ++i) {
        QLineEdit *box = m_window.findChild<QLineEdit *>(indexed("txt_Search", i));
        box->installEventFilter(this);
        m_queryBoxes.at(size_t(i)) = box;
    }
    for (int i = 0; i <= cSearchManager::SpyTab; ++i)
        connect(m_window.findChild<QRadioButton *>(indexed("opt_Search", i)),
                &QRadioButton::clicked, this, [this, i] { opt_Search_Click(i); });
    capFilterBox("txtMinSpeed", MinSpeedLimit, &SearchScreen::setMinSpeedText);
    capFilterBox("txtMinSize", MinSizeLimit, &SearchScreen::setMinSizeText);
    connectButtons();
    connectSearchScreen();
    createMenu();
}

cSearchManager &SearchScreenControls::searches() const
{
    return m_window.engine().searches();
}

// setText is a pointer to a SearchScreen member, which lets the speed and size boxes share this
// code. The callback ignores the number it is handed and passes on the box's text.
void SearchScreenControls::capFilterBox(const char *name, int limit,
                                        void (SearchScreen::*setText)(const QString &))
{
    auto *box = m_window.findChild<QLineEdit *>(QLatin1String(name));
    SearchScreen *screen = &searches().screen();
    // The searches read the box as it shows: a number rewritten to the limit too.
    new CappedNumberBox(*box, limit,
                        [box, screen, setText](qint64) { (screen->*setText)(box->text()); });
}

void SearchScreenControls::connectButtons()
{
    SkinButton *search = &m_window.skinButton(SkinSheet::Search);
    // The press comes before the click, so the click handler finds here which button was used.
    connect(search, &SkinButton::pressedWith, this,
            [this](Qt::MouseButton button) { m_bSubSearch = button == Qt::RightButton; });
    connect(search, &SkinButton::clicked, this, &SearchScreenControls::Butt_Search_Click);
    connect(&m_window.skinButton(SkinSheet::Stop), &SkinButton::clicked, this,
            &SearchScreenControls::Butt_Search_Stop_Click);
    connect(&m_window.skinButton(SkinSheet::Download), &SkinButton::clicked, this,
            &SearchScreenControls::Butt_Download_Click);
    connect(&m_window.skinButton(SkinSheet::Connect), &SkinButton::clicked, this,
            &SearchScreenControls::clearSubSearch);
    for (int i = 2; i <= 4; ++i)
        connect(&m_window.cmdArray(i), &QPushButton::clicked, this,
                [this, i] { cmdArray_Click(i); });
    // The plain Search button's right press refilters at once.
    m_window.cmdArray(2).installEventFilter(this);
}

void SearchScreenControls::connectSearchScreen()
{
    SearchScreen &screen = searches().screen();
    // Another screen chose a slot (a search started for it) or the search screen itself.
    connect(&screen, &SearchScreen::tabChosen, this, &SearchScreenControls::opt_Search_Click);
    connect(&screen, &SearchScreen::screenChosen, this,
            [this](int screen) { m_window.ShowScreen(screen); });
    connect(&screen, &SearchScreen::clipboardText, this,
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
}

// While another screen is up the choice is just remembered for later. On the search screen the old
// slot is put away first, which needs Last_Search_Window before it is overwritten: going from slot
// 0 to 2 calls ShowSearchScreen(0, false, false), then ShowSearchScreen(2, true, false). Choosing
// the slot already on show makes the second call alone.
void SearchScreenControls::opt_Search_Click(int Index)
{
    if (Index < 0 || Index > cSearchManager::SpyTab)
        return;
    if (m_window.CurrentScreen() != frm_Main::SearchScreenIndex) {
        m_window.Last_Search_Window = Index;
        return;
    }
    if (Index != m_window.Last_Search_Window)
        m_window.ShowSearchScreen(m_window.Last_Search_Window, false, false);
    m_window.Last_Search_Window = Index;
    m_window.ShowSearchScreen(Index, true, false);
}

void SearchScreenControls::Butt_Search_Click()
{
    searches().searchOrRefilter(m_window.Last_Search_Window, m_bSubSearch);
    // Cleared after use, so one right press refilters once.
    m_bSubSearch = false;
}

void SearchScreenControls::Butt_Search_Stop_Click()
{
    searches().StopSearch(m_window.Last_Search_Window);
}

void SearchScreenControls::Butt_Download_Click()
{
    searches().DownloadSelected(m_window.Last_Search_Window);
}

// Serves the plain buttons 2 to 4, which act just while the search screen is up. Search passes
// false here because a right press on it has already been handled in eventFilter.
void SearchScreenControls::cmdArray_Click(int Index)
{
    if (m_window.CurrentScreen() != frm_Main::SearchScreenIndex)
        return;
    if (Index == 2)
        searches().searchOrRefilter(m_window.Last_Search_Window, false);
    else if (Index == 3)
        Butt_Search_Stop_Click();
    else if (Index == 4)
        Butt_Download_Click();
}

bool SearchScreenControls::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == &m_window.cmdArray(2)) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton &&
            m_window.CurrentScreen() == frm_Main::SearchScreenIndex)
            searches().SubSearch(m_window.Last_Search_Window);
        // Returning false lets the button handle the press itself too.
        return false;
    }
    const bool queryBox =
        std::find(m_queryBoxes.cbegin(), m_queryBoxes.cend(), watched) != m_queryBoxes.cend();
    if (!queryBox || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter searches (Shift or Ctrl refilters); it inserts nothing and makes no sound.
    searches().searchOrRefilter(m_window.Last_Search_Window,
                                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // Swallows the key, so the box does not see this Enter.
    return true;
}

// --- search menu -----------------------------------------------------------------------------

void SearchScreenControls::createMenu()
{
    // The captions array drives the loop, so position i in it is also the index in m_items and the
    // number mnuSearch_Click receives.
    m_menu = new QMenu(QStringLiteral("Search"), &m_window);
    m_menu->setObjectName(QStringLiteral("mnuSearchPop"));
    m_hostsMenu = new QMenu(QString::fromLatin1(MenuCaptions[HostsItem]), m_menu);
    m_hostsMenu->setObjectName(QStringLiteral("mnuMultiHosts"));
    for (int i = 0; i < MenuItems; ++i) {
        const QLatin1String caption(MenuCaptions[i]);
        QAction *item = nullptr;
        if (i == HostsItem)
            item = m_menu->addMenu(m_hostsMenu);
        else if (caption == QLatin1String("-"))
            item = m_menu->addSeparator();
        else
            item = m_menu->addAction(caption);
        item->setObjectName(indexed("mnuSearch", i));
        if (i >= IgnoreFullItem)
            item->setCheckable(true);
        // The hosts entry opens a submenu whose entries have their own connections, so it gets
        // none here.
        if (i != HostsItem && !item->isSeparator())
            connect(item, &QAction::triggered, this, [this, i] { mnuSearch_Click(i); });
        m_items.at(size_t(i)) = item;
    }
    // prepareSearchMenu does not show these three again, and mnuSearch_Click has no case for them.
    for (const int never : {PingItem, BrowseItem, MessageItem})
        m_items.at(size_t(never))->setVisible(false);
    m_window.screenMenus().setMenu(frm_Main::SearchScreenIndex,
                                   [this]() -> QMenu * { return prepareSearchMenu(); });
}

QAction *SearchScreenControls::mnuSearch(int index) const
{
    return index >= 0 && index < MenuItems ? m_items.at(size_t(index)) : nullptr;
}

// Rebuilds what depends on the focused row. The website item shows when that row's result has a
// web server, and the hosts submenu with its separator when the row has more than one hit. With no
// list or no focused row, row is -1, both branches are skipped and these entries stay hidden.
QMenu *SearchScreenControls::prepareSearchMenu()
{
    const int slot = m_window.Last_Search_Window;
    m_menuSlot = slot;
    const ListModel *list = m_window.vlv().shownList();
    const int row = list ? list->GetFocusedRow() : -1;
    bool website = false;
    bool hosts = false;
    // Drops the entries of the last opening; without this the submenu would grow each time.
    m_hostsMenu->clear();
    // The spy tab has its own results, and its rows can offer a website but no hosts.
    if (row >= 0 && slot == cSearchManager::SpyTab) {
        const cSpyResult *result = searches().spy().GetSpyResult(row);
        website = result && result->spyWebServer;
    } else if (row >= 0 && slot >= 0 && slot < cSearchManager::Slots) {
        const cSearch &search = searches().slot(slot);
        int hitCount = 0;
        search.GetSearchHitCountAndWebServerStatus(row, hitCount, website);
        // One hit leaves no other host to switch to: hitCount 1 hides the submenu, 3 shows it.
        hosts = hitCount > 1;
        if (hosts) {
            const QStringList captions = search.LoadMenu(row);
            for (int i = 0; i < int(captions.size()); ++i) {
                QAction *host = m_hostsMenu->addAction(captions.at(i));
                host->setObjectName(indexed("mnuMultiHosts", i));
                connect(host, &QAction::triggered, this, [this, i] { mnuMultiHosts_Click(i); });
            }
        }
    }
    m_items[WebsiteItem]->setVisible(website);
    m_items[HostsSeparator]->setVisible(hosts);
    m_items[HostsItem]->setVisible(hosts);
    for (const int item : {IgnoreFullItem, IgnoreFirewallItem, MatchesOnlyItem})
        m_items.at(size_t(item))->setChecked(flagOf(item));
    return m_menu;
}

void SearchScreenControls::mnuSearch_Click(int Index)
{
    cSearchManager &manager = searches();
    const int slot = m_menuSlot;
    switch (Index) {
    case DownloadItem:
        manager.DownloadSelected(slot);
        break;
    case ClearItem:
        manager.ClearResults(slot);
        if (ListModel *list = m_window.vlv().shownList())
            list->RedrawVisibleRows();
        break;
    case BlockItem:
        manager.IgnoreSelected(slot);
        break;
    case CopyItem:
        manager.CopyToClipboardSelected(slot);
        break;
    case WebsiteItem:
        manager.ViewWebsiteSelected(slot);
        break;
    case IgnoreFullItem:
    case IgnoreFirewallItem:
    case MatchesOnlyItem:
        // The global flag decides, and the tick is set from it afterwards. A click has already
        // toggled the checkable item, while a direct call to this method has not; setting the tick
        // explicitly covers both.
        flagOf(Index) = !flagOf(Index);
        m_items.at(size_t(Index))->setChecked(flagOf(Index));
        refreshOptionsDialog();
        break;
    default:
        break;
    }
}

void SearchScreenControls::mnuMultiHosts_Click(int Index)
{
    const int slot = m_window.Last_Search_Window;
    // The range is checked because slot() is meant for 0 to Slots - 1; prepareSearchMenu makes the
    // same test before it builds the entries.
    if (slot >= 0 && slot < cSearchManager::Slots)
        searches().slot(slot).SwitchServer(Index);
}

void SearchScreenControls::refreshOptionsDialog()
{
    // An open dialog's check boxes show the flags the menu has just changed.
    auto *dialog = qobject_cast<frmOptions *>(m_window.optionsDialog());
    // The cast gives null when no dialog exists or it is of another type; a hidden dialog is left
    // as it is.
    if (dialog && dialog->isVisible())
        dialog->RefreshSettings();
}
