#include "mainwindowstub.h"

#include "cconnectionmanager.h"
#include "cinifile.h"
#include "clibrary.h"
#include "globals.h"
#include "hostslistrows.h"
#include "librarylistrows.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "monitorlist.h"
#include "timescale.h"

#include <QVBoxLayout>

namespace {

constexpr int TickMs = 1000;

// The layout's saved sort puts the owner's records in order before the first showing.
void initializeLayout(cLVManager &manager, ListOwner &owner, ListLayout layout)
{
    manager.InitializeLayout(layout);
    if (manager.SortOn())
        owner.DoSorting(manager.SortColumn(), manager.SortDirection(), 1);
}

} // namespace

MainWindowStub::MainWindowStub(QWidget *parent)
    : QWidget(parent), m_mainList(new MainListView(this)), m_monitorList(new MonitorList(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainList, 3);
    layout->addWidget(m_monitorList, 1);
    m_monitorList->hide();
    m_mainList->setNoLegends(globals().NoLegends);
    m_monitorList->applyWidths(globals().MonitorWidths);
    cIniFile::instance().addWriteSource(
        this, [this] { globals().MonitorWidths = m_monitorList->widthsText(); });
    resize(760, 420);
    m_tick.setInterval(int(TimeScale::ms(TickMs)));
    connect(&m_tick, &QTimer::timeout, this, &MainWindowStub::onTick);
    m_tick.start();
}

MainWindowStub::~MainWindowStub()
{
    // The lists go before the rows they draw from.
    m_mainList->showList(nullptr);
    qDeleteAll(m_lists);
    m_lists.clear();
}

ListModel &MainWindowStub::addList(ListRows &rows)
{
    auto *model = new ListModel(rows, this);
    m_lists.insert(&rows.owner(), model);
    return *model;
}

ListModel *MainWindowStub::list(ListOwner &owner) const
{
    return m_lists.value(&owner);
}

void MainWindowStub::showList(ListOwner &owner)
{
    m_mainList->showList(list(owner));
    m_monitorList->setVisible(m_library && &owner == m_library);
    if (m_connections)
        m_connections->setKeepClosedRows(list(*m_connections)->isShown());
}

void MainWindowStub::setHosts(cConnectionManager &connections)
{
    m_connections = &connections;
    initializeLayout(connections.lvManager, connections, ListLayout::Hosts);
    m_ownRows.push_back(std::make_unique<HostsListRows>(connections));
    addList(*m_ownRows.back());
}

void MainWindowStub::setLibrary(cLibrary &library)
{
    m_library = &library;
    initializeLayout(library.lvManager, library, ListLayout::Library);
    m_ownRows.push_back(std::make_unique<LibraryListRows>(library));
    addList(*m_ownRows.back());
}

void MainWindowStub::saveSettings()
{
    if (ListModel *shown = m_mainList->shownList())
        shown->rows().owner().SaveListView();
    cIniFile::instance().Write_Ini_File();
}

void MainWindowStub::onTick()
{
    if (!m_connections)
        return;
    ListModel *hosts = list(*m_connections);
    if (!hosts || !hosts->isShown())
        return;
    m_connections->ConnectionTimer_Tick();
    hosts->UpdateItemCount(int(m_connections->connections().size()));
}
