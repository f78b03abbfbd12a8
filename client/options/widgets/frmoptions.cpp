/*
 * Builds the dialog once and keeps it as a view over globals(). The constructor fills m_c through
 * OptionsPages::build(), wires the buttons, the strip and the engine's signals, creates the page
 * helpers and only then loads the values. LoadSettings() fills the controls that first time,
 * RefreshSettings() rewrites most of them later, and ApplySettings() hands the edits to m_applier.
 * Pages are switched by moving them: a choice on the strip reaches showPage(), which brings one
 * page in and parks the others. Cancel, a successful OK and the title bar all end in hide().
 */
#include "frmoptions.h"

#include "cnetworkengine.h"
#include "connectionspeeds.h"
#include "cskin.h"
#include "digitsvalidator.h"
#include "globals.h"
#include "hostlistspage.h"
#include "modmain.h"
#include "newspage.h"
#include "optionspages.h"
#include "optionswindowlink.h"
#include "ownaddressnotifier.h"
#include "sharedfilespage.h"
#include "tabstrip.h"
#include "twips.h"
#include "urlopener.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QUrl>

namespace {

// The designed size counts the window's frame; the client area is what the pages need.
constexpr int DesignedWidth = 7410;
constexpr int DesignedHeight = 6345;
// The height the window really gets, less the frame; DesignedHeight serves only to place it on the
// screen.
constexpr int LoadedHeight = 6720;
constexpr int FrameWidth = 90;
constexpr int FrameHeight = 390;

// Where a shown page's left edge goes, and where the others wait, off the window.
constexpr int ShownLeft = 210;
constexpr int AwayLeft = -20000;

void check(QCheckBox *box, bool on)
{
    box->setChecked(on);
}

// Chooses the option of the index; an index without an option chooses nothing.
template <size_t N> void choose(const std::array<QRadioButton *, N> &options, int index)
{
    if (index >= 0 && index < int(N))
        options[size_t(index)]->setChecked(true);
}

} // namespace

// m_applier is constructed from m_c before OptionsPages::build() has filled it, so the applier's
// constructor must not use the controls. m_c has to stay declared ahead of m_applier in the class.
frmOptions::frmOptions(cNetworkEngine &engine, OptionsWindowLink *window, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_engine(engine), m_window(window), m_applier(m_c, engine)
{
    setObjectName("frmOptions");
    setWindowTitle("Configuration");
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    OptionsPages::build(*this, m_c);
    m_applier.setWindow(window);
    m_actions = new OptionsActions(m_c, engine, *this);
    m_actions->setWindow(window);

    // Only About shows until a tab is chosen; the pages behind it wait off the window so
    // that the keyboard cannot reach their controls.
    for (size_t i = 1; i < m_c.picOptions.size(); ++i) {
        m_c.picOptions[i]->move(tw(AwayLeft), m_c.picOptions[i]->y());
        m_c.picOptions[i]->setEnabled(false);
    }
    m_c.picOptions[0]->raise();
    connect(m_c.tbsOptions, &TabStrip::currentChanged, this, &frmOptions::showPage);

    // Digits only; a number above the last port is refused when it is applied.
    m_c.txt_Port->setValidator(new DigitsValidator(m_c.txt_Port));
    // The validator has no maximum here, so the length is what bounds the number: nine digits, at
    // most 999999999, still fit a 32-bit integer.
    m_c.txt_Port->setMaxLength(9);
    m_c.txt_Push_Tries->setValidator(new DigitsValidator(m_c.txt_Push_Tries));
    m_c.txt_Search_Num_To_Return->setValidator(new DigitsValidator(m_c.txt_Search_Num_To_Return));

    // ApplySettings() returns false when a check failed; the dialog then stays open with the typed
    // values for correction.
    connect(m_c.cmdOK, &QPushButton::clicked, this, [this] {
        if (ApplySettings())
            hide();
    });
    connect(m_c.cmdApply, &QPushButton::clicked, this, [this] { ApplySettings(); });
    // Only hides: the edits stay in the controls until RefreshSettings() writes the settings over
    // them.
    connect(m_c.cmdCancel, &QPushButton::clicked, this, &frmOptions::hide);
    connect(m_c.cmdHelp, &QPushButton::clicked, this, &frmOptions::openHelp);
    connect(m_c.cmdForum, &QPushButton::clicked, this,
            [] { UrlOpener::open(QUrl(globals().ForumSite)); });
    // Both buttons are enabled or disabled once, from the sites known at construction, while the
    // addresses themselves are read at the click.
    m_c.cmdHelp->setEnabled(!globals().WebSite.isEmpty());
    m_c.cmdForum->setEnabled(!globals().ForumSite.isEmpty());

    frmSockets &pool = engine.pool();
    connect(&pool, &frmSockets::portLabelChanged, this, &frmOptions::showPortLabel);
    connect(&OwnAddressNotifier::instance(), &OwnAddressNotifier::ownAddressSet, this,
            &frmOptions::showOwnAddress);
    connect(&pool, &frmSockets::portOptionsRequested, this, &frmOptions::showOnPortPage);
    // Connected before LoadSettings() sets the skin, so the label can follow that first change as
    // well. Without a main window there is no skin to follow.
    if (window) {
        connect(&window->skin(), &cSkin::currentSkinChanged, m_c.lblCurrentSkin, &QLabel::setText);
    }
    m_sharedFiles = new SharedFilesPage(m_c, m_engine, this);
    m_hostLists = new HostListsPage(m_c, m_engine, this);
    m_news = new NewsPage(m_c, this);

    // The form sees the keys before its controls do.
    qApp->installEventFilter(this);

    // Comes after the connections and the page helpers, so that whatever the loaded values trigger
    // finds its receivers in place.
    LoadSettings();
    setFixedSize(tw(DesignedWidth - FrameWidth), tw(LoadedHeight - FrameHeight));
    if (const QScreen *screen = this->screen()) {
        // The screen's own origin is added because a second screen need not start at 0: with x
        // 1920, width 1920 and a window 500 wide, the left edge is 1920 + 1420 / 2 = 2630.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - tw(DesignedWidth)) / 2,
             area.y() + (area.height() - tw(DesignedHeight)) / 2);
    }
}

