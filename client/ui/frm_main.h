#pragma once

#include "cgrapher.h"
#include "cprettyicons.h"
#include "screenmenus.h"
#include "skinsheet.h"
#include "statsscreen.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class EngineLightFigures;
class GraphControls;
class GraphFrame;
class LightsWidget;
class ListModel;
class ListOwner;
class ListRows;
class MainListView;
class MonitorList;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabBar;
class SkinButton;
class StatsFrame;
class TrayIcon;
class cNetworkEngine;
class cSkin;
class cTimer;
class frmStatus;
class modResize;

// Corvalen's main window: six screens over one client area (hosts, uploads, downloads,
// search, monitor and library, statistics) and the mini window, laid out in twips without a
// layout manager. It shows the engine's managers and forwards what the user does; its load
// hands the settings to its controls and the managers, its unload is the program's orderly
// shutdown.
class frm_Main : public QWidget
{
    Q_OBJECT

public:
    enum Screen
    {
        HostScreen,
        UploadScreen,
        DownloadScreen,
        SearchScreenIndex,
        MonitorScreen,
        StatsScreenIndex,
        MiniScreen
    };
    static constexpr int DesignWidthTwips = 11325;
    static constexpr int DesignHeightTwips = 10290;

    explicit frm_Main(cNetworkEngine &engine, QWidget *parent = nullptr);
    ~frm_Main() override;

    // The load: settings into the controls and the managers, the last screen shown. Each
    // progress line ("Initializing Hosts" ...) goes to progress as it is reached. Does nothing
    // once the shutdown has begun.
    using Progress = std::function<void(const QString &line)>;
    void Load(const Progress &progress = {});
    // The monitor's two column widths as the load takes them: fewer than two numbers give
    // the default widths.
    static QString monitorWidthsFrom(const QString &setting);

    int CurrentScreen() const { return m_currentScreen; }
    // The search slot the search screen shows: 0 to 2 a search, 3 the spy.
    int Last_Search_Window = 0;
    cGrapher &TheGraph() { return m_graph; }
    cSkin &skin() const { return *m_skin; }
    cNetworkEngine &engine() const { return m_engine; }

    // The screen routines: OnOff shows or hides, Resizing only lays out a shown screen.
    void ShowHostScreen(bool OnOff, bool Resizing);
    void ShowUploadScreen(bool OnOff, bool Resizing);
    void ShowDownloadScreen(bool OnOff, bool Resizing);
    void ShowSearchScreen(int Index, bool OnOff, bool Resizing);
    void ShowMonitorScreen(bool OnOff, bool Resizing);
    void ShowStatsScreen(bool OnOff, bool Resizing);
    // Hide the current screen, make newScreen current, show it.
    void switchScreen(int newScreen);
    // The one way every other part changes screens: 0 to 5 a screen, 6 the options dialog,
    // through the screen bar of the look in force.
    void ShowScreen(int NewScreen);
    // A click on the skinned screen bar's button Index.
    void Butt_pic_Click(int Index);
    // The plain tab strip's selection changed (by the user or by ShowScreen).
    void tsMain_Click();
    // The options dialog, refreshed from the settings and shown modeless.
    void openOptionsDialog();
    void setOptionsOpener(std::function<void()> opener) { m_optionsOpener = std::move(opener); }
    // The mini window, entered and left by a double-click on the lights.
    void ToggleWindow();
    // The context menu of each screen's list.
    ScreenMenus &screenMenus() { return m_screenMenus; }
    void ShowGraph();
    void HideGraph();

    // Menu effects the start-up and the menus call.
    void mnuViewGraph_Click(int Index);
    // "&Hide Me": the graph off, the list takes its place.
    void mnuGraphs_Click(int Index);
    QAction *mnuViewGraph(int index) const;
    QAction *mnuDisplaySpeedType(int index) const;
    QAction *mnuConns(int index) const;
    QAction *mnuDownloads(int index) const;
    QMenu &mnuGraphPop() const;
    // The pressed picture of a screen button.
    void Butt_pic_MouseDown(int Index);

    QCheckBox &chkAutoConnect() const { return *m_chkAutoConnect; }
    QCheckBox &chkAllowIncoming() const { return *m_chkAllowIncoming; }
    QComboBox &cmb_New_Connection() const { return *m_cmbNewConnection; }

    // The one-second update: the engine's statistics step, then the window's refresh.
    cTimer &tmrUpdate() const;

    SkinButton &skinButton(SkinSheet::Element element) const
    {
        return *m_skinButtons.at(size_t(element));
    }
    // The plain look's buttons: 0 Setup, 1 Help, 2 to 4 the shown screen's actions.
    QPushButton &cmdArray(int index) const { return *m_cmdArray.at(size_t(index)); }

    TrayIcon &tray() const { return *m_tray; }
    cPrettyIcons &lights() { return m_lights; }
    MainListView &vlv() const { return *m_vlv; }
    MonitorList &lv_Monitor() const { return *m_lvMonitor; }
    GraphFrame &picLegend() const { return *m_picLegend; }
    StatsFrame &fraStats() const { return *m_fraStats; }
    QLabel &lbl_Stats() const { return *m_lblStats; }
    frmStatus &frm_Status() const { return *m_frmStatus; }
    StatsScreen &statsScreen() { return m_statsScreen; }
    // The list model that shows an owner's records; null before the owner has one.
    ListModel *list(ListOwner &owner) const;

