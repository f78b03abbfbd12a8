/*
 * Builds the main window and carries the program from load to end. The constructor makes menus,
 * panes and tray icon and joins them to the engine's signals; FormLoad must follow, as it reads
 * the preferences, starts the engine and leaves the window hidden. From then on mnuOpOpenClick and
 * mnuOpMinClick show and hide it, tsPanelsClick brings one pane to the front, and FormResize
 * places the controls by hand. PlacingWindow and PreferencesOK hold back saving and display
 * changes during the load. Exit, the session's end and a quit request meet in endProgram, which
 * emits programEnded.
 */
#include "frmmain.h"

#include "blacklistfilecommands.h"
#include "ctimer.h"
#include "detectedlistmodel.h"
#include "frmoptions.h"
#include "listviewhandlers.h"
#include "popupengine.h"
#include "popuplogmodel.h"
#include "scrambledelegate.h"
#include "singleinstance.h"
#include "swatwingfiles.h"
#include "swatwingpictures.h"
#include "swatwingsettings.h"
#include "swatwingversion.h"
#include "syncpane.h"
#include "titlelistmodel.h"
#include "urlopener.h"
#include "windowutilities.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>

#include <cstdio>

// The threshold is warning, so the qCDebug lines below stay silent until a logging rule turns the
// category's debug output on.
Q_LOGGING_CATEGORY(lcSwatwingState, "swatwing.state", QtWarningMsg)

namespace {

constexpr int MinimumWidth = 344;
constexpr int MinimumHeight = 404;
constexpr int RequestPollMs = 1500;
constexpr int ListTop = 20;
constexpr int ListLeft = 4;

int px(double twips)
{
    return int(twips / TwipsPerPixel + 0.5);
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(ListLeft, 3);
    label->adjustSize();
    return label;
}

QLabel *greyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(palette);
    return label;
}

// Only the top counts here: the width of 10 is provisional, as FormResize stretches the lines in
// syncLines and aboutLines with the window and keeps their y.
QFrame *line(QWidget *parent, int top)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(0, top, 10, 2);
    return frame;
}

} // namespace

// The order matters: the command loops below use actions made in buildMenus, and the tray
// connections use txtInfo from buildPanes and the status bar labels. The engine is not copied and
// must outlive the window.
frmMain::frmMain(PopupEngine &engine, const SwatwingSettings &settings,
                 const SwatwingCommandLine &commandLine, QWidget *parent)
    : QMainWindow(parent), m_engine(engine), m_settings(settings), m_commandLine(commandLine),
      tmrMonReg(new cTimer(this))
{
    setWindowTitle(QStringLiteral("Swat Wing "));
    setWindowIcon(SwatwingPictures::programIcon());
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(9);
    setFont(tahoma);

    buildMenus();
    buildPanes();

    pSelPopUps = new QLabel(this);
    pState = new QLabel(this);
    pProgress = new QLabel(this);
    pSelPopUps->setMinimumWidth(90);
    pProgress->setMinimumWidth(60);
    statusBar()->addWidget(pSelPopUps);
    statusBar()->addWidget(pState, 1);
    statusBar()->addWidget(pProgress);
    statusBar()->setSizeGripEnabled(true);

    listHandlers = new ListViewHandlers(*this, m_engine);
    fileCommands = new BlackListFileCommands(m_engine, this);
    for (QAction *load : {mntBLLoad, mnuOpBLLoad})
        connect(load, &QAction::triggered, fileCommands, &BlackListFileCommands::load);
    for (QAction *merge : {mntBLMerge, mnuOpBLMerge})
        connect(merge, &QAction::triggered, fileCommands, &BlackListFileCommands::merge);
    for (QAction *saveAs : {mntBLSaveAs, mnuOpBLSaveAs})
        connect(saveAs, &QAction::triggered, fileCommands, &BlackListFileCommands::saveAs);
    for (QAction *wipe : {mntBLWipe, mnuOpBLWipe})
        connect(wipe, &QAction::triggered, fileCommands, &BlackListFileCommands::wipe);

    trayCtrl = new QSystemTrayIcon(this);
    m_syncPane =
        new SyncPane(*this, m_engine, m_settings.settingsFile(), m_commandLine.isAdministrator());
    connect(trayCtrl, &QSystemTrayIcon::activated, this, &frmMain::trayActivated);

    TrayStateModel &tray = m_engine.tray();
    connect(&tray, &TrayStateModel::iconShown, this, [this](int icon) {
        trayCtrl->setIcon(m_trayPictures.icon(icon));
        qCDebug(lcSwatwingState) << "tray icon" << icon;
    });
    connect(&tray, &TrayStateModel::tipChanged, this, [this](const QString &tip) {
        trayCtrl->setToolTip(tip);
        qCDebug(lcSwatwingState) << "tray tip" << tip;
    });
    connect(&tray, &TrayStateModel::stateTextChanged, pState, &QLabel::setText);
    connect(&tray, &TrayStateModel::countTextChanged, pSelPopUps, &QLabel::setText);
    connect(&tray, &TrayStateModel::infoVisibleChanged, txtInfo, &QWidget::setVisible);
    // The signals above tell of later changes only, so the notice and the icon take their present
    // state here.
    txtInfo->setVisible(tray.infoVisible());
    trayCtrl->setIcon(m_trayPictures.icon(tray.icon()));

    PopupLog &log = m_engine.log();
    connect(&log, &PopupLog::written, this, [this, &log](qsizetype index) {
        const PopupLogRow &row = log.at(index);
        qCDebug(lcSwatwingState) << "log row" << row.title << row.engine << row.count.toInt()
                                 << row.blackListEntry;
        // Every close fits the columns to what they hold now.
        AutoSizeColumns(lvLog);
    });

    // Runs from the window's creation: a later start's request is served even while loading.
    connect(tmrMonReg, &cTimer::Tick, this, &frmMain::tmrMonRegTimer);
    tmrMonReg->setInterval(RequestPollMs);
    tmrMonReg->setEnabled(true);
}

