#pragma once

#include "hostlists.h"

#include <QObject>

class cNetworkEngine;
struct OptionsControls;

// The host lists of the Network Connections page and the spam and ignored-extension lists of
// the Search Settings page: the buttons edit the stores through HostLists, the list boxes
// show the stores again after every change and whenever the dialog is shown, since block
// commands elsewhere add to the blocked list too.
class HostListsPage : public QObject
{
    Q_OBJECT

public:
    // parent: the dialog, whose showing refills the lists.
    HostListsPage(const OptionsControls &controls, cNetworkEngine &engine, QWidget *parent);

    HostLists &lists() { return m_lists; }

    void FillBlockedIPS() { showHosts(HostLists::Blocked); }
    void FillAlwaysAllowIPS() { showHosts(HostLists::AlwaysAllow); }
    void FillSavedHosts() { showHosts(HostLists::Saved); }
    void FillPermBans();
    void FillIgnoredExtensions();
    // Every list box from its store.
    void fillAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHosts(HostLists::List list);
    void showIgnoredExtensions();

    const OptionsControls &m_c;
    HostLists m_lists;
};
