/*
 * Carries out start-up's steps on the main window and ties the window to the options dialog. The
 * constructor makes the window alone; load() fills it and then makes the link and the dialog, so
 * options() and optionCalls() may be used only after load(). The other steps mostly go through the
 * window's controls and click handlers, so that a setting takes effect as if the user had chosen
 * it.
 */
#include "mainwindowstartup.h"

#include "cnetworkengine.h"
#include "cskin.h"
#include "ctimer.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "hostlists.h"
#include "hostlistspage.h"
#include "hostscreencontrols.h"
#include "mainwindowoptionslink.h"
#include "newspage.h"
#include "optionsactions.h"
#include "sharedfilespage.h"

#include <QAction>
#include <QCheckBox>

MainWindowStartup::MainWindowStartup(cNetworkEngine &engine)
    : m_engine(engine), m_window(std::make_unique<frm_Main>(engine))
{
}

// Needs load() to have run, as it dereferences m_options. The returned calls hold a reference to
// the dialog, so they must not be run once this object is gone.
StartupOptionCalls MainWindowStartup::optionCalls()
{
    frmOptions &dialog = *m_options;
    StartupOptionCalls calls;
    // Without an update host the news action only says so; it contacts nobody.
    calls.fetchNews = [&dialog] { dialog.news().cmdNews_Click(); };
    calls.openListenPort = [&dialog] { dialog.actions().cmd_Update_Click(); };
    calls.rescanFiles = [&dialog] { dialog.sharedFiles().RescanFiles(); };
    return calls;
}

// Defined here because the unique_ptr members need the complete types, which the header only
// forward declares. Members go in reverse order: dialog, link, window.
MainWindowStartup::~MainWindowStartup() = default;

QWidget &MainWindowStartup::widget()
{
    return *m_window;
}

void MainWindowStartup::load(const std::function<void(const QString &)> &progress)
{
    m_window->Load(progress);
    // The dialog reads the loaded window (screen, graph, skin), so it comes after it.
    m_link = std::make_unique<MainWindowOptionsLink>(*m_window);
    // The dialog gets a bare pointer to the link, which therefore is made first and outlives it.
    m_options = std::make_unique<frmOptions>(m_engine, m_link.get());
    m_window->setOptionsDialog(m_options.get());
    // The settings are refreshed before the dialog shows; raising and activating it brings forward
    // one that is already open behind other windows.
    m_window->setOptionsOpener([this] {
        m_options->RefreshSettings();
        m_options->show();
        m_options->raise();
        m_options->activateWindow();
    });
    // The dialog's saved-hosts list and the connect box show the same entries.
    QObject::connect(&m_options->hostLists().lists(), &HostLists::hostsChanged, m_window.get(),
                     [this](HostLists::List list) {
                         // The signal names the list that changed; a change to another list leaves
                         // the connect box alone.
                         if (list == HostLists::Saved)
                             fillConnectBox(globals().SavedHostsList);
                     });
    // The other direction: a host saved from the host screen refills the options page. Without
    // such controls in the window the connection is left out.
    if (auto *hosts = m_window->findChild<HostScreenControls *>())
        QObject::connect(hosts, &HostScreenControls::savedHostsChanged, &m_options->hostLists(),
                         &HostListsPage::FillSavedHosts);
}

void MainWindowStartup::fillConnectBox(const QStringList &savedHosts)
{
    m_window->fillConnectBox(savedHosts);
}

void MainWindowStartup::tickSpeedFormat(int format)
{
    if (QAction *item = m_window->mnuDisplaySpeedType(format))
        item->setChecked(true);
}

void MainWindowStartup::tickDisconnectFreeloaders(bool on)
{
    // setChecked emits toggled, not triggered, so a handler bound to triggered does not run from
    // here. The same holds for the speed format item above.
    if (QAction *item = m_window->mnuConns(13))
        item->setChecked(on);
}

void MainWindowStartup::loadNormalWindow()
{
    m_window->skin().LoadNormalWindow();
}

void MainWindowStartup::clickGraphMenu(int index)
{
    m_window->mnuViewGraph_Click(index);
}

void MainWindowStartup::resetGraphHeight(float maximum)
{
    m_window->TheGraph().ResetGraphHeight(maximum);
}

void MainWindowStartup::setGraphColors(const QString &colors)
{
    m_window->TheGraph().setColors(colors);
}

void MainWindowStartup::startLights()
{
    m_window->lights().InitFirstTime();
}

void MainWindowStartup::pressScreenButton(int screen)
{
    m_window->Butt_pic_MouseDown(screen);
}

void MainWindowStartup::startUpdateTimer()
{
    m_window->tmrUpdate().setEnabled(true);
}

// Setting a box to the state it already has emits no signal. An already ticked box therefore calls
// the connection manager directly, while an unticked one is ticked and its signal does the work.
void MainWindowStartup::tickAutoConnect()
{
    QCheckBox &box = m_window->chkAutoConnect();
    // The load may have ticked the box from the setting already; the tick's action, which
    // starts connecting, runs all the same.
    if (box.isChecked())
        m_window->engine().connections().setAutoConnect(true);
    else
        box.setChecked(true);
}

void MainWindowStartup::tickAllowIncoming()
{
    m_window->chkAllowIncoming().setChecked(true);
}
