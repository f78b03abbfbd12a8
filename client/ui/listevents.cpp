/*
 * Turns mouse, key and drop events of the main list into actions. The constructor makes this
 * object an event filter on the list and on its viewport; eventFilter sorts what arrives and
 * passes it to the vlv_ handlers. Opening and deleting look up the current screen at that moment
 * and call the matching manager of the engine, so no screen is remembered here. The filter's
 * result matters: true keeps an event from the view, false lets the view handle it as well.
 */
#include "listevents.h"

#include "cconnectionmanager.h"
#include "cdownloadmanager.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "csearchmanager.h"
#include "cuploadmanager.h"
#include "droppedlink.h"
#include "frm_main.h"
#include "hitkey.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "screenmenus.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

ListEvents::ListEvents(frm_Main &window)
    : QObject(&window), m_window(window), m_vlv(&window.vlv()), m_viewport(window.vlv().viewport())
{
    MainListView &vlv = window.vlv();
    // The right button is ours on release; its press raises no context menu of its own.
    vlv.setContextMenuPolicy(Qt::PreventContextMenu);
    vlv.setAcceptDrops(true);
    vlv.viewport()->setAcceptDrops(true);
    // Two filters are needed: keys go to the list, which has the focus, while mouse and drag
    // events go to its viewport.
    vlv.installEventFilter(this);
    vlv.viewport()->installEventFilter(this);
}

void ListEvents::vlv_MouseUp(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button != Qt::RightButton)
        return;
    const int screen = m_window.CurrentScreen();
    // Compares screen constants as ordered numbers, so a screen numbered outside this range gets
    // no menu.
    if (screen >= frm_Main::HostScreen && screen <= frm_Main::MonitorScreen)
        m_window.screenMenus().popup(screen, globalPos);
}

void ListEvents::vlv_DblClick()
{
    openSelected(true);
}

void ListEvents::vlv_KeyUp(int key)
{
    // Qt tells the main Return key and the keypad's Enter apart; both open.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        openSelected(false);
    else if (key == Qt::Key_Delete)
        deleteSelected();
}

void ListEvents::openSelected(bool fromDoubleClick)
{
    cNetworkEngine &engine = m_window.engine();
    switch (m_window.CurrentScreen()) {
    case frm_Main::HostScreen:
        engine.connections().ShowInfo();
        break;
    case frm_Main::UploadScreen:
        engine.uploads().OpenSelected();
        break;
    case frm_Main::DownloadScreen:
        engine.downloads().OpenSelectedDownloads();
        break;
    case frm_Main::SearchScreenIndex:
        engine.searches().DownloadSelected(m_window.Last_Search_Window);
        if (fromDoubleClick)
            m_window.ShowScreen(frm_Main::DownloadScreen);
        break;
    case frm_Main::MonitorScreen:
        if (cLibrary *library = engine.library())
            library->OpenSelected();
        break;
    default:
        break;
    }
}

// The search screen has no case here, so Delete does nothing on it.
void ListEvents::deleteSelected()
{
    cNetworkEngine &engine = m_window.engine();
    switch (m_window.CurrentScreen()) {
    case frm_Main::HostScreen:
        engine.connections().DisconnectSelected();
        break;
    case frm_Main::UploadScreen:
        engine.uploads().RemoveSelectedUploads();
        break;
    case frm_Main::DownloadScreen:
        engine.downloads().RemoveSelectedDownloads();
        break;
    case frm_Main::MonitorScreen:
        // It asks first.
        if (cLibrary *library = engine.library())
            library->DeleteSelected();
        break;
    default:
        break;
    }
}

bool ListEvents::vlv_OLEDragDrop(const QMimeData &data)
{
    const std::optional<DroppedLink> link = DroppedLink::parse(DroppedLink::textOf(data));
    if (!link)
        return false;
    cDownloadManager &downloads = m_window.engine().downloads();
    // The call's outcome is read back below by looking the download up, so the key there has to be
    // built from the same name and the same -1 as passed here.
    downloads.AddNewDownload(link->name, -1, {link->source});
    // The intake refuses a name or an address that would break a request or downloads.txt:
    // then, as for any failed drop, the screen stays.
    if (!downloads.CheckForDownload(HitKey(link->name, -1)))
        return false;
    m_window.ShowScreen(frm_Main::DownloadScreen);
    return true;
}

bool ListEvents::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two widgets are compared: while the window is taken down this still runs.
    if (watched == m_vlv) {
        // The tracker is handed each event of the list, not just releases, so that it can match a
        // release to its press. The cast relies on it answering true for key releases alone.
        if (m_pressed.releaseToActOn(*event))
            vlv_KeyUp(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        vlv_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
        return false;
    }
    case QEvent::MouseButtonDblClick:
        // Taken here, not by the view: the action may show another list under the pointer.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        vlv_DblClick();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Only a link is welcome, so the pointer tells the user before the drop.
        if (drag->mimeData() && DroppedLink::parse(DroppedLink::textOf(*drag->mimeData()))) {
            // Replaces whatever action the source proposed: a copy leaves the link where it was
            // dragged from. accept() keeps the action set here.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // True for a refused drag too, or the view's own drag handling could overwrite the answer.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData() && vlv_OLEDragDrop(*drop->mimeData())) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}
