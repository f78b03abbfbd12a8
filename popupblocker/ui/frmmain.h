#pragma once

#include "keptpictures.h"
#include "swatwingcommandline.h"
#include "swatwingpictures.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

class BlackListFileCommands;
class BoxPlugin;
class ListViewHandlers;
class PopupEngine;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTableView;
class SwatwingSettings;
class SyncPane;
class cTimer;
class frmOptions;

// Swatwing's main window: hidden most of the time, its tray icon and the Options menu are the
// program's face. Tabs over panes that show the engine's lists, a status bar, the request
// poll of later starts, the Preferences dialog and the program's ends.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    frmMain(PopupEngine &engine, const SwatwingSettings &settings,
            const SwatwingCommandLine &commandLine, QWidget *parent = nullptr);
    ~frmMain() override;

    // Reads the settings, loads the lists, starts the engine and hides the window.
    void FormLoad();
    void setBoxPlugin(BoxPlugin *plugin);

    // Commands.
    void mnuOpOpenClick();
    void mnuOpMinClick();
    void mnuOpPreferencesClick();
    void mnuOpCheckUpdateClick();
    void mnuOpAboutClick();
    void mnuHelpClick();
    void mnuOpExitClick();
    // The session ends or the program is told to stop: save, then end.
    void windowsEnding();

    void SaveSettings();
    void ApplyDisplayOptions();
    void FormResize();
    // The tabs' captions as the display options want them and the strip's width allows.
    void showTabCaptions(int width);
    void tsPanelsClick(int index);
    // Tray events; button 1 is the left button, 2 the right one.
    void TrayDblClick(int button);
    void TrayMouseUp(int button);
    void tmrMonRegTimer();

    // The tray icon is there for the user to click: shown, and a tray exists.
    bool trayIconShown() const;
    QString selectedTabKey() const;
    int tabIndex(const QString &key) const;
    QWidget *frontPane() const;
    frmOptions *preferencesDialog() const;
    SyncPane *syncPane() const { return m_syncPane; }
    const SwatwingCommandLine &commandLine() const { return m_commandLine; }

    bool NotAdmin = true;
    bool PlacingWindow = false;
    bool ClosingDown = false;
    bool PreferencesOK = false;
    QString HelpFilePath;

    QTabBar *tsPanels;
    QFrame *tabFrame;
    QWidget *picPopUps;
    QWidget *picExclude;
    QWidget *picBanned;
    QWidget *picSync;
    QWidget *picLog;
    QWidget *picAbout;
    QTableView *lvTitles;
    QTableView *lvMonitor;
    QTableView *lvExclude;
    QTableView *lvBanned;
    QTableView *lvLog;
    QLabel *lblListDesc;
    QLabel *lblMonitor;
    QLabel *txtInfo;
    QLabel *lblExclude;
    QLabel *lblLog;
    QPushButton *cmdClear;
    QPushButton *cmdUploadBP;
    QCheckBox *chkUpload;
    QCheckBox *chkDownload;
    QLabel *lblUploadDesc;
    QLabel *lblDownloadDesc;
    QLabel *lblStatus;
    QLabel *lblAction;
    QLabel *lblDownloaded;
    QLabel *lblAdded;
    QLabel *lblSkipped;
    QPushButton *cmdProxy;
    QPushButton *cmdStart;
    QPushButton *cmdCancel;
    QList<QFrame *> syncLines;
    QLabel *imgLogo;
    QLabel *imgExtender;
    QLabel *lblVersion;
    QLabel *lblGuide;
    QLabel *lblGuideLink;
    QLabel *lblCredits1;
    QLabel *lblCredits2;
    QList<QFrame *> aboutLines;
    QLabel *pSelPopUps;
    QLabel *pState;
    QLabel *pProgress;

    QMenu *mnuItm;
    QAction *mnuItmAdd;
    QAction *mnuItmBanIt;
    QAction *mnuItmExclude;
    QAction *mnuItmEdit;
    QAction *mnuItmRemove;
    QAction *mnuItmFind;
    QMenu *mnuOp;
    QAction *mnuOpOpen;
    QAction *mnuOpPreferences;
    QAction *mnuOpDisable;
    QAction *mnuOpSep04;
    QMenu *mnuOpBL;
    QAction *mnuHelp;
    QAction *mnuOpCheckUpdate;
    QAction *mnuOpAbout;
    QAction *mnuOpMin;
    QAction *mnuOpExit;
    QMenu *mntBL;
    QAction *mnuOpSync;
    QSystemTrayIcon *trayCtrl;
    KeptPictures m_trayPictures{SwatwingPictures::trayIcon};

    // The lists' events and the PopUp menu; the Black List menus' file commands.
    ListViewHandlers *listHandlers;
    BlackListFileCommands *fileCommands;
    QAction *mntBLLoad;
    QAction *mntBLMerge;
    QAction *mntBLSaveAs;
    QAction *mntBLWipe;
    QAction *mnuOpBLLoad;
    QAction *mnuOpBLMerge;
    QAction *mnuOpBLSaveAs;
    QAction *mnuOpBLWipe;

signals:
    // The program is to end now (the caller leaves the event loop).
    void programEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildPanes();
    void buildPopUpsPane();
    void buildSyncPane();
    void buildAboutPane();
    QTableView *listView(QWidget *pane);
    void addTab(const QString &caption, const QString &key, int image);
    void showTrayIcon(bool shown);
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void endProgram();

    PopupEngine &m_engine;
    const SwatwingSettings &m_settings;
    SwatwingCommandLine m_commandLine;
    BoxPlugin *m_boxPlugin = nullptr;
    cTimer *tmrMonReg;
    QPointer<frmOptions> m_options;
    SyncPane *m_syncPane;
    bool m_saidNoTray = false;
};
