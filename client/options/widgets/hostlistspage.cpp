/*
 * Ties the host, spam and ignored-extension list boxes to HostLists. A click goes to m_lists,
 * whose changed signal comes back to a show method that refills the box from the store, so the
 * click handlers never edit a box themselves. The constructor needs controls that are already
 * built, because it connects to them and fills the boxes at once.
 */
#include "hostlistspage.h"

#include "cnetworkengine.h"
#include "optionscontrols.h"
#include "showentries.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The selected entry's text; empty when none is selected.
QString selectedText(const QListWidget *list)
{
    // The current item can be unselected, for instance after a Ctrl-click on it, so both are
    // tested before a Remove button acts.
    const QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

} // namespace

HostListsPage::HostListsPage(const OptionsControls &controls, cNetworkEngine &engine,
                             QWidget *parent)
    : QObject(parent), m_c(controls)
{
    parent->installEventFilter(this);
    for (int i = 0; i < 3; ++i) {
        // The loop index doubles as the HostLists::List value, so the enum has to keep the order
        // of the control arrays.
        const auto list = HostLists::List(i);
        connect(m_c.cmdAddNewIP[i], &QPushButton::clicked, this,
                [this, list, i] { m_lists.AddNewIP(list, m_c.txtIP[i]->text()); });
        connect(m_c.cmdRemoveIP[i], &QPushButton::clicked, this, [this, list, i] {
            const QString entry = selectedText(m_c.lstIP[i]);
            if (!entry.isEmpty())
                m_lists.RemoveIP(list, entry);
        });
        connect(m_c.cmdClearIP[i], &QPushButton::clicked, this,
                [this, list] { m_lists.ClearIP(list); });
    }
    connect(m_c.cmdAddNewSpam, &QPushButton::clicked, this,
            [this] { m_lists.AddNewSpam(m_c.txtNewSpam->text()); });
    connect(m_c.cmdRemoveSpam, &QPushButton::clicked, this, [this] {
        const QString entry = selectedText(m_c.lstSpamSearches);
        if (!entry.isEmpty())
            m_lists.RemoveSpam(entry);
    });
    connect(m_c.cmdClearSpam, &QPushButton::clicked, this, [this] { m_lists.ClearSpam(); });
    connect(m_c.cmdAddIgnoreExtension, &QPushButton::clicked, this,
            [this] { m_lists.AddIgnoreExtension(m_c.txtNewIgnoreExtension->text()); });
    connect(m_c.cmdRemoveIgnoreExtension, &QPushButton::clicked, this, [this] {
        if (selectedText(m_c.lstIgnoreExtensions).isEmpty())
            return;
        // Goes by row, not by text as the other lists do, so the box's rows have to stay in step
        // with the entries of m_lists.
        m_lists.RemoveIgnoreExtension(m_c.lstIgnoreExtensions->currentRow());
    });
    connect(m_c.cmdClearIgnoreExtension, &QPushButton::clicked, this,
            [this] { m_lists.ClearIgnoreExtensions(); });

    connect(&m_lists, &HostLists::hostsChanged, this, &HostListsPage::showHosts);
    connect(&m_lists, &HostLists::spamChanged, this, &HostListsPage::FillPermBans);
    connect(&m_lists, &HostLists::ignoredExtensionsChanged, this,
            &HostListsPage::showIgnoredExtensions);
    connect(&engine.connections(), &cConnectionManager::blockedAddressAdded, this,
            &HostListsPage::FillBlockedIPS);
    fillAll();
}

bool HostListsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        fillAll();
    // The base class returns false, so the dialog still handles its own event.
    return QObject::eventFilter(watched, event);
}

void HostListsPage::fillAll()
{
    for (int i = 0; i < 3; ++i)
        showHosts(HostLists::List(i));
    FillPermBans();
    showIgnoredExtensions();
}

void HostListsPage::showHosts(HostLists::List list)
{
    showEntries(m_c.lstIP[list], HostLists::entries(list));
}

void HostListsPage::FillPermBans()
{
    showEntries(m_c.lstSpamSearches, HostLists::spamEntries());
}

void HostListsPage::FillIgnoredExtensions()
{
    m_lists.FillIgnoredExtensions();
}

void HostListsPage::showIgnoredExtensions()
{
    // These entries belong to the m_lists object, while hosts and spam come from static functions.
    // OptionsApplier later copies them from the box into the settings.
    showEntries(m_c.lstIgnoreExtensions, m_lists.lstIgnoreExtensions);
}