frmMain::~frmMain()
{
    // Before the lists go: it filters their events.
    delete listHandlers;
    // A dialog opened while the window was hidden has no parent, so Qt would not delete it along
    // with the window.
    delete m_options;
}

frmOptions *frmMain::preferencesDialog() const
{
    return m_options;
}

// A null plugin means there is none: the preferences dialog is told just that, while the engine
// gets the pointer itself. Nothing here deletes the plugin.
void frmMain::setBoxPlugin(BoxPlugin *plugin)
{
    m_boxPlugin = plugin;
    m_engine.setBoxPlugin(plugin);
}

// ---- Building

void frmMain::buildMenus()
{
    mnuItm = menuBar()->addMenu(QStringLiteral("PopUp"));
    mnuItmAdd = mnuItm->addAction(QStringLiteral("&Add..."));
    mnuItmAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuItm->addSeparator();
    mnuItmBanIt = mnuItm->addAction(QStringLiteral("&Ban it!"));
    mnuItmExclude = mnuItm->addAction(QStringLiteral("&Exclude"));
    mnuItm->addSeparator();
    mnuItmEdit = mnuItm->addAction(QStringLiteral("&Edit..."));
    mnuItmEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuItmRemove = mnuItm->addAction(QStringLiteral("&Remove"));
    mnuItm->addSeparator();
    mnuItmFind = mnuItm->addAction(QStringLiteral("&Find..."));
    mnuItmFind->setShortcut(QKeySequence(Qt::Key_F3));

    // This menu serves twice: in the menu bar, and as the pop-up that TrayMouseUp opens at the
    // mouse pointer.
    mnuOp = menuBar()->addMenu(QStringLiteral("Options"));
    mnuOpOpen = mnuOp->addAction(QStringLiteral("&Open Swat Wing"), this, &frmMain::mnuOpOpenClick);
    mnuOp->addSeparator();
    mnuOpPreferences =
        mnuOp->addAction(QStringLiteral("&Preferences..."), this, &frmMain::mnuOpPreferencesClick);
    mnuOp->addSeparator();
    mnuOpDisable = mnuOp->addAction(QStringLiteral("&Disable"));
    mnuOpDisable->setCheckable(true);
    // A click has already flipped the mark when this runs; setting it from the engine makes it
    // show the real state even if the engine did not switch. setChecked does not emit triggered,
    // so this cannot call itself.
    connect(mnuOpDisable, &QAction::triggered, this, [this] {
        m_engine.mnuOpDisableClick();
        mnuOpDisable->setChecked(m_engine.disabled());
    });
    mnuOpSep04 = mnuOp->addSeparator();
    // A copy of the Black List menu for the tray's pop-up, where the menu bar is out of reach;
    // mnuOpOpenClick hides it together with the separator above and mnuOpMinClick brings both
    // back.
    mnuOpBL = mnuOp->addMenu(QStringLiteral("Black List"));
    mnuOpBLLoad = mnuOpBL->addAction(QStringLiteral("Load..."));
    mnuOpBLMerge = mnuOpBL->addAction(QStringLiteral("Merge..."));
    mnuOpBL->addAction(QStringLiteral("Synchronize..."));
    mnuOpBL->addSeparator();
    mnuOpBLSaveAs = mnuOpBL->addAction(QStringLiteral("Save As..."));
    mnuOpBL->addSeparator();
    mnuOpBLWipe = mnuOpBL->addAction(QStringLiteral("Wipe"));
    mnuOp->addSeparator();
    mnuHelp = mnuOp->addAction(QStringLiteral("&Help"), this, &frmMain::mnuHelpClick);
    mnuOpCheckUpdate = mnuOp->addAction(QStringLiteral("&Check for Update"), this,
                                        &frmMain::mnuOpCheckUpdateClick);
    mnuOpCheckUpdate->setVisible(false);
    mnuOpAbout = mnuOp->addAction(QStringLiteral("&About..."), this, &frmMain::mnuOpAboutClick);
    mnuOp->addSeparator();
    mnuOpMin = mnuOp->addAction(QStringLiteral("&Hide"), this, &frmMain::mnuOpMinClick);
    mnuOpExit = mnuOp->addAction(QStringLiteral("E&xit"), this, &frmMain::mnuOpExitClick);
    // The hot keys switch blocking too: the mark follows the engine.
    connect(mnuOp, &QMenu::aboutToShow, this,
            [this] { mnuOpDisable->setChecked(m_engine.disabled()); });

    mntBL = menuBar()->addMenu(QStringLiteral("Black List"));
    mntBLLoad = mntBL->addAction(QStringLiteral("&Load..."));
    mntBLMerge = mntBL->addAction(QStringLiteral("&Merge..."));
    mnuOpSync = mntBL->addAction(QStringLiteral("&Synchronize..."));
    mnuOpSync->setShortcut(QKeySequence(Qt::Key_F12));
    mntBL->addSeparator();
    mntBLSaveAs = mntBL->addAction(QStringLiteral("Save &As..."));
    mntBL->addSeparator();
    mntBLWipe = mntBL->addAction(QStringLiteral("&Wipe"));
}

