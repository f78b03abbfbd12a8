/*
 * Connects the downloads screen's buttons, check box, number box and popup menu to the download
 * manager. Controls pass on an index or a value, and the handlers turn it into a manager call;
 * settings are written to globals() as well. The popup is built once by createMenu, then adjusted
 * by prepareMenu to the focused row each time the screen asks for it. In the other direction, the
 * manager's signals update the limit box, switch the screen and open the info log.
 */
#include "downloadscreencontrols.h"

#include "cappednumberbox.h"
#include "cdownload.h"
#include "cdownloadmanager.h"
#include "cnetworkengine.h"
#include "controlarrayname.h"
#include "downloadsmenutexts.h"
#include "frm_main.h"
#include "frmstatus.h"
#include "globals.h"
#include "listmodel.h"
#include "namedcontrol.h"
#include "screenmenus.h"
#include "skinbutton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// A caption's position is the index that mnuDownloads_Click receives, separators included: "&Abort
// Selected" stands at 4 and is handled by case 4. Inserting or moving an entry therefore means
// renumbering the cases there. A "-" makes a separator.
constexpr const char *Captions[DownloadScreenControls::ItemCount] = {"Change Hosts",
                                                                     "&Find More Hosts",
                                                                     "Delete Temp File",
                                                                     "-",
                                                                     "&Abort Selected",
                                                                     "&Queue Selected",
                                                                     "&Resume Selected",
                                                                     "-",
                                                                     "Abort and Clea&r Selected",
                                                                     "&Clear Selected",
                                                                     "Clear &Inactive",
                                                                     "&Clear Completed",
                                                                     "A&uto Clear Completed",
                                                                     "-",
                                                                     "Connection In&fo",
                                                                     "&Open Selected Files",
                                                                     "View Selected &Website"};

} // namespace

DownloadScreenControls::DownloadScreenControls(frm_Main &window)
    : QObject(&window), m_window(window), m_downloads(window.engine().downloads())
{
    createMenu();
    window.screenMenus().setMenu(frm_Main::DownloadScreen, [this]() -> QMenu * {
        prepareMenu();
        return m_menu;
    });

    for (int i = 0; i <= 2; ++i) {
        SkinButton &button = window.skinButton(SkinSheet::Element(SkinSheet::Downloads0 + i));
        connect(&button, &SkinButton::clicked, this, [this, i] { Butt_Downloads_Click(i); });
    }
    for (int i = 2; i <= 4; ++i)
        connect(&window.cmdArray(i), &QPushButton::clicked, this, [this, i] { cmdArray_Click(i); });
    // clicked comes from the user alone; setting the box's mark from code does not run the
    // handler.
    connect(&named<QCheckBox>(window, "chkAutoRetryDownload"), &QCheckBox::clicked, this,
            &DownloadScreenControls::chkAutoRetryDownload_Click);
    auto &maxDL = named<QLineEdit>(window, "txt_MaxDL");
    // The new object belongs to the line edit, so no pointer is kept. It reacts to texts set by
    // code too, not just to typing.
    new CappedNumberBox(maxDL, MaxDownloadsCap, [this](qint64 value) { txt_MaxDL_Change(value); });
    // A limit set elsewhere (a full disk sets 0) shows in the box.
    connect(&m_downloads, &cDownloadManager::maximumDownloadsTotalChanged, &maxDL,
            [&maxDL](qint32 maximum) {
                // Setting the text leads through CappedNumberBox to txt_MaxDL_Change and back to
                // the manager. Comparing first ends that circle, and it also leaves the cursor
                // alone when the user has just typed the same number.
                if (maxDL.text() != QString::number(maximum))
                    maxDL.setText(QString::number(maximum));
            });

    // Find More Hosts asks for the search screen; Connection Info shows the log.
    connect(&m_downloads, &cDownloadManager::screenRequested, &window, &frm_Main::ShowScreen);
    connect(&m_downloads, &cDownloadManager::infoRequested, &window, [&window](const QString &log) {
        frmStatus &status = window.frm_Status();
        status.ShowTransferHistory(log);
        status.present();
    });
}

