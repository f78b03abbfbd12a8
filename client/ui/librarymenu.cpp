/*
 * Builds the popup for the library list, hands it to the window's screen menus for the monitor
 * screen and routes a triggered item by its index. Opening and deleting go to the engine's
 * library, a rescan to the options dialog's shared files page.
 */
#include "librarymenu.h"

#include "clibrary.h"
#include "cnetworkengine.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "screenmenus.h"
#include "sharedfilespage.h"

#include <QMenu>

LibraryMenu::LibraryMenu(frm_Main &window)
    : QObject(&window), m_window(window), m_menu(new QMenu(QStringLiteral("Library"), &window))
{
    m_menu->setObjectName(QStringLiteral("mnuLibraryPopup"));
    const char *captions[] = {"&Open Selected Files", "&Rescan Your Library",
                              "&Delete Selected Files"};
    // The index ties caption, object name, m_items slot and click case together, so captions needs
    // an entry for each slot of m_items.
    for (int i = 0; i < int(m_items.size()); ++i) {
        QAction *item = m_menu->addAction(QLatin1String(captions[i]));
        item->setObjectName(QStringLiteral("mnuOpenLibrary(%1)").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { mnuOpenLibrary_Click(i); });
        m_items.at(size_t(i)) = item;
    }
    // Every item always shown: nothing to prepare.
    window.screenMenus().setMenu(frm_Main::MonitorScreen, [this] { return m_menu; });
}

QAction *LibraryMenu::mnuOpenLibrary(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items.at(size_t(index)) : nullptr;
}

void LibraryMenu::mnuOpenLibrary_Click(int Index)
{
    // Asked for at each click, as the engine may have no library; opening and deleting then do
    // nothing.
    cLibrary *library = m_window.engine().library();
    switch (Index) {
    case 0:
        if (library)
            library->OpenSelected();
        break;
    case 1:
        if (auto *options = qobject_cast<frmOptions *>(m_window.optionsDialog()))
            options->sharedFiles().RescanFiles();
        break;
    case 2:
        // It asks first.
        if (library)
            library->DeleteSelected();
        break;
    default:
        break;
    }
}