QTableView *frmMain::listView(QWidget *pane)
{
    auto *view = new QTableView(pane);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->setWordWrap(false);
    return view;
}

// The tool tip keeps the caption when showTabCaptions blanks the text, and the tab data keeps the
// key by which tabIndex and tsPanelsClick know the tab, whatever its position or caption.
void frmMain::addTab(const QString &caption, const QString &key, int image)
{
    const int index = tsPanels->addTab(SwatwingPictures::tabIcon(image), caption);
    tsPanels->setTabToolTip(index, caption);
    tsPanels->setTabData(index, key);
}

void frmMain::buildPanes()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    tabFrame = new QFrame(central);
    tabFrame->setFrameShape(QFrame::StyledPanel);
    tsPanels = new QTabBar(central);
    tsPanels->setDrawBase(false);
    tsPanels->setExpanding(false);
    tsPanels->setUsesScrollButtons(true);
    addTab(QStringLiteral("PopUps"), QStringLiteral("tsPopUps"), 1);
    addTab(QStringLiteral("Exclusions"), QStringLiteral("tsExclusions"), 8);
    addTab(QStringLiteral("Banned"), QStringLiteral("tsBanned"), 6);
    addTab(QStringLiteral("Synchronize"), QStringLiteral("tsSync"), 2);
    addTab(QStringLiteral("Log"), QStringLiteral("tsLog"), 4);
    addTab(QStringLiteral("Help"), QStringLiteral("tsHelp"), 7);
    addTab(QStringLiteral("About"), QStringLiteral("tsAbout"), 5);

    picPopUps = new QWidget(central);
    picExclude = new QWidget(central);
    picBanned = new QWidget(central);
    picSync = new QWidget(central);
    picLog = new QWidget(central);
    picAbout = new QWidget(central);
    // Laid over each other: the pane in front hides the ones behind it.
    for (QWidget *pane : {picPopUps, picExclude, picBanned, picSync, picLog, picAbout})
        pane->setAutoFillBackground(true);

    buildPopUpsPane();

    lblExclude = boldLabel(QStringLiteral("PopUps that will not be closed"), picExclude);
    lvExclude = listView(picExclude);
    lvExclude->setModel(new TitleListModel(m_engine, m_engine.exclusionList(),
                                           QStringLiteral("PopUp's Titles"), lvExclude));

    lvBanned = listView(picBanned);
    lvBanned->setModel(
        new TitleListModel(m_engine, m_engine.bannedList(), QStringLiteral("Title"), lvBanned));
    cmdUploadBP = new QPushButton(QStringLiteral("&Upload"), picBanned);
    cmdUploadBP->resize(CommandButtonSize);

    lblLog = boldLabel(QStringLiteral("PopUps that have been closed"), picLog);
    lvLog = listView(picLog);
    lvLog->setModel(new PopupLogModel(m_engine.log(), lvLog));
    cmdClear = new QPushButton(QStringLiteral("Clear"), picLog);
    cmdClear->resize(60, 20);

    buildSyncPane();
    buildAboutPane();

    // Connected last: the first addTab already makes a tab current, and tsPanelsClick may not run
    // before all the panes and the menu actions exist.
    connect(tsPanels, &QTabBar::currentChanged, this, &frmMain::tsPanelsClick);
    // A click on the tab already selected (Help again) acts as well.
    connect(tsPanels, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index == tsPanels->currentIndex())
            tsPanelsClick(index);
    });
}

