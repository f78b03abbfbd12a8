/*
 * Builds the tray icon's menu once and adapts it to the window at each opening. The icon's request
 * leads to popupAt(), which calls prepare() to set captions and visibility and, for a window that
 * is not in the tray, to rebuild the skin entries. Clicks come back by item index to
 * mnu_Pop_Click(), or by file name to mnuSkins_Click().
 */
#include "traymenu.h"

#include "cskin.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "trayicon.h"

#include <QCursor>
#include <QDir>
#include <QListWidget>
#include <QMenu>

TrayMenu::TrayMenu(frm_Main &window)
    : QObject(&window), m_window(window), m_menu(new QMenu(QStringLiteral("Popup"), &window)),
      m_skins(new QMenu(QStringLiteral("Change Skin"), m_menu))
{
    m_menu->setObjectName(QStringLiteral("mnuPopup"));
    m_skins->setObjectName(QStringLiteral("mnuSkins"));
    m_items[ChangeSkin] = m_menu->addMenu(m_skins);
    m_items[OptionsWindow] = m_menu->addAction(QStringLiteral("Options Window"));
    m_items[RestoreOrMinimize] = m_menu->addAction(QStringLiteral("&Restore"));
    m_items[Separator] = m_menu->addSeparator();
    m_items[Exit] = m_menu->addAction(QStringLiteral("&Exit"));
    for (int i = 0; i < Items; ++i) {
        m_items.at(size_t(i))->setObjectName(QStringLiteral("mnu_Pop(%1)").arg(i));
        // The submenu opens by itself and the separator does nothing, so neither is connected. The
        // index is captured by value, as the loop variable is gone by the time of a click.
        if (i != ChangeSkin && i != Separator)
            connect(m_items.at(size_t(i)), &QAction::triggered, this,
                    [this, i] { mnu_Pop_Click(i); });
    }
    connect(&window.tray(), &TrayIcon::menuRequested, this, [this] { popupAt(QCursor::pos()); });
    connect(&window.tray(), &TrayIcon::restoreRequested, this, &TrayMenu::restoreFromTray);
}

QAction *TrayMenu::mnu_Pop(int index) const
{
    // An index outside the items gives null.
    return index >= 0 && index < Items ? m_items.at(size_t(index)) : nullptr;
}

void TrayMenu::restoreFromTray()
{
    // Without this test a request for a window that is not in the tray would take it out of its
    // maximised state.
    if (!m_window.isMinimisedToTray())
        return;
    m_window.showNormal();
    m_window.activateWindow();
}

void TrayMenu::prepare()
{
    const bool minimised = m_window.isMinimisedToTray();
    // The actions live on between openings, so both branches set the visibility and the caption;
    // what one hides the other must show again.
    if (minimised) {
        m_items[ChangeSkin]->setVisible(false);
        m_items[OptionsWindow]->setVisible(false);
        m_items[RestoreOrMinimize]->setText(QStringLiteral("Restore"));
        return;
    }
    // The folder is read before the test, so a first skin added to an empty folder shows.
    m_items[ChangeSkin]->setVisible(globals().Skinning && LoadSkinMenu() > 0);
    m_items[OptionsWindow]->setVisible(true);
    m_items[RestoreOrMinimize]->setText(QStringLiteral("Minimize"));
}

int TrayMenu::LoadSkinMenu()
{
    // clear() deletes the entries the submenu owns, and their connections with them, so nothing
    // piles up from one opening to the next.
    m_skins->clear();
    const QStringList files = skinFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString file = files.at(i);
        // The file's name as it is: its "&" marks no access key.
        QAction *entry = m_skins->addAction(QString(file).replace(u'&', QLatin1String("&&")));
        entry->setObjectName(QStringLiteral("mnuSkins(%1)").arg(i));
        // The lambda keeps the file's plain name, not the caption with its doubled "&".
        connect(entry, &QAction::triggered, this, [this, file] { mnuSkins_Click(file); });
    }
    return int(files.size());
}

QStringList TrayMenu::skinFiles() const
{
    // The cast gives null also when there is no dialog yet; the names then come straight from
    // cSkin.
    auto *dialog = qobject_cast<frmOptions *>(m_window.optionsDialog());
    if (!dialog)
        return cSkin::skinFiles();
    dialog->actions().refreshSkinFiles();
    QStringList files;
    const QListWidget &list = *dialog->controls().file_Skin;
    for (int i = 0; i < list.count(); ++i)
        files.append(list.item(i)->text());
    return files;
}

void TrayMenu::popupAt(const QPoint &globalPosition)
{
    prepare();
    // A hidden window stays hidden: opening the menu alone does not bring it up.
    if (m_window.isVisible()) {
        m_window.raise();
        m_window.activateWindow();
    }
    m_menu->popup(globalPosition);
}

void TrayMenu::mnu_Pop_Click(int index)
{
    switch (index) {
    case OptionsWindow:
        m_window.openOptionsDialog();
        break;
    case RestoreOrMinimize:
        // The state is asked again here and not taken from the caption, since the window may have
        // changed while the menu was open.
        if (m_window.isMinimisedToTray())
            restoreFromTray();
        else
            m_window.showMinimized();
        break;
    case Exit:
        m_window.close();
        break;
    default:
        break;
    }
}

void TrayMenu::mnuSkins_Click(const QString &file)
{
    m_window.skin().SetNewSkin(QDir(globals().SkinDirectory).filePath(file));
}