void DownloadScreenControls::createMenu()
{
    m_menu = new QMenu(QStringLiteral("Downloads"), &m_window);
    m_menu->setObjectName(QStringLiteral("mnuDownloadsPop"));
    m_hostsMenu = new QMenu(QLatin1String(Captions[ChangeHosts]), m_menu);
    m_hostsMenu->setObjectName(QStringLiteral("mnuDownloadHosts"));
    for (int i = 0; i < ItemCount; ++i) {
        const QLatin1String caption(Captions[i]);
        // The host submenu, a separator and a plain entry each yield an action, so m_items has no
        // gaps and its indexes match Captions.
        QAction *item = i == ChangeHosts                ? m_menu->addMenu(m_hostsMenu)
                        : caption == QLatin1String("-") ? m_menu->addSeparator()
                                                        : m_menu->addAction(caption);
        item->setObjectName(indexed("mnuDownloads", i));
        // The submenu's own entry is left out, because picking a host is handled by the actions
        // that fillHosts adds.
        if (i != ChangeHosts)
            connect(item, &QAction::triggered, this, [this, i] { mnuDownloads_Click(i); });
        m_items.at(size_t(i)) = item;
    }
    m_items[AutoClear]->setCheckable(true);
}

QAction *DownloadScreenControls::mnuDownloads(int index) const
{
    return index >= 0 && index < ItemCount ? m_items.at(size_t(index)) : nullptr;
}

// Goes from the focused row to the download through the sort order, as the list may show downloads
// in another order than the manager keeps them. Gives nullptr when there is no list or no focused
// row.
cDownload *DownloadScreenControls::focusedDownload() const
{
    const ListModel *list = m_window.list(m_downloads);
    const int row = list ? list->GetFocusedRow() : -1;
    if (row < 0)
        return nullptr;
    // SortVal's result is taken as counting from one, so 3 reads position 2. value() yields a null
    // pointer for a position that does not exist.
    return m_downloads.downloads().value(m_downloads.SortVal(row) - 1);
}

void DownloadScreenControls::prepareMenu()
{
    // The mark is read from the manager each time, so a change made elsewhere shows when the menu
    // next opens.
    m_items[AutoClear]->setChecked(m_downloads.AutoClearCompleted());
    const cDownload *download = focusedDownload();
    if (!download) {
        m_items[ChangeHosts]->setVisible(false);
        m_items[TempFile]->setVisible(false);
        return;
    }
    if (download->downServerCount > 1) {
        // Remembers the download by key instead of by pointer, since it may be gone before a host
        // is picked; mnuDownloadHosts_Click looks it up again.
        m_hostsTag = download->downKey;
        fillHosts(*download);
        m_items[ChangeHosts]->setVisible(true);
    } else {
        m_items[ChangeHosts]->setVisible(false);
    }
    const QString tempCaption = DownloadsMenuTexts::tempFileCaption(
        download->downTempFileName, download->downStatus(), download->bCantMoveFile);
    // An empty caption means that the entry does not apply. It is then hidden and keeps its former
    // text, which is out of reach until a new caption is set.
    if (!tempCaption.isEmpty())
        m_items[TempFile]->setText(tempCaption);
    m_items[TempFile]->setVisible(!tempCaption.isEmpty());
}

void DownloadScreenControls::fillHosts(const cDownload &download)
{
    // Clearing also deletes the old actions with their connections, so the numbering can start
    // again from 0.
    m_hostsMenu->clear();
    int k = 0;
    for (const cDownloadServer &source : download.AlternateServers) {
        QAction *item = m_hostsMenu->addAction(DownloadsMenuTexts::hostCaption(source));
        item->setObjectName(indexed("mnuDownloadHosts", k));
        // The host's key travels with its action, so a click does not depend on the download's
        // server list still having the same order.
        item->setData(source.alternateKey());
        connect(item, &QAction::triggered, this, [this, k] { mnuDownloadHosts_Click(k); });
        ++k;
    }
}

