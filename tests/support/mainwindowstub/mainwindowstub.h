#pragma once

#include "cgrapher.h"
#include "cprettyicons.h"
#include "skinsheet.h"
#include "statsscreen.h"

#include <QHash>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class EngineLightFigures;
class GraphFrame;
class QLabel;
class StatsFrame;
class cNetworkEngine;
class frmStatus;
class LightsWidget;
class ListModel;
class ListOwner;
class ListRows;
class MainListView;
class MonitorList;
class MonitorPanel;
class SearchPanel;
class QPushButton;
class QTabBar;
class SkinButton;
class TrayIcon;
class cConnectionManager;
class cDownloadManager;
class cLibrary;
class cSearchManager;
class cSkin;
class cUploadManager;
class modResize;

// The window the lists and the chrome live in until the main window exists: the main list,
// the monitor list below it (shown with the library), one list per owner shown by owner, the
// search screen's boxes over the search tabs' lists and the monitor's boxes; the
// skinned chrome and the normal look's tab bar and buttons, the status lights, the tray icon;
// the bandwidth graph under the hosts list, the statistics frame as a page of its own, the
// status line and the socket statistics window; and a once-a-second tick (the engine's, once
// it has one) that steps the lights and the tray and refreshes the shown screen.
class MainWindowStub : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize MiniSize{90, 26};

    explicit MainWindowStub(QWidget *parent = nullptr);
    ~MainWindowStub() override;

    MainListView &mainList() const { return *m_mainList; }
    MonitorList &monitorList() const { return *m_monitorList; }

    // A list of the main view over rows the caller keeps alive.
    ListModel &addList(ListRows &rows);
    ListModel *list(ListOwner &owner) const;
    // The shown list saves its layout, the owner's list shows its own.
    void showList(ListOwner &owner);

    // The hosts and library lists, their layouts from the loaded settings. The hosts' manager
    // also drives the lights.
    void setHosts(cConnectionManager &connections);
    // The engine's statistics tick drives the window from now on; hosts list, graph and
    // statistics screen show its state, the graph with the loaded settings.
    void setEngine(cNetworkEngine &engine);
    // The statistics page in place of the lists.
    void showStats();
    bool statsShown() const;
    void setLibrary(cLibrary &library);
    // The search tabs' lists, the search boxes, the monitor, and the tray's icon number.
    void setSearches(cSearchManager &searches);
    // Shows a search tab's list (3 the spy).
    void showSearchTab(int tab);
    SearchPanel &searchPanel() const { return *m_searchPanel; }
    MonitorPanel &monitorPanel() const { return *m_monitorPanel; }
    // The downloads list, its saved sort taken before any download is loaded; refreshed each
    // tick while shown.
    void setDownloads(cDownloadManager &downloads);
    // The uploads list, refreshed by the tick while it is shown.
    void setUploads(cUploadManager &uploads);

    // What closing the window keeps: the shown list's layout first, then the settings file.
    void saveSettings();

    QTimer &tick() { return m_tick; }
    cPrettyIcons &lights() { return m_lights; }
    LightsWidget &lightsWidget() const { return *m_lightsWidget; }
    cSkin &skin() const { return *m_skin; }
    TrayIcon &tray() const { return *m_tray; }
    modResize &resizer() const { return *m_resize; }
    SkinButton &skinButton(SkinSheet::Element element) const { return *m_skinButtons.at(element); }
    QTabBar &tabs() const { return *m_tabs; }
    QPushButton &plainButton(int index) const { return *m_plainButtons.at(size_t(index)); }
    bool isMini() const { return m_mini; }
    cGrapher &graph() { return m_graph; }
    GraphFrame &graphFrame() const { return *m_graphFrame; }
    StatsFrame &statsFrame() const { return *m_statsFrame; }
    StatsScreen &statsScreen() { return m_statsScreen; }
    QLabel &statusLine() const { return *m_statusLine; }
    frmStatus &socketWindow() const { return *m_socketWindow; }

    // The full window and the mini window of the lights alone.
    void ToggleWindow();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void onTick();
    void refreshStats();
    void showGraph();
    StatsScreen::Figures statsFigures() const;
    void searchTabShown(int tab);
    // The spy takes hits while its tab is shown and not paused.
    void updateSpyActive();
    bool searchShown() const;
    void placeChrome();
    void showChrome(bool show);

    MainListView *m_mainList;
    MonitorList *m_monitorList;
    std::vector<std::unique_ptr<ListRows>> m_ownRows;
    QHash<ListOwner *, ListModel *> m_lists;
    cConnectionManager *m_connections = nullptr;
    cLibrary *m_library = nullptr;
    cSearchManager *m_searches = nullptr;
    SearchPanel *m_searchPanel = nullptr;
    MonitorPanel *m_monitorPanel = nullptr;
    cDownloadManager *m_downloads = nullptr;
    cUploadManager *m_uploads = nullptr;
    cNetworkEngine *m_engine = nullptr;
    QTimer m_tick;

    cPrettyIcons m_lights;
    std::unique_ptr<EngineLightFigures> m_figures;
    LightsWidget *m_lightsWidget;
    std::array<SkinButton *, SkinSheet::ElementCount> m_skinButtons{};
    QTabBar *m_tabs;
    std::array<QPushButton *, 5> m_plainButtons{};
    cSkin *m_skin;
    TrayIcon *m_tray;
    modResize *m_resize;
    bool m_mini = false;
    QSize m_fullSize;
    cGrapher m_graph;
    GraphFrame *m_graphFrame;
    StatsScreen m_statsScreen;
    StatsFrame *m_statsFrame;
    QLabel *m_statusLine;
    frmStatus *m_socketWindow;
};