void frmMain::buildPopUpsPane()
{
    lblListDesc = boldLabel(QStringLiteral("PopUps that will be closed (black list)"), picPopUps);
    lvTitles = listView(picPopUps);
    lvTitles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTitles->setModel(
        new TitleListModel(m_engine, m_engine.blackList(), QStringLiteral("Title"), lvTitles));
    lblMonitor = boldLabel(QStringLiteral("Detected PopUps"), picPopUps);
    lvMonitor = listView(picPopUps);
    // A view does not own its model; as the view's child the model is deleted with it.
    lvMonitor->setModel(new DetectedListModel(m_engine, lvMonitor));
    lvMonitor->setToolTip(QStringLiteral("To add a popup to the black list, just double click it"));
    // On the list's viewport: the notice covers the empty list below its header.
    txtInfo = new QLabel(TrayStateModel::infoText().trimmed(), lvMonitor->viewport());
    txtInfo->setAlignment(Qt::AlignCenter);
    txtInfo->setWordWrap(true);
    txtInfo->setEnabled(false);
    txtInfo->setAutoFillBackground(true);
    txtInfo->setBackgroundRole(QPalette::Base);
}

void frmMain::buildSyncPane()
{
    chkUpload = new QCheckBox(QStringLiteral("Upload my PopUp's"), picSync);
    chkUpload->move(ListLeft, 8);
    lblUploadDesc = greyLabel(QStringLiteral("This will upload your black list to the server and "
                                             "make it available to others."),
                              picSync);
    chkDownload = new QCheckBox(QStringLiteral("Download available PopUp's"), picSync);
    chkDownload->move(ListLeft, 76);
    lblDownloadDesc = greyLabel(QStringLiteral("This will download all the available popups from "
                                               "the server and merge them with yours."),
                                picSync);
    lblStatus = new QLabel(QStringLiteral("Status:"), picSync);
    lblStatus->move(ListLeft, 150);
    lblAction = new QLabel(QStringLiteral("(Idle)"), picSync);
    // It also shows what a failed transfer gave as its reason, the server's words among them.
    lblAction->setTextFormat(Qt::PlainText);
    lblAction->move(56, 150);
    lblDownloaded = new QLabel(QStringLiteral("Downloaded:"), picSync);
    lblAdded = new QLabel(QStringLiteral("Added:"), picSync);
    lblSkipped = new QLabel(QStringLiteral("Skipped:"), picSync);
    lblDownloaded->move(ListLeft, 182);
    lblAdded->move(ListLeft, 200);
    lblSkipped->move(ListLeft, 218);
    for (QLabel *label : {lblStatus, lblAction, lblDownloaded, lblAdded, lblSkipped})
        label->adjustSize();
    syncLines = {line(picSync, 68), line(picSync, 140), line(picSync, 172), line(picSync, 240)};
    cmdProxy = new QPushButton(QStringLiteral("&Proxy Setup"), picSync);
    cmdStart = new QPushButton(QStringLiteral("&Start"), picSync);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), picSync);
    for (QPushButton *button : {cmdProxy, cmdStart, cmdCancel})
        button->resize(CommandButtonSize);
    cmdProxy->resize(95, CommandButtonSize.height());
    cmdStart->setEnabled(false);
    cmdCancel->setEnabled(false);
}

void frmMain::buildAboutPane()
{
    imgExtender = new QLabel(picAbout);
    imgExtender->setScaledContents(true);
    imgLogo = new QLabel(picAbout);
    imgLogo->setPixmap(SwatwingPictures::logo());
    imgLogo->adjustSize();
    // Needs the height imgLogo took from its picture in adjustSize, so the logo comes first;
    // scaled contents then stretch this picture over the width FormResize gives.
    imgExtender->setPixmap(SwatwingPictures::logoExtender(imgLogo->height()));
    lblVersion = new QLabel(picAbout);
    lblGuide = new QLabel(QStringLiteral("Configuration Guide:"), picAbout);
    QFont bold = lblGuide->font();
    bold.setBold(true);
    lblGuide->setFont(bold);
    lblGuideLink = new QLabel(picAbout);
    // The link's target is only a name: the label does not open links itself, and linkActivated
    // leads to mnuHelpClick, which opens HelpFilePath.
    lblGuideLink->setText(QStringLiteral(
        "<a href=\"help\" style=\"color: blue\">Click here to jump to the online Help</a>"));
    lblGuideLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lblGuideLink, &QLabel::linkActivated, this, &frmMain::mnuHelpClick);
    lblCredits1 = new QLabel(QStringLiteral("Swat Wing closes pop-up windows by their titles, "
                                            "their size and their number."),
                             picAbout);
    lblCredits2 =
        new QLabel(QStringLiteral("Pictures, sound and help written for this program."), picAbout);
    for (QLabel *label : {lblCredits1, lblCredits2})
        label->setWordWrap(true);
    aboutLines = {line(picAbout, 92), line(picAbout, 146), line(picAbout, 222)};
}

