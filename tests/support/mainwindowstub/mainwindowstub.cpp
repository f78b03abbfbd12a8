/*
 * Assembles a window around one main list view that shows the list of whichever manager is asked
 * for, with the monitor list, graph, statistics and skin chrome switched on and off around it. The
 * constructor builds the views; the set methods then attach managers and wrap their data in row
 * objects and list models, looked up by owner. showList and showStats choose the view, and onTick
 * refreshes what is on screen. Shared paths such as onTick test for managers that are not yet
 * attached. setEngine attaches the hosts list itself and replaces the window's own timer.
 */
#include "mainwindowstub.h"

#include "cconnectionmanager.h"
#include "cdownloadmanager.h"
#include "cinifile.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "cskin.h"
#include "csocket.h"
#include "cspamtester.h"
#include "cuploadmanager.h"
#include "downloadslistrows.h"
#include "enginelightfigures.h"
#include "frmstatus.h"
#include "globals.h"
#include "graphframe.h"
#include "hostslistrows.h"
#include "librarylistrows.h"
#include "lightswidget.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "modglobalthings.h"
#include "modresize.h"
#include "monitorlist.h"
#include "monitorpanel.h"
#include "searchlistrows.h"
#include "searchpanel.h"
#include "skinbutton.h"
#include "socketstatistics.h"
#include "spylistrows.h"
#include "statsframe.h"
#include "tickcount.h"
#include "timescale.h"
#include "trayicon.h"
#include "uploadslistrows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int TickMs = 1000;
// The layout keeps this height free at the top for the tabs and buttons, which placeChrome
// positions by hand.
constexpr int ChromeHeight = 52;
constexpr int ScreenButtonsTop = 26;

// The layout's saved sort puts the owner's records in order before the first showing.
void initializeLayout(cLVManager &manager, ListOwner &owner, ListLayout layout)
{
    manager.InitializeLayout(layout);
    if (manager.SortOn())
        owner.DoSorting(manager.SortColumn(), manager.SortDirection(), 1);
}

} // namespace

MainWindowStub::MainWindowStub(QWidget *parent)
    : QWidget(parent), m_mainList(new MainListView(this)), m_monitorList(new MonitorList(this)),
      m_lightsWidget(new LightsWidget(m_lights, this)), m_tabs(new QTabBar(this)), m_skin(nullptr),
      m_tray(new TrayIcon(this, this)), m_resize(nullptr),
      m_graphFrame(new GraphFrame(m_graph, this)), m_statsFrame(new StatsFrame(this)),
      m_statusLine(new QLabel(QStringLiteral(" "), this)), m_socketWindow(new frmStatus(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, ChromeHeight, 0, 0);
    layout->addWidget(m_mainList, 3);
    layout->addWidget(m_monitorList, 1);
    layout->addWidget(m_graphFrame);
    layout->addWidget(m_statsFrame, 3);
    layout->addWidget(m_statusLine);
    m_graphFrame->setFixedHeight(m_graphFrame->height());
    m_statusLine->setFrameShape(QFrame::Box);
    m_statusLine->setToolTip(QStringLiteral(" These are the current GnutellaNet statistics."));
    m_monitorList->hide();
    m_graphFrame->hide();
    m_statsFrame->hide();
    m_mainList->setNoLegends(globals().NoLegends);
    m_monitorList->applyWidths(globals().MonitorWidths);
    // The user can drag the columns at run time, so the widths are read back from the list through
    // this callback and not stored on each change.
    cIniFile::instance().addWriteSource(
        this, [this] { globals().MonitorWidths = m_monitorList->widthsText(); });

    m_skin = new cSkin(*this, m_lights, *m_lightsWidget, this);
    // The array index is the element number, so the rest of the class can address a button by its
    // SkinSheet name.
    for (int e = 0; e < SkinSheet::ElementCount; ++e) {
        m_skinButtons[e] = new SkinButton(this);
        m_skin->setButton(SkinSheet::Element(e), m_skinButtons[e]);
    }
    // Dragging by the title bar belongs to the skinned, full-size window; otherwise the press does
    // nothing here.
    connect(m_skinButtons[SkinSheet::TitleBar], &SkinButton::pressedWith, this,
            [this](Qt::MouseButton button) {
                if (button == Qt::LeftButton && m_skin->Status() && !m_mini)
                    m_skin->FormDrag();
            });
    m_skin->setTabBar(m_tabs);
    QList<QAbstractButton *> plain;
    for (auto &button : m_plainButtons) {
        button = new QPushButton(this);
        button->hide();
        plain.append(button);
    }
    m_skin->setPlainButtons(plain);
    m_skin->keepColours(m_mainList);
    m_skin->keepColours(m_monitorList);
    // A tab bar without tabs reports -1, which is passed on as screen 0.
    m_skin->setCurrentScreen(
        [this] { return m_tabs->currentIndex() < 0 ? 0 : m_tabs->currentIndex(); });
    // The screen buttons belong to the skinned look; the action buttons are the main
    // window's and stay hidden here.
    m_skin->setRefreshLastScreen([this] {
        for (int e = SkinSheet::ScreenButton0; e <= SkinSheet::ScreenButton6; ++e)
            m_skinButtons[e]->setVisible(m_skin->Status() && !m_mini);
        for (int e = SkinSheet::Connect; e <= SkinSheet::Uploads1; ++e)
            m_skinButtons[e]->hide();
        // Positions are set after visibility, and again on each resize.
        placeChrome();
    });

    // m_searches is looked up when the number is asked for, so searches attached later are picked
    // up; until then it is 0.
    m_tray->state().setIconNumber([this] { return m_searches ? m_searches->GetIconNumber() : 0; });
    m_resize = new modResize(
        *this, m_lights, [this] { ToggleWindow(); }, this);
    m_resize->HookMainWindow();
    m_skin->SetNewSkin(globals().SkinName);
    m_skin->setStatus(globals().Skinning);
    m_lights.InitFirstTime();

    resize(760, 420);
    // This timer drives onTick until setEngine stops it; the interval runs through TimeScale like
    // the engine-side times a test may scale.
    m_tick.setInterval(int(TimeScale::ms(TickMs)));
    connect(&m_tick, &QTimer::timeout, this, &MainWindowStub::onTick);
    m_tick.start();
}

