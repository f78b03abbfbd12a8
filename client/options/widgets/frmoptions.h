#pragma once

#include "optionsactions.h"
#include "optionsapplier.h"
#include "optionscontrols.h"

#include <QDialog>

class OptionsWindowLink;
class cNetworkEngine;
class HostListsPage;
class NewsPage;
class SharedFilesPage;

// The "Configuration" dialog: seven pages of every user setting over the running engine. It
// is a view: made hidden once, never destroyed before the program ends, closing only hides
// it. The engine runs the same without it, and the dialog without a main window.
class frmOptions : public QDialog
{
    Q_OBJECT

public:
    // The page the start-up and the port failure ask for.
    static constexpr int InternetConnectionTab = 3;
    // The help page of each tab, in the maker's help folder.
    static constexpr const char *HelpPages[7] = {"aboutoption.phtml",      "downloadoption.phtml",
                                                 "sharedoption.phtml",     "internetoption.phtml",
                                                 "appearanceoption.phtml", "searchoption.phtml",
                                                 "networkoption.phtml"};

    // Loads the controls from the settings (LoadSettings) and centres itself on the screen.
    explicit frmOptions(cNetworkEngine &engine, OptionsWindowLink *window = nullptr,
                        QWidget *parent = nullptr);
    ~frmOptions() override;

    const OptionsControls &controls() const { return m_c; }
    cNetworkEngine &engine() const { return m_engine; }
    OptionsActions &actions() { return *m_actions; }

    // Every control from the settings and the live state; run once, by the constructor.
    void LoadSettings();
    // The single-value controls from the current settings, before the dialog is shown again;
    // the lists, the skin folder and the two switches that act at once keep theirs.
    void RefreshSettings();
    // OK and Apply; false when a check failed (OK then keeps the dialog open).
    bool ApplySettings() { return m_applier.ApplySettings(); }

    // The pages' lists, news and log tools; the start-up and the library menu run their
    // news fetch and rescan, the main window follows the saved hosts.
    SharedFilesPage &sharedFiles() const { return *m_sharedFiles; }
    HostListsPage &hostLists() const { return *m_hostLists; }
    NewsPage &news() const { return *m_news; }

    // The strip's tab, 0 "About" to 6 "Network Connections"; selecting one shows its page.
    int selectedTab() const;
    void selectTab(int index);

    // The public handlers the start-up and the main window call.
    void cmd_Update_Click() { m_actions->cmd_Update_Click(); }
    void chkDisplayGraph_Click() { m_actions->chkDisplayGraph_Click(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int index);
    void showOwnAddress();
    void showPortLabel(const QString &text, bool bold);
    void showOnPortPage();
    void openHelp();

    cNetworkEngine &m_engine;
    OptionsWindowLink *m_window;
    OptionsControls m_c;
    OptionsApplier m_applier;
    OptionsActions *m_actions = nullptr;
    SharedFilesPage *m_sharedFiles = nullptr;
    HostListsPage *m_hostLists = nullptr;
    NewsPage *m_news = nullptr;
};