// ---- Load

void frmMain::FormLoad()
{
    if (ClosingDown) {
        endProgram();
        return;
    }
    if (!m_commandLine.isDebug())
        HookMinSize(this, MinimumWidth, MinimumHeight);

    // FormResize writes the window's placement whenever it runs; the flag stops it from storing a
    // half restored one between move and resize.
    PlacingWindow = true;
    HelpFilePath = SwatwingFiles::helpFile(QFileInfo(m_settings.settingsFile()).absolutePath());
    m_settings.writeInstallPath();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A reference into the engine: the assignment below hands the loaded values to the engine
    // itself, ahead of its start further down. Without a screen a size of 1024 by 768 is assumed.
    Preferences &prefs = m_engine.prefs();
    prefs = m_settings.load(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    move(px(prefs.Left), px(prefs.Top));
    resize(px(prefs.Width), px(prefs.Height));
    PlacingWindow = false;
    PreferencesOK = true;

    m_engine.tray().showIcon(TrayStateModel::IconIdle);
    m_engine.tray().setTip(QStringLiteral("Swat Wing is: Idle"));
    m_settings.registerSoundScheme();

    mnuOpMin->setEnabled(false);
    hide();
    showTrayIcon(prefs.ShowInTray);
    tsPanels->setCurrentIndex(tabIndex(QStringLiteral("tsPopUps")));
    // tsPopUps is as a rule current already, as the tab added first; setCurrentIndex then emits
    // nothing, so the pane is set up by a direct call.
    tsPanelsClick(tsPanels->currentIndex());

    m_engine.start();

    SetFlatButtons(this, -1);
    ApplyDisplayOptions();

    // The ban command and the Banned tab are shown to the administrator only. The list behind them
    // stays: the engine still keeps it, and SaveSettings saves it.
    if (!m_commandLine.isAdministrator()) {
        NotAdmin = true;
        mnuItmBanIt->setVisible(false);
        tsPanels->removeTab(tabIndex(QStringLiteral("tsBanned")));
        picBanned->hide();
    } else {
        NotAdmin = false;
    }
    m_engine.CheckPending = true;
}

// ---- Showing and hiding

void frmMain::mnuOpOpenClick()
{
    // The Open action doubles as the mark for a hidden window: it is enabled while hidden and
    // disabled while open, so a second call, from the tray or from a later start, changes nothing.
    if (!mnuOpOpen->isEnabled())
        return;
    mnuOpSep04->setVisible(false);
    mnuOpBL->menuAction()->setVisible(false);
    mnuOpMin->setEnabled(true);
    mnuOpOpen->setEnabled(false);
    m_engine.pauseChecks();
    // Only the minimised bit is cleared, so a maximised window comes back maximised. Left set, it
    // would make FormResize hide the window again.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // A synchronisation under way keeps its pane in front.
    tsPanels->setCurrentIndex(
        tabIndex(m_syncPane->running() ? QStringLiteral("tsSync") : QStringLiteral("tsPopUps")));
}

// Undoes the menu changes of mnuOpOpenClick. Close button, Hide and minimising all come here;
// without enabling Open again no later call could show the window.
void frmMain::mnuOpMinClick()
{
    hide();
    mnuOpMin->setEnabled(false);
    mnuOpOpen->setEnabled(true);
    mnuOpSep04->setVisible(true);
    mnuOpBL->menuAction()->setVisible(true);
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    qCDebug(lcSwatwingState) << "window shown" << windowTitle();
}

// FormResize is queued, so the window is hidden after this event is dealt with, not in the middle
// of it. It tests isMinimized again by then: a window restored meanwhile is only laid out anew.
void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimising hides the window in the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &frmMain::FormResize, Qt::QueuedConnection);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The close button hides; only Exit and the session's end end the program.
    event->ignore();
    mnuOpMinClick();
}