frmOptions::~frmOptions() = default;

// Boxes are only ever switched on here; a setting that is off leaves its box as the pages were
// built. A new setting usually needs a line here and one in RefreshSettings().
void frmOptions::LoadSettings()
{
    const Globals &g = globals();
    m_c.label[20]->setText("Corvalen Version " + g.Version);
    if (g.CheckForUpdates)
        check(m_c.chkAutoUpdate, true);
    m_c.txt_Port->setText(QString::number(g.Port));
    // The box is set by position, so the stored speed is first turned into its entry in the list.
    m_c.cmb_ConSpeed->setCurrentIndex(ConnectionSpeeds::entry(g.ConnectionSpeed));
    m_c.txt_ForcedIP->setText(g.ForcedIP);
    if (g.ForceIP)
        check(m_c.chk_ForceIP, true);
    if (g.Firewalled)
        check(m_c.chkFirewall, true);
    if (g.ShareAllFileTypes)
        check(m_c.chk_Scan_All, true);
    m_c.txt_Search_Num_To_Return->setText(QString::number(g.MaxHitsReturned));
    if (g.WebInterfaceEnabled)
        check(m_c.chk_Enable_Server, true);
    if (g.MonitorFilesForChanges)
        check(m_c.chkMonitorFiles, true);
    if (g.LogUploads)
        check(m_c.chkLog, true);
    m_c.Save_Path->setText(g.DownloadsDirectory);
    m_c.lblTempPath->setText(g.TempDirectory);
    if (g.TryPushes)
        check(m_c.chkNoPush, true);
    m_c.txt_Push_Tries->setText(QString::number(g.NumberOfPushAttempts));
    m_c.txtRetryDelay->setText(QString::number(g.RetryDelay));
    m_c.txtPushDelay->setText(QString::number(g.PushTime));
    // The box and the label show no more than the first eight characters; the setting itself is
    // not shortened here.
    m_c.txt_Conn_Str->setText(g.ConnectString.left(8));
    m_c.lbl_Conn_Str->setText(g.ConnectString.left(8));
    // The first pair is spelled out to give the braced list its element type; the others convert
    // to it.
    for (const auto &[box, on] : {std::pair{m_c.chkIgnoreFirewall, g.IgnoreFirewall},
                                  {m_c.chkIgnoreFull, g.IgnoreFull},
                                  {m_c.chkIgnoreExtensions, g.IgnoreExtensions},
                                  {m_c.chkShowMatchOnly, g.ShowMatchesOnly}}) {
        if (on)
            check(box, true);
    }
    showOwnAddress();

    // The skin and display steps: a step that cannot be taken is left out.
    m_actions->setSkinFolder(g.SkinDirectory);
    if (m_window)
        m_window->skin().SetNewSkin(g.SkinName);
    if (g.Skinning)
        check(m_c.chkSkin, true);
    if (g.GetHostnames)
        check(m_c.chkDoDNS, true);
    // A stored format without a matching button leaves the present choice standing.
    choose(m_c.optSpeedDisplay, g.SpeedFormat);
    if (g.GraphOn)
        check(m_c.chkDisplayGraph, true);
    m_c.txtGraphLimit->setText(QString::number(g.GraphMaximum));
    choose(m_c.optFileSize, g.FileSizeDisplay);
}