MainWindowStub::~MainWindowStub()
{
    m_tray->RemoveIconFromSysTray();
    m_resize->UnhookMainWindow();
    // The lists go before the rows they draw from.
    m_mainList->showList(nullptr);
    // The models are children of this widget. Left to the base destructor they would be deleted
    // after m_ownRows, and so outlive the rows they refer to.
    qDeleteAll(m_lists);
    m_lists.clear();
}

// The rows are kept by reference and must outlive the model. The owner's address is the key, so a
// second call for the same owner replaces the entry that list finds.
ListModel &MainWindowStub::addList(ListRows &rows)
{
    auto *model = new ListModel(rows, this);
    m_lists.insert(&rows.owner(), model);
    return *model;
}

// Gives null for an owner without a model.
ListModel *MainWindowStub::list(ListOwner &owner) const
{
    return m_lists.value(&owner);
}

void MainWindowStub::showList(ListOwner &owner)
{
    // The statistics view has to be hidden first, because showGraph at the end keeps the graph
    // away while statsShown is true.
    m_statsFrame->hide();
    m_mainList->show();
    m_mainList->showList(list(owner));
    const bool library = m_library && &owner == m_library;
    m_monitorList->setVisible(library);
    if (m_monitorPanel)
        m_monitorPanel->setVisible(library);
    // The monitor's display count follows from the rows that fit, so it is set once the monitor
    // list has been made visible.
    if (library && m_searches)
        m_searches->monitor().SetDisplayCount(m_monitorList->rowsPerPage());
    // searchShown looks at the list now in the main view, so this works only after the showList
    // call above.
    if (m_searchPanel)
        m_searchPanel->setVisible(searchShown());
    updateSpyActive();
    // Closed rows are kept just while the hosts list is on screen; showStats turns this off as
    // well.
    if (m_connections)
        m_connections->setKeepClosedRows(list(*m_connections)->isShown());
    showGraph();
}

void MainWindowStub::showGraph()
{
    // The graph belongs to the hosts list: it needs that list shown, its own Enabled flag and no
    // statistics view.
    const bool hosts = m_connections && list(*m_connections)->isShown();
    m_graphFrame->setVisible(hosts && m_graph.Enabled && !statsShown());
}

void MainWindowStub::showStats()
{
    // The outgoing list saves its view before it is taken off, as shownList no longer gives it
    // afterwards.
    if (ListModel *shown = m_mainList->shownList())
        shown->rows().owner().SaveListView();
    m_mainList->showList(nullptr);
    if (m_connections)
        m_connections->setKeepClosedRows(false);
    m_mainList->hide();
    m_monitorList->hide();
    m_statsFrame->show();
    showGraph();
}