// The icon is made visible even where there is no tray, since Qt adds it once one appears.
// m_saidNoTray keeps the hint to a single line, although ApplyDisplayOptions calls this again
// after each preferences dialog.
void frmMain::showTrayIcon(bool shown)
{
    trayCtrl->setVisible(shown);
    if (shown && !QSystemTrayIcon::isSystemTrayAvailable() && !m_saidNoTray) {
        m_saidNoTray = true;
        std::fputs("swatwing: no system tray here; start swatwing again to open its window.\n",
                   stderr);
    }
}

bool frmMain::trayIconShown() const
{
    return trayCtrl->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

// ---- Layout

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Lays the window out by hand, as no Qt layout is used here. It runs on each resize, after a
// change of display options, when the About tab opens and after minimising, so it must give the
// same result when repeated. Distances inside px() are twips, the bare ones pixels.
void frmMain::FormResize()
{
    if (isMinimized()) {
        mnuOpMinClick();
        return;
    }
    QWidget *central = centralWidget();
    const int stripTop = px(25);
    const int stripLeft = px(60);
    const QRect strip(stripLeft, stripTop, central->width() - 2 * stripLeft,
                      central->height() - stripTop - 2);
    // Captions first: they decide the tab bar's size hint, from which the height of the strip and
    // the top of the area below it follow.
    showTabCaptions(strip.width());
    const int tabHeight = tsPanels->sizeHint().height();
    tsPanels->setGeometry(strip.x(), strip.y(), strip.width(), tabHeight);
    const QRect client(strip.x(), strip.y() + tabHeight, strip.width(), strip.height() - tabHeight);
    tabFrame->setGeometry(client);
    const QRect paneRect(client.left(), client.top() + px(30), client.width(),
                         client.height() - px(90));
    for (QWidget *pane : {picPopUps, picExclude, picBanned, picSync, picLog, picAbout})
        pane->setGeometry(paneRect.adjusted(2, 0, -2, 0));
    const int cw = client.width();
    const int ch = client.height();

    for (QFrame *frame : syncLines + aboutLines)
        frame->setGeometry(0, frame->y(), cw - px(195), 2);

    const int buttonsTop = strip.height() - px(890);
    // From right to left: Start is placed from Cancel's position and Upload copies it, so Cancel
    // must move first.
    cmdCancel->move(cw - cmdCancel->width() - px(275), buttonsTop);
    cmdStart->move(cmdCancel->x() - cmdStart->width() - px(275), buttonsTop);
    cmdProxy->move(ListLeft, buttonsTop);
    cmdUploadBP->move(cmdCancel->pos());
    lblUploadDesc->setGeometry(22, 28, cw - px(195) - 22, 36);
    lblDownloadDesc->setGeometry(22, 96, cw - px(195) - 22, 36);

    // The detected list has a fixed height and stands at the bottom; the black list further down
    // takes the rest, its height being monitorTop less px(415), so it gains what the window gains
    // in height.
    const int detectedHeight = px(2500);
    const int monitorTop = ch - (detectedHeight + px(400));
    lblMonitor->move(ListLeft, monitorTop);
    lvMonitor->setGeometry(ListLeft, monitorTop + px(250), cw - px(225), detectedHeight);
    lvMonitor->setColumnWidth(0, lvMonitor->width() - px(375));
    const int frame = lvMonitor->frameWidth();
    // In viewport coordinates, which start below the header: a list 166 high with a frame of 1 and
    // a header of 24 leaves 166 - 2 - 24 = 140.
    txtInfo->setGeometry(0, 0, lvMonitor->width() - 2 * frame,
                         lvMonitor->height() - 2 * frame - lvMonitor->horizontalHeader()->height());

    const QSize pane = paneRect.size();
    for (QTableView *list : {lvExclude, lvLog})
        list->setGeometry(ListLeft, ListTop, pane.width() - px(155), pane.height() - px(300));
    lvBanned->setGeometry(ListLeft, ListTop, pane.width() - px(155), buttonsTop - px(300));
    // QRect::right() is the last pixel inside, hence the 1: for a list 300 wide at 4 it gives 303,
    // and a button 60 wide goes to 244 and ends flush with the list.
    cmdClear->move(lvLog->geometry().right() + 1 - cmdClear->width(),
                   lvLog->y() - cmdClear->height());
    AutoSizeColumns(lvLog);
    AutoSizeColumns(lvExclude);
    lvBanned->setColumnWidth(0, lvBanned->width() - px(375));

    lvTitles->setGeometry(ListLeft, ListTop, cw - px(255), monitorTop - px(415));
    lvTitles->setColumnWidth(0, lvTitles->width() - px(375));

    // Stored in twips, the unit FormLoad turns back with px, each time the window is laid out and
    // not being restored.
    if (!PlacingWindow)
        m_settings.writePlacement(float(x() * TwipsPerPixel), float(y() * TwipsPerPixel),
                                  float(width() * TwipsPerPixel), float(height() * TwipsPerPixel));

    imgLogo->move((strip.width() - imgLogo->width()) / 2, 0);
    imgExtender->setGeometry(0, 0, strip.width(), imgLogo->height());
    imgExtender->lower();
    lblVersion->adjustSize();
    lblVersion->move(cw - lblVersion->width() - px(400), 70);
    lblGuide->move(ListLeft, 100);
    lblGuide->adjustSize();
    lblGuideLink->move(ListLeft + 8, 120);
    lblGuideLink->adjustSize();
    lblCredits1->setGeometry(ListLeft, 154, cw - px(195) - ListLeft, 34);
    lblCredits2->setGeometry(ListLeft, 190, cw - px(195) - ListLeft, 30);
}

void frmMain::ApplyDisplayOptions()
{
    if (!PreferencesOK)
        return;
    const Preferences &prefs = m_engine.prefs();
    showTrayIcon(prefs.ShowInTray);
    // The delegate is replaced only when the option really changed; without the cast test each
    // call would add another ScrambleDelegate as a child of the list.
    if (prefs.ScrambleText) {
        if (!qobject_cast<ScrambleDelegate *>(lvTitles->itemDelegate()))
            lvTitles->setItemDelegate(new ScrambleDelegate(lvTitles));
    } else if (auto *scramble = qobject_cast<ScrambleDelegate *>(lvTitles->itemDelegate())) {
        // setItemDelegate does not delete the old delegate. The new one is in place first, and
        // deleteLater waits for the event loop, so the view is not left with a dead pointer.
        lvTitles->setItemDelegate(new QStyledItemDelegate(lvTitles));
        scramble->deleteLater();
    }
    lvTitles->viewport()->update();
    FormResize();
}

// Captions are put back from the tool tips before measuring, so a strip that has grown wide enough
// gets them again. With a size hint of 520 and a width of 480 all are blanked, not just those that
// do not fit.
void frmMain::showTabCaptions(int width)
{
    const bool captions = m_engine.prefs().ShowTabsText;
    for (int i = 0; i < tsPanels->count(); ++i)
        tsPanels->setTabText(i, captions ? tsPanels->tabToolTip(i) : QString());
    // A strip too narrow for every caption shows the images only (the captions stay as tool
    // tips): no tab is hidden behind scroll arrows.
    if (captions && tsPanels->sizeHint().width() > width) {
        for (int i = 0; i < tsPanels->count(); ++i)
            tsPanels->setTabText(i, QString());
    }
}

// ---- Tabs

QString frmMain::selectedTabKey() const
{
    return tsPanels->tabData(tsPanels->currentIndex()).toString();
}

// Positions are looked up by key because they move: once Banned at 2 is removed, Synchronize goes
// from 3 to 2. The result is -1 for a tab that is not there.
int frmMain::tabIndex(const QString &key) const
{
    for (int i = 0; i < tsPanels->count(); ++i) {
        if (tsPanels->tabData(i).toString() == key)
            return i;
    }
    return -1;
}

// More than one pane can be visible, so the last among the central widget's children wins: raise()
// moves a widget to the end of that list. isVisibleTo leaves the main window out of account, so
// the answer holds while it is hidden too. Null when no pane is shown.
QWidget *frmMain::frontPane() const
{
    QWidget *front = nullptr;
    for (QWidget *pane : {picPopUps, picExclude, picBanned, picSync, picLog, picAbout}) {
        if (pane->isVisibleTo(centralWidget()) &&
            (!front || centralWidget()->children().indexOf(pane) >
                           centralWidget()->children().indexOf(front)))
            front = pane;
    }
    return front;
}

void frmMain::tsPanelsClick(int index)
{
    const QString key = tsPanels->tabData(index).toString();
    if (key == QLatin1String("tsHelp")) {
        mnuHelpClick();
        return;
    }
    for (QWidget *pane : {picPopUps, picSync, picLog, picAbout, picBanned})
        pane->hide();
    // Everything off first, then the tab turns on its own: all six on PopUps, three on Log, none
    // on the others.
    for (QAction *entry :
         {mnuItmAdd, mnuItmBanIt, mnuItmEdit, mnuItmExclude, mnuItmFind, mnuItmRemove})
        entry->setEnabled(false);
    QWidget *pane = nullptr;
    if (key == QLatin1String("tsPopUps")) {
        pane = picPopUps;
        for (QAction *entry :
             {mnuItmAdd, mnuItmBanIt, mnuItmEdit, mnuItmExclude, mnuItmFind, mnuItmRemove})
            entry->setEnabled(true);
    } else if (key == QLatin1String("tsSync")) {
        pane = picSync;
    } else if (key == QLatin1String("tsAbout")) {
        pane = picAbout;
        lblVersion->setText(SwatwingVersion::text());
        // The text just set changes the label's width, from which FormResize works out its place.
        FormResize();
    } else if (key == QLatin1String("tsLog")) {
        pane = picLog;
        for (QAction *entry : {mnuItmAdd, mnuItmBanIt, mnuItmExclude})
            entry->setEnabled(true);
    } else if (key == QLatin1String("tsBanned")) {
        pane = picBanned;
    } else if (key == QLatin1String("tsExclusions")) {
        pane = picExclude;
    }
    if (!pane)
        return;
    pane->show();
    pane->raise();
    setFocus();
}

// ---- Tray

void frmMain::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        TrayDblClick(1);
    else if (reason == QSystemTrayIcon::Context)
        TrayMouseUp(2);
}

