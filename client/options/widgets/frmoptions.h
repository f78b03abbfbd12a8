#pragma once

#include "optionscontrols.h"

#include <QDialog>

class cNetworkEngine;
class HostListsPage;
class NewsPage;
class SharedFilesPage;

// The "Configuration" dialog: seven pages of every user setting over the running engine. It
// is a view: made hidden once, never destroyed before the program ends, closing only hides
// it. The engine runs the same without it.
class frmOptions : public QDialog
{
    Q_OBJECT

public:
    // The page the start-up and the port failure ask for.
    static constexpr int InternetConnectionTab = 3;

    explicit frmOptions(cNetworkEngine &engine, QWidget *parent = nullptr);
    ~frmOptions() override;

    const OptionsControls &controls() const { return m_c; }
    cNetworkEngine &engine() const { return m_engine; }

    // The pages' lists, news and log tools; the start-up and the library menu run their
    // news fetch and rescan, the main window follows the saved hosts.
    SharedFilesPage &sharedFiles() const { return *m_sharedFiles; }
    HostListsPage &hostLists() const { return *m_hostLists; }
    NewsPage &news() const { return *m_news; }

    // The strip's tab, 0 "About" to 6 "Network Connections"; selecting one shows its page.
    int selectedTab() const;
    void selectTab(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int index);

    cNetworkEngine &m_engine;
    OptionsControls m_c;
    SharedFilesPage *m_sharedFiles = nullptr;
    HostListsPage *m_hostLists = nullptr;
    NewsPage *m_news = nullptr;
};