bool MainWindowStub::statsShown() const
{
    // isHidden reflects the view's own flag, so this is right even while the window itself has not
    // been shown; isVisible would then be false.
    return !m_statsFrame->isHidden();
}

void MainWindowStub::setEngine(cNetworkEngine &engine)
{
    m_engine = &engine;
    setHosts(engine.connections());
    // The engine's statsUpdated takes over from the timer. With both running, lists and graph
    // would be updated twice per interval.
    m_tick.stop();
    connect(&engine, &cNetworkEngine::statsUpdated, this, &MainWindowStub::onTick);

    const Globals &g = globals();
    m_graph.setColors(g.GraphColors);
    m_graph.applyEnables(g.GraphEnables);
    m_graph.ResetGraphHeight(float(g.GraphMaximum));
    m_graph.Enabled = g.GraphOn;
    // Colours and enables are copied back from the graph when this callback runs, so the settings
    // get its current state and not the one loaded above.
    cIniFile::instance().addWriteSource(this, [this] {
        globals().GraphColors = m_graph.getColors();
        globals().GraphEnables = m_graph.getEnables();
    });
    // The 8.0 keeps the division in floating point: 100 gives 12.5, not 12.
    m_statsScreen.setReportedSpeed(modGlobalThings::FormatSpeed(float(g.ConnectionSpeed / 8.0)));
    m_statsFrame->showTexts(m_statsScreen);

    connect(m_statsFrame, &StatsFrame::viewChanged, this, [this](bool bytes) {
        m_statsScreen.ChangeBytesMessageDisplay(bytes, cStat::instance());
        m_statsFrame->showTexts(m_statsScreen);
    });
    // The totals and the single-socket figures below share one window, so whichever is asked for
    // last replaces the other.
    connect(m_statsFrame, &StatsFrame::breakdownRequested, this, [this] {
        m_socketWindow->showStatistics(
            SocketStatistics::ofAll(cStat::instance(), globals().StartTickCount, GetTickCount()));
        m_socketWindow->show();
    });
    connect(&engine.connections(), &cConnectionManager::showSocketStats, this, [this](int index) {
        // The pool may have no socket at the index by now; the request is then dropped.
        const cSocket *socket = m_engine->pool().Sockets(index);
        if (!socket)
            return;
        m_socketWindow->showStatistics(
            SocketStatistics::ofSocket(*socket, m_engine->connections(), GetTickCount()));
        m_socketWindow->show();
    });
    showGraph();
}

// Needs the engine, which onTick checks before it comes here. The values are matched to the fields
// of Figures by position, so their order has to follow that struct.
StatsScreen::Figures MainWindowStub::statsFigures() const
{
    const cSpamTester &spam = cSpamTester::instance();
    const cHosts &hosts = m_engine->hosts();
    return {spam.SearchesBlocked(), spam.VirusBlocked,   hosts.HostCacheCount(),
            hosts.HostCacheFiles(), hosts.HostCacheMB(), globals().StartTickCount};
}

void MainWindowStub::refreshStats()
{
    m_statsScreen.UpdateStatsScreen(cStat::instance(), statsFigures(), GetTickCount());
    m_statsFrame->showTexts(m_statsScreen);
}