void frmMain::TrayDblClick(int button)
{
    // mnuOpOpenClick does nothing for an open window; activateWindow still asks for it to come
    // forward.
    if (button == 1)
        mnuOpOpenClick();
    activateWindow();
}

void frmMain::TrayMouseUp(int button)
{
    if (button != 2 || isVisible())
        return;
    m_engine.MenuFocusPending = true;
    // popup() returns at once, so the default action is taken back when the menu hides; otherwise
    // Open would stay marked in the menu bar as well. The connection serves once, so repeated
    // openings do not pile up handlers.
    mnuOp->setDefaultAction(mnuOpOpen);
    mnuOp->popup(QCursor::pos());
    connect(
        mnuOp, &QMenu::aboutToHide, this, [this] { mnuOp->setDefaultAction(nullptr); },
        Qt::SingleShotConnection);
}

void frmMain::mnuOpCheckUpdateClick()
{
    // Read before hide() clears it: an icon the preferences keep off stays off.
    const bool shown = trayCtrl->isVisible();
    trayCtrl->hide();
    trayCtrl->setVisible(shown);
}

// ---- Other commands

void frmMain::mnuOpPreferencesClick()
{
    if (m_options) {
        m_options->raise();
        m_options->activateWindow();
        return;
    }
    m_options = new frmOptions(m_engine.prefs(), m_boxPlugin != nullptr, PreferencesOK,
                               isVisible() ? this : nullptr);
    m_options->setWindowModality(Qt::ApplicationModal);
    // show() does not wait, so the follow-up hangs on finished, which comes for acceptance and
    // rejection alike.
    connect(m_options, &QDialog::finished, this, [this] {
        ApplyDisplayOptions();
        m_engine.CheckPending = true;
    });
    m_options->show();
    qCDebug(lcSwatwingState) << "window shown" << m_options->windowTitle();
}