// Writes both states of each box it handles, unlike LoadSettings(), so that edits abandoned with
// Cancel are undone. chkSkin and chkDisplayGraph are left out on purpose, as they act at once and
// already show the live state.
void frmOptions::RefreshSettings()
{
    const Globals &g = globals();
    m_c.txt_Port->setText(QString::number(g.Port));
    m_c.cmb_ConSpeed->setCurrentIndex(ConnectionSpeeds::entry(g.ConnectionSpeed));
    m_c.txt_ForcedIP->setText(g.ForcedIP);
    check(m_c.chk_ForceIP, g.ForceIP);
    check(m_c.chkFirewall, g.Firewalled);
    check(m_c.chk_Scan_All, g.ShareAllFileTypes);
    m_c.txt_Search_Num_To_Return->setText(QString::number(g.MaxHitsReturned));
    check(m_c.chk_Enable_Server, g.WebInterfaceEnabled);
    check(m_c.chkMonitorFiles, g.MonitorFilesForChanges);
    check(m_c.chkLog, g.LogUploads);
    m_c.Save_Path->setText(g.DownloadsDirectory);
    m_c.lblTempPath->setText(g.TempDirectory);
    check(m_c.chkNoPush, g.TryPushes);
    m_c.txt_Push_Tries->setText(QString::number(g.NumberOfPushAttempts));
    m_c.txtRetryDelay->setText(QString::number(g.RetryDelay));
    m_c.txtPushDelay->setText(QString::number(g.PushTime));
    m_c.txt_Conn_Str->setText(g.ConnectString.left(8));
    m_c.lbl_Conn_Str->setText(g.ConnectString.left(8));
    check(m_c.chkIgnoreFirewall, g.IgnoreFirewall);
    check(m_c.chkIgnoreFull, g.IgnoreFull);
    check(m_c.chkIgnoreExtensions, g.IgnoreExtensions);
    check(m_c.chkShowMatchOnly, g.ShowMatchesOnly);
    check(m_c.chkAutoUpdate, g.CheckForUpdates);
    check(m_c.chkDoDNS, g.GetHostnames);
    choose(m_c.optSpeedDisplay, g.SpeedFormat);
    m_c.txtGraphLimit->setText(QString::number(g.GraphMaximum));
    m_actions->refreshSkinFiles();
    choose(m_c.optFileSize, g.FileSizeDisplay);
    showOwnAddress();
}

void frmOptions::showOwnAddress()
{
    m_c.label[3]->setText("Current IP: " + modMain::MyIPText());
}

int frmOptions::selectedTab() const
{
    return m_c.tbsOptions->currentIndex();
}

// Moves only the strip; the page follows through currentChanged and showPage(), which keeps the
// two in step.
void frmOptions::selectTab(int index)
{
    m_c.tbsOptions->setCurrentIndex(index);
}

// Runs over all pages, so it needs no memory of the previous one. Index 3 puts page 3 at ShownLeft
// and enables it, while the rest go to AwayLeft disabled; an index without a page parks them all.
void frmOptions::showPage(int index)
{
    for (int i = 0; i < int(m_c.picOptions.size()); ++i) {
        QWidget *page = m_c.picOptions[size_t(i)];
        page->move(tw(i == index ? ShownLeft : AwayLeft), page->y());
        page->setEnabled(i == index);
    }
}

void frmOptions::showPortLabel(const QString &text, bool bold)
{
    // Starts from the label's present font so that only the weight changes, not the family or
    // size.
    QFont font = m_c.lbl_Port->font();
    font.setBold(bold);
    m_c.lbl_Port->setFont(font);
    m_c.lbl_Port->setText(text);
}

void frmOptions::showOnPortPage()
{
    // The tab is chosen before the dialog appears. Raising and activating matter when it is
    // already visible behind another window, where show() changes nothing.
    selectTab(InternetConnectionTab);
    show();
    raise();
    activateWindow();
}

void frmOptions::openHelp()
{
    const int tab = selectedTab();
    // HelpPages has seven entries, so the tab is checked before it is used as an index. Tab 3
    // opens the web site's "/helpfile/internetoption.phtml".
    if (globals().WebSite.isEmpty() || tab < 0 || tab >= 7)
        return;
    UrlOpener::open(QUrl(globals().WebSite + "/helpfile/" + HelpPages[tab]));
}

void frmOptions::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar keeps the dialog and its live controls.
    event->ignore();
    // The base handler is not called; hiding is the whole effect, the same as Cancel.
    hide();
}

// Installed on the application, so it sees the events of every window and must pick out its own.
// Catching Ctrl+Tab here works whichever control has the focus.
bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool ours = widget && (widget == this || isAncestorOf(widget));
        // The keypad flag is masked out before the comparison, and any other extra modifier, such
        // as Shift, lets the key pass.
        if (ours && key->key() == Qt::Key_Tab &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Wraps from the last tab to the first: with seven tabs, (6 + 1) % 7 is 0.
            selectTab((selectedTab() + 1) % m_c.tbsOptions->count());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