void MainWindowStub::setSearches(cSearchManager &searches)
{
    m_searches = &searches;
    for (int tab = 0; tab < cSearchManager::Slots; ++tab)
        m_ownRows.push_back(std::make_unique<SearchListRows>(searches.slot(tab)));
    m_ownRows.push_back(std::make_unique<SpyListRows>(searches.spy()));
    // Rows of other managers may already be in m_ownRows, so the loop takes the last four entries.
    // With one earlier row and four new ones the size is 5 and n runs from 1 to 4. The 4 must stay
    // equal to Slots plus one for the spy.
    for (size_t n = m_ownRows.size() - 4; n < m_ownRows.size(); ++n)
        addList(*m_ownRows.at(n));
    connect(&m_lights, &cPrettyIcons::searchGoodWritten, &searches, &cSearchManager::setSearchGood);

    m_searchPanel = new SearchPanel(searches, this);
    m_monitorPanel = new MonitorPanel(searches.monitor(), *m_monitorList->horizontalHeader(), this);
    // The cast holds because the constructor installs a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Inserting at a list's own index pushes the list down, so each panel ends up directly above
    // its list.
    layout->insertWidget(layout->indexOf(m_mainList), m_searchPanel);
    layout->insertWidget(layout->indexOf(m_monitorList), m_monitorPanel);
    // Both panels stay hidden until showList finds that their list is the one shown.
    m_searchPanel->hide();
    m_monitorPanel->hide();
    m_monitorList->setRows(&searches.monitor());
    searches.monitor().setMonitorControl(m_monitorList);
    connect(m_searchPanel, &SearchPanel::tabShown, this, &MainWindowStub::searchTabShown);
    connect(m_searchPanel, &SearchPanel::pauseChanged, this, &MainWindowStub::updateSpyActive);
    connect(&searches.screen(), &SearchScreen::trayRefresh, this,
            [this] { m_tray->UpdateTrayTooltip(QString()); });
    connect(&searches.screen(), &SearchScreen::clipboardText, this,
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
}

// Needs setSearches first, which creates the panel. The list itself is switched by searchTabShown,
// which is connected to the panel's tabShown signal.
void MainWindowStub::showSearchTab(int tab)
{
    m_searchPanel->showTab(tab);
}

bool MainWindowStub::searchShown() const
{
    ListModel *shown = m_mainList->shownList();
    // Without the test for a missing list, null would equal the null that list gives for an owner
    // without a model.
    if (!m_searches || !shown)
        return false;
    // The bound is inclusive, so the spy's list counts as a search list too.
    for (int tab = 0; tab <= cSearchManager::SpyTab; ++tab) {
        if (shown == list(m_searches->owner(tab)))
            return true;
    }
    return false;
}

void MainWindowStub::searchTabShown(int tab)
{
    SearchScreen &screen = m_searches->screen();
    // The list is switched before the labels are set, so the screen's texts belong to the tab now
    // in view.
    showList(m_searches->owner(tab));
    screen.setShownTab(tab);
    if (tab == cSearchManager::SpyTab) {
        screen.setMinSpeedText(QString::number(m_searches->spy().SearchMinSpeed));
        // The size limit is kept in units 1024 times smaller than the text shows: 2048 appears as
        // 2.
        screen.setMinSizeText(QString::number(m_searches->spy().SearchMinSize / 1024));
        m_searches->spy().SetLabels(GetTickCount());
    } else {
        cSearch &search = m_searches->slot(tab);
        screen.setMinSpeedText(QString::number(search.SearchMinSpeed));
        screen.setMinSizeText(QString::number(search.SearchMinSize / 1024));
        // Bringing the tab into view counts as having seen its hits.
        search.SearchUnseenHits = false;
        search.SetLabels(GetTickCount());
    }
    updateSpyActive();
}

void MainWindowStub::updateSpyActive()
{
    if (!m_searches)
        return;
    // The spy runs only while its tab is the one on screen and not paused. Changes of list, tab or
    // pause therefore come back to this method.
    m_searches->setSpyActive(searchShown() && m_searchPanel->shownTab() == cSearchManager::SpyTab &&
                             !m_searchPanel->paused());
}

void MainWindowStub::setHosts(cConnectionManager &connections)
{
    m_connections = &connections;
    // Sorting comes before the model is created, so the model starts from records already in
    // order.
    initializeLayout(connections.lvManager, connections, ListLayout::Hosts);
    m_ownRows.push_back(std::make_unique<HostsListRows>(connections));
    addList(*m_ownRows.back());
    // The lights get a bare pointer; m_figures keeps the object alive for them.
    m_figures = std::make_unique<EngineLightFigures>(connections);
    m_lights.setFigures(m_figures.get());
    connect(&connections, &cConnectionManager::lightChanged, &m_lights,
            &cPrettyIcons::SetIconStatus);
}

void MainWindowStub::setLibrary(cLibrary &library)
{
    // Once this is set, showList also shows the monitor list whenever the library is chosen.
    m_library = &library;
    initializeLayout(library.lvManager, library, ListLayout::Library);
    m_ownRows.push_back(std::make_unique<LibraryListRows>(library));
    addList(*m_ownRows.back());
}

void MainWindowStub::setDownloads(cDownloadManager &downloads)
{
    // Remembering the manager lets onTick refresh its list, and addList below gives it the model
    // which that check relies on.
    m_downloads = &downloads;
    initializeLayout(downloads.lvManager, downloads, ListLayout::Downloads);
    m_ownRows.push_back(std::make_unique<DownloadsListRows>(downloads));
    addList(*m_ownRows.back());
}

void MainWindowStub::setUploads(cUploadManager &uploads)
{
    m_uploads = &uploads;
    initializeLayout(uploads.lvManager, uploads, ListLayout::Uploads);
    m_ownRows.push_back(std::make_unique<UploadsListRows>(uploads));
    addList(*m_ownRows.back());
}

void MainWindowStub::saveSettings()
{
    // The view on screen is saved before the ini file is written, so that its present layout can
    // go into the file.
    if (ListModel *shown = m_mainList->shownList())
        shown->rows().owner().SaveListView();
    cIniFile::instance().Write_Ini_File();
}

void MainWindowStub::onTick()
{
    const cStat &stat = cStat::instance();
    m_lights.UpdateIcons();
    // Before an engine is attached the tooltip is updated with an empty text and the status line
    // is left alone.
    m_tray->UpdateTrayTooltip(m_engine ? stat.TrayTip : QString());
    if (m_engine)
        m_statusLine->setText(stat.StatusLine);
    if (m_engine && statsShown()) {
        refreshStats();
        // showStats takes the list out of the main view, so the list updates below have nothing to
        // do.
        return;
    }
    // A true result also means that the searches and their panel exist, so neither is tested
    // again.
    if (searchShown()) {
        const int tab = m_searchPanel->shownTab();
        if (tab == cSearchManager::SpyTab)
            m_searches->spy().SetLabels(GetTickCount());
        else
            m_searches->slot(tab).SetLabels(GetTickCount());
    }
    if (m_downloads && list(*m_downloads)->isShown())
        m_downloads->UpdateListview();
    if (m_uploads && list(*m_uploads)->isShown())
        m_uploads->UpdateListview();
    if (!m_connections)
        return;
    ListModel *hosts = list(*m_connections);
    if (!hosts || !hosts->isShown())
        return;
    // The hosts list and the graph are fed just while that list is shown; the graph gets no
    // samples for the time in between.
    m_connections->UpdateListview();
    if (m_engine && m_graph.Enabled)
        m_graph.UpdateGraph(stat.InstantIn, stat.InstantOut, stat.InstantInDownloads,
                            stat.InstantOutUploads);
}

void MainWindowStub::ToggleWindow()
{
    if (!m_mini) {
        m_mini = true;
        // The full size must be remembered before setFixedSize shrinks the window, or there would
        // be nothing to return to.
        m_fullSize = size();
        m_lights.LeftPosition(4);
        showChrome(false);
        m_skin->FormonTop(true);
        setFixedSize(MiniSize);
    } else {
        m_mini = false;
        // setFixedSize pinned both limits to the mini size. They have to be lifted before the
        // resize below, which would otherwise be clamped to it.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_skin->FormonTop(false);
        showChrome(true);
        resize(m_fullSize);
    }
    m_lightsWidget->update();
}

void MainWindowStub::showChrome(bool show)
{
    m_mainList->setVisible(show);
    // The monitor list returns only if the library is the list in view; m_library is tested first
    // because it is dereferenced after that.
    m_monitorList->setVisible(show && m_library && m_mainList->shownList() == list(*m_library));
    // A disabled layout leaves the mini window's children where they are instead of squeezing them
    // into the small size.
    layout()->setEnabled(show);
    if (!show) {
        for (SkinButton *button : m_skinButtons)
            button->hide();
        m_tabs->hide();
        for (QPushButton *button : m_plainButtons)
            button->hide();
    }
}

void MainWindowStub::placeChrome()
{
    m_skinButtons[SkinSheet::TitleBar]->move(0, 0);
    // Counted from the right edge: at a width of 760 the four buttons stand at x 700, 714, 728 and
    // 742.
    for (int i = 0; i < 4; ++i)
        m_skinButtons[SkinSheet::Title0 + i]->move(width() - 60 + 14 * i, 6);
    for (int i = 0; i <= SkinSheet::ScreenButton6; ++i)
        m_skinButtons[SkinSheet::ScreenButton0 + i]->move(64 * i, ScreenButtonsTop);
    m_tabs->setGeometry(QRect(QPoint(90, 0), m_tabs->sizeHint()));
    // Two columns, filled row by row: at a width of 760 button 3 goes to x 675, y 26. Steps of 85
    // and 24 leave gaps of 5 and 2 pixels.
    for (size_t i = 0; i < m_plainButtons.size(); ++i)
        m_plainButtons[i]->setGeometry(width() - 170 + 85 * int(i % 2), 2 + 24 * int(i / 2), 80,
                                       22);
}

void MainWindowStub::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Several positions depend on the width, so the chrome is placed again after each resize.
    placeChrome();
}

void MainWindowStub::mousePressEvent(QMouseEvent *event)
{
    // The frameless window moves by its background and its title bar.
    if (event->button() == Qt::LeftButton && m_skin->Status() && !m_mini)
        m_skin->FormDrag();
    QWidget::mousePressEvent(event);
}