    // The connect box's entries, keeping what is typed in it.
    void fillConnectBox(const QStringList &hosts);
    // The statistics screen's "Reported Speed".
    void setReportedSpeed(const QString &text);
    // The options dialog goes out of sight with the window: minimised, or the mini window.
    void setOptionsDialog(QWidget *dialog) { m_optionsDialog = dialog; }
    QWidget *optionsDialog() const { return m_optionsDialog; }
    // The screen the mini window was entered from.
    int savedScreen() const { return m_savedScreen; }

    // Minimised: once the window is hidden to the tray the window system may report its state
    // as normal again, so a hidden window counts as minimised too.
    bool isMinimisedToTray() const { return isMinimized() || isHidden(); }

    // The main list's place on the client area.
    void moveMainList(int left, int top, int width, int height);

    // A close request: with transfers running it asks first (Yes lets them finish).
    void requestClose();
    // The shutdown, in order, every step on its own; unloaded() at its end.
    void Unload();
    bool isUnloaded() const { return m_unloaded; }

signals:
    // The window has unloaded: the program ends now.
    void unloaded();
    // The tick reached its screen branch (after the statistics and the status line).
    void refreshing(int screen);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    // Each screen's handlers, wired to its controls.
    void createScreenControls();
    void createLists();
    ListModel *addList(std::unique_ptr<ListRows> rows);
    ListModel *libraryList();
    void relayout();
    void showScreen(int screen, bool OnOff, bool Resizing);
    void moveMonitorList(int left, int top, int width, int height);
    void updateNumberToShow();
    // The library's totals in the monitor screen's labels 2 and 6.
    void showLibraryTotals();
    void placeTitleButtons();
    void refreshLastScreen();
    void refreshPlainTexts();
    void showActionButtons(const std::vector<int> &skinned,
                           const std::vector<std::pair<int, QRect>> &plain);
    void hideActionButtons();
    void focusList();
    void onTick();
    void refreshScreen();
    void refreshStats();
    void updateSpyActive();
    void fillSearchBoxes(int Index);
    void mirrorSearchScreen();
    void writeWindowValues();
    void syncConnectionBoxes();
    void showStartOfConnectBox();
    void minimise();
    void hideOptionsDialog();
    void showPressedScreenButton(int screen);

    cNetworkEngine &m_engine;
    int m_currentScreen = 0;
    // The screen the mini window was entered from.
    int m_savedScreen = 0;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_unloaded = false;
    bool m_closing = false;

    cPrettyIcons m_lights;
    cGrapher m_graph;
    StatsScreen m_statsScreen;
    std::unique_ptr<EngineLightFigures> m_figures;
    std::vector<std::unique_ptr<ListRows>> m_rows;
    std::vector<QPointer<ListModel>> m_models;
    QPointer<QWidget> m_optionsDialog;
    std::function<void()> m_optionsOpener;
    ScreenMenus m_screenMenus;
    ListModel *m_hostsList = nullptr;
    ListModel *m_uploadsList = nullptr;
    ListModel *m_downloadsList = nullptr;
    std::array<ListModel *, 4> m_searchLists{};
    ListModel *m_libraryList = nullptr;

    QLabel *m_lblStats = nullptr;
    QFrame *m_framVLV = nullptr;
    MainListView *m_vlv = nullptr;
    QTabBar *m_tsMain = nullptr;
    std::array<QPushButton *, 5> m_cmdArray{};
    std::array<SkinButton *, SkinSheet::ElementCount> m_skinButtons{};
    LightsWidget *m_lightsWidget = nullptr;
    cSkin *m_skin = nullptr;
    TrayIcon *m_tray = nullptr;
    modResize *m_resize = nullptr;

    // hosts
    QComboBox *m_cmbNewConnection = nullptr;
    QCheckBox *m_chkAutoConnect = nullptr;
    QLineEdit *m_txtKeepConUp = nullptr;
    QCheckBox *m_chkAllowIncoming = nullptr;
    GraphFrame *m_picLegend = nullptr;
    // labels by their index
    std::array<QLabel *, 13> m_label{};
    // uploads
    QLineEdit *m_txtMaxUL = nullptr;
    QLineEdit *m_txtMaxULPerson = nullptr;
    QLineEdit *m_txtMaxUploadSpeed = nullptr;
    QCheckBox *m_chkAutoClearUploads = nullptr;
    // downloads
    QLineEdit *m_txtMaxDL = nullptr;
    QCheckBox *m_chkAutoRetryDownload = nullptr;
    // search
    std::array<QRadioButton *, 5> m_optSearch{};
    std::array<QLineEdit *, 4> m_txtSearch{};
    std::array<QComboBox *, 4> m_cmbFileType{};
    QLineEdit *m_txtMinSpeed = nullptr;
    QLineEdit *m_txtMinSize = nullptr;
    QCheckBox *m_chkSpy = nullptr;
    QLabel *m_lblFound = nullptr;
    // monitor
    QCheckBox *m_chkMonitor = nullptr;
    QCheckBox *m_chkHits = nullptr;
    QFrame *m_frame1 = nullptr;
    MonitorList *m_lvMonitor = nullptr;
    QFrame *m_picSplit = nullptr;
    // statistics
    StatsFrame *m_fraStats = nullptr;
    frmStatus *m_frmStatus = nullptr;

    GraphControls *m_graphControls = nullptr;
};