void DownloadScreenControls::Butt_Downloads_Click(int Index)
{
    switch (Index) {
    case 0:
        m_downloads.AbortSelectedDownloads();
        break;
    case 1:
        m_downloads.ForceDownloadNow();
        break;
    case 2:
        m_downloads.ClearCompletedDownloads();
        break;
    default:
        break;
    }
}

// The plain look's buttons while this screen is shown; the third one queues instead of
// starting at once.
void DownloadScreenControls::cmdArray_Click(int Index)
{
    // These buttons belong to the main window and can be clicked while another screen is up; such
    // a click must not touch the downloads.
    if (m_window.CurrentScreen() != frm_Main::DownloadScreen)
        return;
    switch (Index) {
    case 2:
        m_downloads.AbortSelectedDownloads();
        break;
    case 3:
        m_downloads.ClearCompletedDownloads();
        break;
    case 4:
        m_downloads.ResumeSelectedDownloads();
        break;
    default:
        break;
    }
}

void DownloadScreenControls::mnuDownloads_Click(int Index)
{
    switch (Index) {
    case 1:
        m_downloads.FindMoreHostsSelected();
        break;
    case TempFile:
        // The entry's present caption, set by prepareMenu, decides whether the file is moved or
        // deleted. The user thus gets what the menu said, even if the download's state has changed
        // since it opened.
        m_downloads.DeleteTempSelectedDownloads(
            DownloadsMenuTexts::movesFile(m_items[TempFile]->text()));
        break;
    case 4:
        m_downloads.AbortSelectedDownloads();
        break;
    // Menu and method names cross here: "&Queue Selected" calls ResumeSelectedDownloads, while
    // "&Resume Selected" at 6 calls ForceDownloadNow, as the second skinned button does.
    case 5:
        m_downloads.ResumeSelectedDownloads();
        break;
    case 6:
        m_downloads.ForceDownloadNow();
        break;
    case 8:
        m_downloads.AbortAndClearDownloads();
        break;
    case 9:
        m_downloads.RemoveSelectedDownloads();
        break;
    case 10:
        m_downloads.ClearAllDownloads();
        break;
    case 11:
        m_downloads.ClearCompletedDownloads();
        break;
    case AutoClear: {
        // The item has toggled its own mark.
        const bool on = m_items[AutoClear]->isChecked();
        // Written in both places: the manager acts on its own copy, and globals() holds the
        // setting.
        globals().ClearCompletedDownloads = on;
        m_downloads.setAutoClearCompleted(on);
        break;
    }
    case 14:
        m_downloads.ShowInfo();
        break;
    case 15:
        m_downloads.OpenSelectedDownloads();
        break;
    case 16:
        m_downloads.ViewSelectedWebsites();
        break;
    default:
        break;
    }
}

void DownloadScreenControls::mnuDownloadHosts_Click(int Index)
{
    const QList<QAction *> items = m_hostsMenu->actions();
    cDownload *download = m_downloads.download(m_hostsTag);
    // The key may no longer match a download, and the index must lie within the submenu as it now
    // stands; otherwise the click does nothing.
    if (!download || Index < 0 || Index >= items.size())
        return;
    download->SwitchToSpecifiedServer(items.at(Index)->data().toString());
}

void DownloadScreenControls::chkAutoRetryDownload_Click(bool checked)
{
    globals().RetryFailedDownloads = checked;
    m_downloads.setAutoRetryFailed(checked);
}

void DownloadScreenControls::txt_MaxDL_Change(qint64 value)
{
    // The casts keep the value whole only while MaxDownloadsCap fits into a qint32, as
    // CappedNumberBox passes nothing above that cap.
    globals().MaximumTotalDownloads = qint32(value);
    m_downloads.setMaximumDownloadsTotal(qint32(value));
}