void frmMain::mnuHelpClick()
{
    UrlOpener::open(UrlOpener::fromTarget(HelpFilePath));
}

void frmMain::mnuOpAboutClick()
{
    m_engine.PlayKillSound();
    // Opening picks the PopUps or Synchronize tab, so About is selected after it.
    mnuOpOpenClick();
    tsPanels->setCurrentIndex(tabIndex(QStringLiteral("tsAbout")));
}

// ---- Ends

void frmMain::tmrMonRegTimer()
{
    const SingleInstance::Requests requests = SingleInstance::poll(m_settings, trayIconShown());
    if (requests.show)
        mnuOpOpenClick();
    if (requests.end) {
        // The quit request: nothing is saved.
        m_engine.stop();
        endProgram();
    }
}

// Both callers, Exit and the session's end, stop the engine first; the quit request passes this
// by.
void frmMain::SaveSettings()
{
    m_engine.SaveListFile(m_engine.BlackListFile);
    m_engine.SaveListFile(m_engine.exclusionFile());
    m_engine.SaveBannedList();
    m_settings.save(m_engine.prefs());
    trayCtrl->hide();
}

void frmMain::mnuOpExitClick()
{
    m_engine.stop();
    SaveSettings();
    endProgram();
}

void frmMain::windowsEnding()
{
    // The work below runs once only. The flag is set before saving, and FormLoad ends at once if
    // it finds it set.
    if (ClosingDown)
        return;
    ClosingDown = true;
    m_engine.stop();
    SetFlatButtons(this, 0);
    SaveSettings();
    endProgram();
}

// Does not quit by itself: that is left to whoever listens to programEnded. The timer stops so
// that no further request is polled, and hiding the icon again after SaveSettings changes nothing;
// on a quit request this is the place that hides it.
void frmMain::endProgram()
{
    tmrMonReg->setEnabled(false);
    trayCtrl->hide();
    emit programEnded();
}
