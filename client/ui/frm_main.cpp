/*
 * Builds the main window, shows one screen at a time and keeps it filled with the engine's
 * figures. The constructor makes the controls, the skin and the handler objects; Load then creates
 * the lists, fills in the settings and opens the last screen. Screen methods take an on/off flag
 * and a resizing flag, and showScreen picks one by number, usually m_currentScreen, which the
 * tick, a resize and a skin change also go by. The list screens share one list view and the plain
 * action buttons, so the old screen is switched off before the new one goes on. Closing runs
 * through requestClose to Unload.
 */
#include "frm_main.h"

#include "cconnectionmanager.h"
#include "cdownloadmanager.h"
#include "chromecontrols.h"
#include "cinifile.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "controlarrayname.h"
#include "csearchmanager.h"
#include "cskin.h"
#include "csocket.h"
#include "cspamtester.h"
#include "ctimer.h"
#include "cuploadmanager.h"
#include "downloadscreencontrols.h"
#include "downloadslistrows.h"
#include "enginelightfigures.h"
#include "frmstatus.h"
#include "globals.h"
#include "graphcontrols.h"
#include "graphframe.h"
#include "helppages.h"
#include "hostscreencontrols.h"
#include "hostslistrows.h"
#include "librarylistrows.h"
#include "lightswidget.h"
#include "listevents.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "miniwindow.h"
#include "modglobalthings.h"
#include "modresize.h"
#include "monitorcontrols.h"
#include "monitorlist.h"
#include "prompt.h"
#include "searchlistrows.h"
#include "searchscreencontrols.h"
#include "skinbutton.h"
#include "socketstatistics.h"
#include "spylistrows.h"
#include "startupsettings.h"
#include "statscontrols.h"
#include "statsframe.h"
#include "stringtable.h"
#include "tickcount.h"
#include "trayicon.h"
#include "twips.h"
#include "uploadscreencontrols.h"
#include "uploadslistrows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QWindow>

namespace {

// The plain window's title bar and borders in the designed heights.
constexpr int TitleAndBorders = 345;

// These are string ids for LoadResString. The plain action buttons 2 to 4 are shared between
// screens, so a screen sets its captions again each time it is shown in full.
constexpr int ResConnect = 3100;
constexpr int ResAbortSelected = 3101;
constexpr int ResClearCompleted = 3102;
constexpr int ResResumeSelected = 3103;
constexpr int ResSearch = 3104;
constexpr int ResStop = 3105;
constexpr int ResDownload = 3106;

// The order matters: createControls copies this list for the four type boxes and replaces entry 3,
// "Images", with "Image" in the last one.
const QStringList FileTypes{"All",      "Sound", "Video", "Images", "mp3", "wav",
                            "mpg/mpeg", "avi",   "asf",   "exe",    "zip", "txt"};

// A control at its designed place (twips), hidden until its screen shows it.
template <typename W> W *placed(W *widget, const QString &name, int left, int top)
{
    // This form takes the size from the control's contents, so its text and font must be set
    // before the call. The form below takes a fixed size instead.
    widget->setObjectName(name);
    widget->adjustSize();
    widget->move(tw(left), tw(top));
    widget->hide();
    return widget;
}

template <typename W>
W *placed(W *widget, const QString &name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(tw(left), tw(top), tw(width), tw(height));
    widget->hide();
    return widget;
}

void setTop(QWidget *widget, int twips)
{
    // The left edge is kept as it is, because keepClearOf may have moved the control away from its
    // designed place.
    widget->move(widget->x(), tw(twips));
}

// A control wider in this font than its designed room pushes the control beside it to the
// right, so that no part of its text hides under the neighbour.
void keepClearOf(const QWidget *control, QWidget *neighbour)
{
    // With a control at 100 that is 80 pixels wide and a gap of 3, the end is 183: a neighbour at
    // 180 moves to 183, one at 200 stays. The neighbour moves only to the right, and the control
    // must already have its final place and width.
    const int end = control->x() + control->width() + tw(45);
    if (neighbour->x() < end)
        neighbour->move(end, neighbour->y());
}

// Each step of a routine runs on its own: one that fails is skipped and the next runs.
void onItsOwn(const std::function<void()> &step)
{
    // The exception is swallowed without a trace, so a step must not leave behind a half-made
    // state that a later step relies on.
    try {
        step();
    } catch (...) {
    }
}

// What the searches write into a filter box ("1,234.57" KB for a search from another screen)
// shows as it stands: the box's validator filters only what the user types or pastes.
void showAsItStands(QLineEdit *box, const QString &text)
{
    // Equal text is left alone, because setText would also move the cursor to the end of the box.
    if (box->text() == text)
        return;
    const QValidator *validator = box->validator();
    // QLineEdit does not own its validator, so taking it off does not delete it and the same
    // object can go back after the text is set.
    box->setValidator(nullptr);
    box->setText(text);
    box->setValidator(validator);
}

// A check box ticked from a setting without running its handler.
void tickQuietly(QCheckBox *box, bool ticked)
{
    // The box still changes and repaints, but no toggled signal leaves it until the function
    // returns, so a handler cannot take the setting for a click of the user's.
    const QSignalBlocker quiet(box);
    box->setChecked(ticked);
}

} // namespace

// The order of the steps counts: the font comes before the controls that are measured with it, the
// controls before the skin that receives them, and all of these before createScreenControls, whose
// objects are handed the window. The lists do not exist yet; Load makes them.
frm_Main::frm_Main(cNetworkEngine &engine, QWidget *parent) : QWidget(parent), m_engine(engine)
{
    setWindowTitle(QStringLiteral("Corvalen"));
    // The designed places leave room for a small, narrow font: captions must not run under
    // the control beside them.
    QFont small = font();
    // The child controls inherit this font, and placed() measures their captions with it, so
    // setting it later would leave the sizes and the keepClearOf moves wrong.
    small.setPointSizeF(8);
    small.setStretch(QFont::SemiCondensed);
    setFont(small);
    resize(tw(DesignWidthTwips), tw(DesignHeightTwips));
    m_lightsWidget = new LightsWidget(m_lights, this);
    m_tray = new TrayIcon(this, this);
    createControls();

    m_skin = new cSkin(*this, m_lights, *m_lightsWidget, this);
    // The element number is also the index into m_skinButtons, so the array must stay filled in
    // the order of the SkinSheet elements.
    for (int e = 0; e < SkinSheet::ElementCount; ++e)
        m_skin->setButton(SkinSheet::Element(e), m_skinButtons.at(size_t(e)));
    m_skin->setTabBar(m_tsMain);
    m_skin->setPlainButtons(
        {m_cmdArray[0], m_cmdArray[1], m_cmdArray[2], m_cmdArray[3], m_cmdArray[4]});
    m_skin->keepColours(m_vlv);
    m_skin->keepColours(m_lvMonitor);
    // Screens above 5 have no tab of their own, so the skin is told 0 for them.
    m_skin->setCurrentScreen([this] { return m_currentScreen <= 5 ? m_currentScreen : 0; });
    m_skin->setRefreshLastScreen([this] { refreshLastScreen(); });
    m_resize = new modResize(
        *this, m_lights, [this] { ToggleWindow(); }, this);

    // The periodic refresh of the window hangs on this signal; onTick ignores it once Unload has
    // run.
    connect(&engine, &cNetworkEngine::statsUpdated, this, &frm_Main::onTick);
    // The closing mode found no transfer left.
    connect(&engine, &cNetworkEngine::shutdownRequested, this, &frm_Main::Unload);
    // As a write source, writeWindowValues reads the screen, splitter and widths from the controls
    // when it is called, so they need not be copied into the globals at each change.
    cIniFile::instance().addWriteSource(this, [this] { writeWindowValues(); });
    createScreenControls();
}

void frm_Main::createScreenControls()
{
    // Numbers 0 to 5 are screens and 6 is the options dialog, in the order of the ScreenButton
    // elements. The lambdas copy i, because the loop variable is gone by the time they run.
    for (int i = 0; i <= 6; ++i) {
        SkinButton &button = skinButton(SkinSheet::Element(SkinSheet::ScreenButton0 + i));
        // Released inside, the click that follows decides; the current screen's stays pressed.
        button.setStaysPressed([this, i](bool inside) { return inside || i == m_currentScreen; });
        connect(&button, &SkinButton::clicked, this, [this, i] { Butt_pic_Click(i); });
    }
    connect(m_tsMain, &QTabBar::currentChanged, this, &frm_Main::tsMain_Click);
    // Apart from m_graphControls no pointer is kept here: ToggleWindow finds its object among the
    // window's children by type, and mnuConns and mnuDownloads find their actions by object name.
    new HostScreenControls(*this);
    new UploadScreenControls(*this);
    new DownloadScreenControls(*this);
    new SearchScreenControls(*this);
    new ListEvents(*this);
    new ChromeControls(*this);
    m_graphControls = new GraphControls(*this);
    new MonitorControls(*this);
    new StatsControls(*this);
}

frm_Main::~frm_Main()
{
    // The lists go before the rows they draw from; the monitor forgets its list.
    m_engine.searches().monitor().setMonitorControl(nullptr);
    m_vlv->showList(nullptr);
    // The models were created without a parent, so they are deleted by hand. It happens in the
    // body because m_rows, which owns the rows they refer to, is destroyed only after the body
    // ends.
    for (const auto &model : m_models)
        delete model;
}

// Creates the controls of all the screens at once, nearly all of them hidden. The left edges and
// widths given here last, but many of the tops are only designed places: the screen methods set
// the real ones with setTop when they show a screen.
void frm_Main::createControls()
{
    m_lblStats = new QLabel(QStringLiteral(" "), this);
    m_lblStats->setObjectName(QStringLiteral("lbl_Stats"));
    m_lblStats->setFrameShape(QFrame::Box);
    m_lblStats->setToolTip(QStringLiteral(" These are the current GnutellaNet statistics."));
    m_lblStats->setGeometry(tw(60), tw(7320), tw(7605), tw(255));

    m_framVLV = new QFrame(this);
    m_framVLV->setObjectName(QStringLiteral("framVLV"));
    m_vlv = new MainListView(m_framVLV);
    m_vlv->setObjectName(QStringLiteral("vlv"));
    // The setting is read while the window is being constructed, so the globals must already hold
    // it by then.
    m_vlv->setNoLegends(globals().NoLegends);
    m_framVLV->hide();

    m_tsMain = new QTabBar(this);
    m_tsMain->setObjectName(QStringLiteral("tsMain"));
    m_tsMain->setGeometry(tw(60), tw(450), tw(6135), tw(375));
    m_tsMain->hide();
    // Buttons 2 to 4 start at the same place as button 1 and get their real place from the screen
    // that shows them.
    for (int i = 0; i < int(m_cmdArray.size()); ++i) {
        auto *button = new QPushButton(this);
        m_cmdArray.at(size_t(i)) = button;
        placed(button, indexed("cmdArray", i), i == 0 ? 6210 : 7230, 450, 960, 360);
    }

    for (int e = 0; e < SkinSheet::ElementCount; ++e) {
        auto *button = new SkinButton(this);
        // The size comes from the element's picture in the skin sheet; the calls to placed() below
        // that give a width and height replace it.
        button->resize(SkinSheet::normalRect(SkinSheet::Element(e)).size());
        button->hide();
        m_skinButtons.at(size_t(e)) = button;
    }
    const auto skinButton = [this](SkinSheet::Element e) { return m_skinButtons.at(size_t(e)); };
    // The buttons stand 1020 twips apart and are 960 wide, which leaves a gap of 60: button 0
    // starts at 90, button 1 at 1110 and button 6 at 6210.
    for (int i = 0; i <= 6; ++i)
        placed(skinButton(SkinSheet::Element(SkinSheet::ScreenButton0 + i)), indexed("Butt_pic", i),
               90 + 1020 * i, 450, 960, 360);
    const QStringList screenTips{" View your connections to the network. ",
                                 " View files being uploaded from you. ",
                                 " View your downloads. ",
                                 " Search for files. ",
                                 " Monitor the network and view your library. ",
                                 " View your Corvalen statistics. ",
                                 " View all your options. "};
    for (int i = 0; i <= 6; ++i)
        skinButton(SkinSheet::Element(SkinSheet::ScreenButton0 + i))->setToolTip(screenTips.at(i));
    placed(skinButton(SkinSheet::TitleBar), QStringLiteral("Butt_TitleBar"), 0, 0, 3000, 360);
    // Only the top is fixed here. The left edge depends on the width of the window, and
    // placeTitleButtons sets it at each layout.
    for (int i = 0; i < 4; ++i) {
        SkinButton *title = skinButton(SkinSheet::Element(SkinSheet::Title0 + i));
        title->setObjectName(indexed("Butt_Title", i));
        title->move(title->x(), tw(90));
    }

    // hosts
    m_cmbNewConnection =
        placed(new QComboBox(this), QStringLiteral("cmb_New_Connection"), 1110, 2730, 2025, 315);
    m_cmbNewConnection->setEditable(true);
    m_chkAutoConnect =
        placed(new QCheckBox(QStringLiteral("Connect me to"), this), "chkAutoConnect", 3450, 2760);
    m_txtKeepConUp = placed(new QLineEdit(this), "txt_KeepConUp", 4890, 2745, 645, 285);
    m_txtKeepConUp->setAlignment(Qt::AlignCenter);
    m_txtKeepConUp->setToolTip(QStringLiteral(" Number of connections kept up. "));
    // The moves form a chain: the check box may push the number box, and the number box may then
    // push the "hosts" label. The second call must therefore come after this one.
    keepClearOf(m_chkAutoConnect, m_txtKeepConUp);
    m_label[0] = placed(new QLabel(QStringLiteral("hosts"), this), indexed("label", 0), 5610, 2790);
    keepClearOf(m_txtKeepConUp, m_label[0]);
    m_label[0]->setToolTip(QStringLiteral(" Number of outgoing connections kept up. "));
    m_chkAllowIncoming = placed(new QCheckBox(QStringLiteral("Allow incoming connections"), this),
                                "chkAllowIncoming", 3450, 3180);
    placed(skinButton(SkinSheet::Connect), QStringLiteral("Butt_Host"), 90, 2700, 960, 360);
    skinButton(SkinSheet::Connect)
        ->setToolTip(QStringLiteral(" Click here to add the connection entered to the right. "));
    m_picLegend = new GraphFrame(m_graph, this);
    placed(m_picLegend, QStringLiteral("picLegend"), 90, 7710, 8115, 2295);
    m_picLegend->picture().setObjectName(QStringLiteral("TheOldInOut"));
    m_picLegend->maxLabel().setObjectName(QStringLiteral("lblGraphMax"));
    for (int i = 0; i < GraphFrame::LegendLabels; ++i)
        m_picLegend->legend(i).setObjectName(indexed("lblLegend", i));

    // uploads
    m_label[3] = placed(new QLabel(QStringLiteral("Maximum number of uploads"), this),
                        indexed("label", 3), 1710, 5130);
    m_label[3]->setToolTip(QStringLiteral(" This is the total maximum number of uploads allowed"));
    m_txtMaxUL = placed(new QLineEdit(this), "txt_MaxUL", 4110, 5070, 585, 285);
    m_label[4] = placed(new QLabel(QStringLiteral("Maximum per person"), this), indexed("label", 4),
                        4920, 5100);
    m_label[4]->setToolTip(
        QStringLiteral("This is the maximum number of uploads at a time per person"));
    m_txtMaxULPerson = placed(new QLineEdit(this), "txt_MaxUL_Person", 6555, 5070, 585, 285);
    m_label[5] = placed(new QLabel(QStringLiteral("Maximum upload speed [KBps]"), this),
                        indexed("label", 5), 1710, 5400);
    m_label[5]->setToolTip(QStringLiteral("This the maximum upload speed allowed"));
    // Wide enough for its cap, 2000000000.
    m_txtMaxUploadSpeed = placed(new QLineEdit(this), "txt_MaxUploadSpeed", 4110, 5370, 1215, 285);
    m_chkAutoClearUploads = placed(new QCheckBox(QStringLiteral("Auto-clear "), this),
                                   "chkAutoClearUploads", 4920, 5400);
    // The speed box ends at 4110 + 1215 = 5325 twips, beyond the designed left edge of the check
    // box, 4920, so the check box always moves, to about 5370.
    keepClearOf(m_txtMaxUploadSpeed, m_chkAutoClearUploads);
    placed(skinButton(SkinSheet::Uploads0), indexed("Butt_Uploads", 0), 90, 5310, 1440, 360);
    placed(skinButton(SkinSheet::Uploads1), indexed("Butt_Uploads", 1), 90, 4920, 1440, 360);

    // downloads
    m_label[7] = placed(new QLabel(QStringLiteral("Maximum downloads at once"), this),
                        indexed("label", 7), 3300, 3990);
    m_txtMaxDL = placed(new QLineEdit(this), "txt_MaxDL", 5475, 3930, 585, 285);
    keepClearOf(m_label[7], m_txtMaxDL);
    m_chkAutoRetryDownload = placed(new QCheckBox(QStringLiteral("Auto-retry"), this),
                                    "chkAutoRetryDownload", 3300, 4350);
    // Downloads0 and Downloads2 get the same designed place; ShowDownloadScreen separates them
    // with tops of 900 and 1320.
    placed(skinButton(SkinSheet::Downloads0), indexed("Butt_Downloads", 0), 90, 3960, 1440, 360);
    placed(skinButton(SkinSheet::Element(SkinSheet::Downloads0 + 1)), indexed("Butt_Downloads", 1),
           1590, 3960, 1440, 360);
    placed(skinButton(SkinSheet::Downloads2), indexed("Butt_Downloads", 2), 90, 3960, 1440, 360);
    for (QLineEdit *box : {m_txtMaxUL, m_txtMaxULPerson, m_txtMaxUploadSpeed, m_txtMaxDL})
        box->setAlignment(Qt::AlignCenter);

    // search
    m_label[10] =
        placed(new QLabel(QStringLiteral("Search Number"), this), indexed("label", 10), 150, 930);
    const char *slotCaptions[] = {"1", "2", "3", "Gnutella Spy", "Search the Web"};
    const int slotLefts[] = {1350, 1800, 2280, 3090, 3090};
    for (int i = 0; i < 5; ++i)
        m_optSearch.at(size_t(i)) =
            placed(new QRadioButton(QString::fromLatin1(slotCaptions[i]), this),
                   indexed("opt_Search", i), slotLefts[i], 915);
    // This agrees with the search tab 0 that Load starts with. Radio buttons under one parent
    // exclude each other, so checking another one later clears this one.
    m_optSearch[0]->setChecked(true);
    // The four query boxes lie on top of each other, as do the type boxes. ShowSearchScreen shows
    // the pair of the current tab, and its off branch must be given the same tab to hide that pair
    // again.
    for (int i = 0; i < 4; ++i) {
        m_txtSearch.at(size_t(i)) =
            placed(new QLineEdit(this), indexed("txt_Search", i), 90, 1305, 3465, 285);
        auto *types = new QComboBox(this);
        types->setEditable(true);
        QStringList choices = FileTypes;
        // The change goes into the local copy, so the shared list stays as it is for the other
        // boxes.
        if (i == 3)
            choices[3] = QStringLiteral("Image");
        types->addItems(choices);
        m_cmbFileType.at(size_t(i)) =
            placed(types, indexed("cmbFileType", i), 765, i == 3 ? 1680 : 1673, 1275, 315);
    }
    m_label[12] =
        placed(new QLabel(QStringLiteral("File type"), this), indexed("label", 12), 90, 1740);
    m_label[11] = placed(new QLabel(QStringLiteral("Minimum speed [Kbps]"), this),
                         indexed("label", 11), 2160, 1740);
    m_txtMinSpeed = placed(new QLineEdit(this), "txtMinSpeed", 3825, 1710, 735, 285);
    keepClearOf(m_label[11], m_txtMinSpeed);
    m_txtMinSpeed->setToolTip(QStringLiteral(" Sets a minimum connection speed for results. "));
    m_label[1] = placed(new QLabel(QStringLiteral("Minimum size [KB]"), this), indexed("label", 1),
                        4770, 1740);
    m_txtMinSize = placed(new QLineEdit(this), "txtMinSize", 6150, 1710, 1005, 285);
    keepClearOf(m_label[1], m_txtMinSize);
    m_txtMinSize->setToolTip(QStringLiteral(" Sets a minumum file size for the results. "));
    placed(skinButton(SkinSheet::Search), QStringLiteral("Butt_Search"), 3690, 1260);
    skinButton(SkinSheet::Search)->setToolTip(QStringLiteral("Right Click To Search Results"));
    placed(skinButton(SkinSheet::Stop), QStringLiteral("Butt_Search_Stop"), 4710, 1260);
    placed(skinButton(SkinSheet::Download), QStringLiteral("Butt_Download"), 5715, 1260);
    m_chkSpy = placed(new QCheckBox(QStringLiteral("Pause"), this), "chk_Spy", 4770, 1320);
    m_lblFound =
        placed(new QLabel(QStringLiteral("0 item(s) found..."), this), "lbl_Found", 120, 9000);
    // Ticking or clearing "Pause" turns the spy off or on at once, without waiting for a change of
    // screen.
    connect(m_chkSpy, &QCheckBox::toggled, this, &frm_Main::updateSpyActive);

    // monitor
    m_chkMonitor =
        placed(new QCheckBox(QStringLiteral("Monitor on"), this), "chk_Monitor", 150, 1020);
    m_chkHits = placed(new QCheckBox(QStringLiteral("Matches only"), this), "chk_Hits", 150, 1365);
    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_lvMonitor = new MonitorList(m_frame1);
    m_lvMonitor->setObjectName(QStringLiteral("lv_Monitor"));
    m_frame1->hide();
    m_picSplit = new QFrame(this);
    m_picSplit->setObjectName(QStringLiteral("picSplit"));
    m_picSplit->setFrameShape(QFrame::VLine);
    m_picSplit->setCursor(Qt::SplitHCursor);
    m_picSplit->hide();
    m_label[2] = placed(new QLabel(QStringLiteral("Number of files shared: "), this),
                        indexed("label", 2), 2850, 1020);
    m_label[6] = placed(new QLabel(QStringLiteral("Size of files shared:"), this),
                        indexed("label", 6), 2850, 1365);

    // statistics
    m_fraStats = new StatsFrame(this);
    m_fraStats->setObjectName(QStringLiteral("fraStats"));
    m_fraStats->hide();
    m_frmStatus = new frmStatus(this);

    // The labels keep their designed numbers and no label is created here for 8 and 9, hence the
    // null test.
    for (QLabel *label : m_label) {
        if (label)
            label->adjustSize();
    }
}

QMenu &frm_Main::mnuGraphPop() const
{
    // m_graphControls is created at the end of the constructor, so this and the other graph menu
    // methods can be used only after that.
    return m_graphControls->mnuGraphPop();
}

QAction *frm_Main::mnuViewGraph(int index) const
{
    return m_graphControls->mnuViewGraph(index);
}

QAction *frm_Main::mnuDisplaySpeedType(int index) const
{
    return m_graphControls->mnuDisplaySpeedType(index);
}

QAction *frm_Main::mnuConns(int index) const
{
    // The hosts screen's controls own the connections menu.
    return findChild<QAction *>(indexed("mnuConns", index));
}

// The lookup goes by object name, so renaming an action breaks it without a compile error; an
// unknown index gives null.
QAction *frm_Main::mnuDownloads(int index) const
{
    // The downloads screen's controls own the downloads menu.
    return findChild<QAction *>(indexed("mnuDownloads", index));
}

cTimer &frm_Main::tmrUpdate() const
{
    return m_engine.statsTimer();
}

// The model keeps a reference to the rows, taken before the pointer is moved into m_rows. The move
// does not disturb it, because the rows object itself stays where it is on the heap. The returned
// pointer is not the caller's to delete.
ListModel *frm_Main::addList(std::unique_ptr<ListRows> rows)
{
    auto *model = new ListModel(*rows, nullptr);
    m_rows.push_back(std::move(rows));
    m_models.emplace_back(model);
    return model;
}

// Runs once, from Load. The library's list is missing here because it can be made only when the
// library exists; libraryList adds it on first use.
void frm_Main::createLists()
{
    m_hostsList = addList(std::make_unique<HostsListRows>(m_engine.connections()));
    m_uploadsList = addList(std::make_unique<UploadsListRows>(m_engine.uploads()));
    m_downloadsList = addList(std::make_unique<DownloadsListRows>(m_engine.downloads()));
    cSearchManager &searches = m_engine.searches();
    for (int slot = 0; slot < cSearchManager::Slots; ++slot)
        m_searchLists.at(size_t(slot)) =
            addList(std::make_unique<SearchListRows>(searches.slot(slot)));
    m_searchLists[cSearchManager::SpyTab] = addList(std::make_unique<SpyListRows>(searches.spy()));
    m_lvMonitor->setRows(&searches.monitor());
    // The monitor and its list view now point at each other, and the destructor undoes this side
    // first.
    searches.monitor().setMonitorControl(m_lvMonitor);
    mirrorSearchScreen();
}

void frm_Main::mirrorSearchScreen()
{
    // The search boxes show the searches' screen state and hand back what the user types.
    cSearchManager &searches = m_engine.searches();
    SearchScreen &screen = searches.screen();
    for (int tab = 0; tab < SearchScreen::Tabs; ++tab) {
        // textEdited comes only from typing, not from setText, so text written into the box by the
        // handler below does not travel back to the screen state.
        connect(m_txtSearch.at(size_t(tab)), &QLineEdit::textEdited, &screen,
                [&screen, tab](const QString &text) { screen.setQueryText(tab, text); });
        // Unlike textEdited, currentTextChanged also fires when the program sets the text, so the
        // state may be handed back the text it has just sent.
        connect(m_cmbFileType.at(size_t(tab)), &QComboBox::currentTextChanged, &screen,
                [&screen, tab](const QString &text) { screen.setTypeText(tab, text); });
    }
    connect(m_txtMinSpeed, &QLineEdit::textEdited, &screen, &SearchScreen::setMinSpeedText);
    connect(m_txtMinSize, &QLineEdit::textEdited, &screen, &SearchScreen::setMinSizeText);
    connect(&screen, &SearchScreen::foundLabelChanged, m_lblFound, &QLabel::setText);
    connect(&screen, &SearchScreen::boxesChanged, this, [this, &screen] {
        // All tabs are compared, not just the shown one. A box that already has the text is
        // skipped, which keeps the user's cursor where it is.
        for (int tab = 0; tab < SearchScreen::Tabs; ++tab) {
            if (m_txtSearch.at(size_t(tab))->text() != screen.queryText(tab))
                m_txtSearch.at(size_t(tab))->setText(screen.queryText(tab));
            if (m_cmbFileType.at(size_t(tab))->currentText() != screen.typeText(tab))
                m_cmbFileType.at(size_t(tab))->setCurrentText(screen.typeText(tab));
        }
        showAsItStands(m_txtMinSpeed, screen.minSpeedText());
        showAsItStands(m_txtMinSize, screen.minSizeText());
    });
    // The tray state is given a function instead of a number, so the number can be asked for
    // afresh from the searches whenever it is needed.
    m_tray->state().setIconNumber([&searches] { return searches.GetIconNumber(); });
    connect(&screen, &SearchScreen::trayRefresh, this,
            [this] { m_tray->UpdateTrayTooltip(QString()); });
    connect(&m_lights, &cPrettyIcons::searchGoodWritten, &searches, &cSearchManager::setSearchGood);
}

ListModel *frm_Main::libraryList()
{
    // The library view exists once the library server has started.
    if (!m_libraryList && m_engine.library())
        m_libraryList = addList(std::make_unique<LibraryListRows>(*m_engine.library()));
    return m_libraryList;
}

// Finds the model by the address of its owner, so the caller must pass the very object the rows
// were made for. The result is null when there is no such list, as for the library before its list
// is created.
ListModel *frm_Main::list(ListOwner &owner) const
{
    for (const auto &model : m_models) {
        if (model && &model->rows().owner() == &owner)
            return model;
    }
    return nullptr;
}

QString frm_Main::monitorWidthsFrom(const QString &setting)
{
    // "3000;900" is kept, while "3000" alone or "abc;900" gives the default. Only the first two
    // parts are tested and the setting is returned whole, so a third part passes through unread.
    // The numbers are read with a decimal point, whatever the user's locale.
    const QStringList parts = setting.split(QLatin1Char(';'));
    bool firstRead = false;
    bool secondRead = false;
    if (parts.size() >= 2) {
        parts.at(0).trimmed().toDouble(&firstRead);
        parts.at(1).trimmed().toDouble(&secondRead);
    }
    return firstRead && secondRead ? setting : QStringLiteral("3500;1100");
}

// Fills the window from the globals, section by section, and reports each section through
// progress, which may be empty. It runs once: a second call returns at the test of m_loaded, and
// so does a call during shutdown.
void frm_Main::Load(const Progress &progress)
{
    Globals &g = globals();
    if (g.ShuttingDown || m_loaded)
        return;
    m_loaded = true;
    // While this is set refreshLastScreen stops after updating the skin buttons, so loading a skin
    // below does not show a screen whose number has not been read yet.
    m_loading = true;
    const auto say = [&progress](const char *line) {
        if (progress)
            progress(QString::fromLatin1(line));
    };
    // The lists must exist before showScreen below, which hands one of them to the list view.
    createLists();
    cConnectionManager &connections = m_engine.connections();
    cUploadManager &uploads = m_engine.uploads();
    cDownloadManager &downloads = m_engine.downloads();
    cSearchManager &searches = m_engine.searches();

    say("Initializing Hosts");
    m_cmbNewConnection->setEditText(g.DefaultHostCache);
    showStartOfConnectBox();
    m_txtKeepConUp->setText(QString::number(g.MaximumHosts));
    // The two boxes show the flags whoever writes them: the settings here, the boxes
    // themselves, a question's answer, the options dialog, the closing mode.
    connect(&connections, &cConnectionManager::connectFlagsChanged, this,
            &frm_Main::syncConnectionBoxes);
    // The connection above is made first, so that a flag changed in this call already reaches the
    // two boxes.
    connections.InitHostStuff(g.BlockFreeloaders, g.MaximumHosts, g.AutoConnect, g.AllowIncoming);
    m_figures = std::make_unique<EngineLightFigures>(connections);
    m_lights.setFigures(m_figures.get());
    connect(&connections, &cConnectionManager::lightChanged, &m_lights,
            &cPrettyIcons::SetIconStatus);
    // The sort values are read from the manager only after its layout has been initialised. A list
    // saved without sorting keeps the order of its owner.
    const auto layOut = [](cLVManager &manager, ListOwner &owner, ListLayout layout) {
        manager.InitializeLayout(layout);
        if (manager.SortOn())
            owner.DoSorting(manager.SortColumn(), manager.SortDirection(), 1);
    };
    layOut(connections.lvManager, connections, ListLayout::Hosts);

    say("Initializing Uploads");
    m_txtMaxUL->setText(QString::number(g.MaximumTotalUploads));
    m_txtMaxULPerson->setText(QString::number(g.MaximumPerHostUploads));
    // In this format the boxes and captions show bits while the globals keep bytes: a limit of 100
    // KBps appears as 800 Kbps.
    const bool bits = g.SpeedFormat == 1;
    m_graph.ResetGraphHeight(float(g.GraphMaximum));
    m_picLegend->maxLabel().setText(
        bits ? QStringLiteral("Max: %1 Kbps").arg(qint64(g.GraphMaximum) * 8)
             : QStringLiteral("Max: %1 KBps").arg(g.GraphMaximum));
    // The value is widened before it is multiplied: 2000000000 * 8 is 16000000000, which does not
    // fit into 32 bits.
    m_txtMaxUploadSpeed->setText(
        QString::number(bits ? qint64(g.MaximumUploadSpeed) * 8 : qint64(g.MaximumUploadSpeed)));
    if (bits)
        m_label[5]->setText(QStringLiteral("Maximum upload speed [Kbps]"));
    m_label[5]->adjustSize();
    tickQuietly(m_chkAutoClearUploads, g.ClearCompletedUploads);
    // The speed goes to the upload manager as the globals hold it, not multiplied by 8 like the
    // text in the box.
    uploads.InitializeUploadStuff(g.ClearCompletedUploads, g.MaximumTotalUploads,
                                  g.MaximumPerHostUploads, g.MaximumUploadSpeed,
                                  g.ClearFailedUploads, g.WebInterfaceEnabled);
    layOut(uploads.lvManager, uploads, ListLayout::Uploads);

    say("Initializing Downloads");
    m_txtMaxDL->setText(QString::number(g.MaximumTotalDownloads));
    tickQuietly(m_chkAutoRetryDownload, g.RetryFailedDownloads);
    // Index 12 is DownloadScreenControls::AutoClear. The action exists because the constructor has
    // already created that object.
    mnuDownloads(12)->setChecked(g.ClearCompletedDownloads);
    downloads.InitializeDownloadStuff(g.ClearCompletedDownloads, g.RetryFailedDownloads,
                                      g.MaximumTotalDownloads, g.MaximumPerHostDownloads,
                                      g.MaximumDownloadSpeed, g.ClearFailedDownloads);
    layOut(downloads.lvManager, downloads, ListLayout::Downloads);

    say("Initializing Searches");
    // Both arrays follow the tab numbers, three searches and then the spy, so that one index picks
    // the matching manager, owner and layout.
    const ListLayout searchLayouts[] = {ListLayout::Search1, ListLayout::Search2,
                                        ListLayout::Search3, ListLayout::Spy};
    cLVManager *searchManagers[] = {&searches.lvManager1, &searches.lvManager2,
                                    &searches.lvManager3, &searches.lvManagerSpy};
    for (int tab = 0; tab <= cSearchManager::SpyTab; ++tab)
        layOut(*searchManagers[tab], searches.owner(tab), searchLayouts[tab]);
    m_txtMinSpeed->setText(QString::number(g.MinimumSpeed));
    m_txtMinSize->setText(QString::number(g.MinimumFileSize));
    // setText does not raise textEdited, so the connections made in mirrorSearchScreen stay silent
    // and the screen state has to be told here.
    searches.screen().setMinSpeedText(m_txtMinSpeed->text());
    searches.screen().setMinSizeText(m_txtMinSize->text());

    say("Initializing Monitor");
    tickQuietly(m_chkMonitor, g.MonitorOn);
    tickQuietly(m_chkHits, g.MonitorHits);
    // Without a library its layout and totals are skipped, and the monitor screen then shows no
    // library list.
    if (cLibrary *library = m_engine.library()) {
        layOut(library->lvManager, *library, ListLayout::Library);
        connect(library, &cLibrary::displayChanged, this, &frm_Main::showLibraryTotals);
        showLibraryTotals();
    }

    m_lvMonitor->applyWidths(monitorWidthsFrom(g.MonitorWidths));
    // The position is in pixels, exactly as writeWindowValues reads it from the splitter, so it
    // must not go through tw(). The top and height follow when the monitor screen is laid out.
    m_picSplit->move(g.SplitterPosition, m_picSplit->y());
    // Eight bits make a byte, and dividing by 8.0 keeps the fraction: 33 becomes 4.125 and not 4.
    m_statsScreen.setReportedSpeed(modGlobalThings::FormatSpeed(float(g.ConnectionSpeed / 8.0)));
    m_fraStats->showTexts(m_statsScreen);

    m_graph.setColors(g.GraphColors);
    m_graph.Enabled = g.GraphOn;
    m_skin->SetNewSkin(g.SkinName);
    m_skin->setStatus(g.Skinning);
    // Without a help site the help controls are greyed, like the dialogs' help buttons.
    m_cmdArray[1]->setEnabled(HelpPages::available());
    skinButton(SkinSheet::Title0).setEnabled(HelpPages::available());
    m_lights.InitFirstTime();

    // The screen is switched on directly instead of through switchScreen, because there is no
    // earlier screen to hide.
    m_currentScreen = StartupSettings::lastScreen(g.LastScreen);
    Last_Search_Window = 0;
    showScreen(m_currentScreen, true, false);
    showPressedScreenButton(m_currentScreen);
    m_loading = false;
    m_resize->HookMainWindow();
    // The layout runs once more now that the lists and the current screen are in place.
    relayout();
}

// --- screens ------------------------------------------------------------------------------

void frm_Main::showScreen(int screen, bool OnOff, bool Resizing)
{
    // With OnOff false a screen hides its controls; with Resizing true it only moves them. The
    // search screen also needs its tab, so Last_Search_Window must still name the visible tab when
    // the screen is switched off. Other numbers, the mini window among them, have nothing to show
    // here.
    switch (screen) {
    case HostScreen:
        ShowHostScreen(OnOff, Resizing);
        break;
    case UploadScreen:
        ShowUploadScreen(OnOff, Resizing);
        break;
    case DownloadScreen:
        ShowDownloadScreen(OnOff, Resizing);
        break;
    case SearchScreenIndex:
        ShowSearchScreen(Last_Search_Window, OnOff, Resizing);
        break;
    case MonitorScreen:
        ShowMonitorScreen(OnOff, Resizing);
        break;
    case StatsScreenIndex:
        ShowStatsScreen(OnOff, Resizing);
        break;
    default:
        break;
    }
}

void frm_Main::switchScreen(int newScreen)
{
    // The screen left behind is remembered because writeWindowValues stores it in place of the
    // mini window. The test of m_currentScreen keeps a second call from overwriting it with
    // MiniScreen itself.
    if (newScreen == MiniScreen && m_currentScreen != MiniScreen) {
        m_savedScreen = m_currentScreen;
        hideOptionsDialog();
    }
    // The old screen must go off before the number changes, because m_currentScreen decides which
    // controls are hidden.
    showScreen(m_currentScreen, false, false);
    m_currentScreen = newScreen;
    showScreen(m_currentScreen, true, false);
    if (m_tsMain->isVisible() && newScreen <= 5) {
        // The new screen is already shown, so the tab strip only has to follow and must not report
        // the change as a click.
        const QSignalBlocker quiet(m_tsMain);
        m_tsMain->setCurrentIndex(newScreen);
    }
    showPressedScreenButton(newScreen);
}

void frm_Main::ShowScreen(int NewScreen)
{
    // With a skin the method replays the user's press and release on the picture button. For the
    // current screen the click then does nothing and the button simply stays pressed.
    if (m_skin->Status()) {
        Butt_pic_MouseDown(NewScreen);
        Butt_pic_Click(NewScreen);
        return;
    }
    if (NewScreen == 6) {
        openOptionsDialog();
        return;
    }
    if (NewScreen < 0 || NewScreen > 5)
        return;
    // The selection raises the tab click itself when it changes; the second run finds the
    // screen current and does nothing.
    m_tsMain->setCurrentIndex(NewScreen);
    tsMain_Click();
}

void frm_Main::Butt_pic_Click(int Index)
{
    if (Index == 6) {
        // The options open as a dialog over the current screen, so this button comes up again and
        // m_currentScreen stays as it was.
        skinButton(SkinSheet::ScreenButton6).setPressed(false);
        openOptionsDialog();
        return;
    }
    if (Index < 0 || Index > 5 || Index == m_currentScreen)
        return;
    showScreen(m_currentScreen, false, false);
    // Only the old button is released; the new one stays down from the press that came before this
    // click. The range test covers a current number that has no button.
    if (m_currentScreen >= 0 && m_currentScreen <= 6)
        skinButton(SkinSheet::Element(SkinSheet::ScreenButton0 + m_currentScreen))
            .setPressed(false);
    m_currentScreen = Index;
    showScreen(m_currentScreen, true, false);
}

void frm_Main::tsMain_Click()
{
    // The skin object fills the strip's tabs while it is hidden: no click of the user's.
    if (!m_loaded || m_tsMain->isHidden() || m_tsMain->currentIndex() == m_currentScreen)
        return;
    showScreen(m_currentScreen, false, false);
    m_currentScreen = m_tsMain->currentIndex();
    showScreen(m_currentScreen, true, false);
}

void frm_Main::ToggleWindow()
{
    // The skin and resize helpers are made before ChromeControls, so an early call may find no
    // such child and then does nothing.
    if (auto *chrome = findChild<ChromeControls *>(QString(), Qt::FindDirectChildrenOnly))
        chrome->miniWindow().ToggleWindow();
}

void frm_Main::openOptionsDialog()
{
    // The opener is a function set from outside the window's own code here; until it is set, a
    // click on the options does nothing.
    if (m_optionsOpener)
        m_optionsOpener();
}

void frm_Main::showPressedScreenButton(int screen)
{
    // A number outside 0 to 6 leaves all seven buttons released.
    for (int i = 0; i <= 6; ++i)
        m_skinButtons.at(size_t(SkinSheet::ScreenButton0 + i))->setPressed(i == screen);
}

void frm_Main::moveMainList(int left, int top, int width, int height)
{
    // The arguments are pixels. In a very small window the callers' subtractions can go below
    // zero, so width and height are held at 0. The list fills its frame, and only the frame has to
    // be placed.
    m_framVLV->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    m_vlv->setGeometry(m_framVLV->rect());
}

void frm_Main::moveMonitorList(int left, int top, int width, int height)
{
    m_frame1->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    m_lvMonitor->setGeometry(m_frame1->rect());
}

void frm_Main::focusList()
{
    if (isVisible())
        m_vlv->setFocus();
}

void frm_Main::showActionButtons(const std::vector<int> &skinned,
                                 const std::vector<std::pair<int, QRect>> &plain)
{
    // With a skin the caller is responsible for the places of the buttons. Without one the
    // rectangles arrive in twips and are converted here, so the caller must not convert them
    // first.
    if (m_skin->Status()) {
        for (int element : skinned)
            m_skinButtons.at(size_t(element))->show();
        return;
    }
    for (const auto &[index, twips] : plain) {
        QPushButton *button = m_cmdArray.at(size_t(index));
        button->setGeometry(tw(twips.x()), tw(twips.y()), tw(twips.width()), tw(twips.height()));
        button->show();
    }
}

void frm_Main::hideActionButtons()
{
    // Buttons 0 and 1 are left alone, since the screens here use only 2 to 4 for their actions.
    for (int i = 2; i <= 4; ++i)
        m_cmdArray.at(size_t(i))->hide();
}

void frm_Main::ShowHostScreen(bool OnOff, bool Resizing)
{
    const int sw = width();
    const int sh = height();
    if (!OnOff) {
        onItsOwn([this] { m_framVLV->hide(); });
        // The list is taken away only if it is this screen's own, so a late call cannot clear a
        // list that another screen has put there.
        onItsOwn([this] {
            if (m_vlv->shownList() == m_hostsList)
                m_vlv->showList(nullptr);
        });
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_skinButtons[SkinSheet::Connect], m_cmdArray[2], m_cmbNewConnection,
                 m_txtKeepConUp, m_picLegend, m_chkAutoConnect, m_chkAllowIncoming, m_label[0]})
            w->hide();
        // Rows of closed connections are kept only while this screen is shown; the flag is set
        // again when it comes back.
        m_engine.connections().setKeepClosedRows(false);
        return;
    }
    onItsOwn([&] {
        // With the graph the list ends at sh - 2730 twips, since it starts at 1750 and is sh -
        // 4480 high, and the graph runs from sh - 2625 to sh - 375. Without it the list reaches
        // down to sh - 380.
        if (m_graph.Enabled) {
            moveMainList(tw(90), tw(1750), sw - tw(180), sh - tw(4480));
            m_picLegend->setGeometry(tw(90), sh - tw(2625), std::max(sw - tw(180), 0), tw(2250));
        } else {
            moveMainList(tw(90), tw(1750), sw - tw(180), sh - tw(2130));
        }
    });
    // A resize ends here. The rest fills the list, sets captions and takes the focus, which must
    // not happen at each step of a drag.
    if (Resizing)
        return;
    onItsOwn([this] {
        m_engine.connections().setKeepClosedRows(true);
        // If the view already holds this list, for example after a change of skin, the manager
        // sets it up again; otherwise showList brings it in.
        if (m_vlv->shownList() == m_hostsList)
            m_engine.connections().InitListView();
        else
            m_vlv->showList(m_hostsList);
    });
    setTop(m_cmbNewConnection, 930);
    setTop(m_txtKeepConUp, 945);
    setTop(m_chkAutoConnect, 960);
    setTop(m_chkAllowIncoming, 1410);
    setTop(m_label[0], 990);
    m_framVLV->show();
    m_cmdArray[2]->setText(LoadResString(ResConnect));
    showActionButtons({SkinSheet::Connect}, {{2, QRect(90, 900, 960, 360)}});
    // The picture button is moved whichever look is in force, so it is in place if the skin is
    // switched on later. Only its top changes.
    m_skinButtons[SkinSheet::Connect]->move(m_skinButtons[SkinSheet::Connect]->x(), tw(900));
    m_cmbNewConnection->show();
    m_txtKeepConUp->show();
    if (m_graph.Enabled)
        m_picLegend->show();
    m_chkAutoConnect->show();
    m_chkAllowIncoming->show();
    m_label[0]->show();
    focusList();
}

void frm_Main::ShowGraph()
{
    // As a resize the call only divides the space anew, by the value of m_graph.Enabled. The flag
    // must therefore be set before ShowGraph or HideGraph is called, and the legend is shown or
    // hidden separately.
    ShowHostScreen(true, true);
    m_picLegend->show();
}

void frm_Main::HideGraph()
{
    ShowHostScreen(true, true);
    m_picLegend->hide();
}

void frm_Main::mnuGraphs_Click(int Index)
{
    if (Index != 3)
        return;
    // Both flags are needed: Enabled controls the layout and the updates now, and GraphOn is the
    // value Load reads. HideGraph comes last because it lays the screen out by Enabled.
    m_graph.Enabled = false;
    globals().GraphOn = false;
    HideGraph();
}

void frm_Main::mnuViewGraph_Click(int Index)
{
    m_graphControls->mnuViewGraph_Click(Index);
}

// Works in the three modes of the host screen, but without guarding the steps one by one: an
// exception here leaves the method.
void frm_Main::ShowUploadScreen(bool OnOff, bool Resizing)
{
    if (!OnOff) {
        m_framVLV->hide();
        if (m_vlv->shownList() == m_uploadsList)
            m_vlv->showList(nullptr);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_label[3], m_label[4], m_label[5], m_skinButtons[SkinSheet::Uploads0],
                 m_skinButtons[SkinSheet::Uploads1], m_cmdArray[2], m_cmdArray[3],
                 m_chkAutoClearUploads, m_txtMaxUL, m_txtMaxULPerson, m_txtMaxUploadSpeed})
            w->hide();
        return;
    }
    // The list starts at 1750 and its height takes off 2130, so it ends 380 twips above the bottom
    // of the window.
    moveMainList(tw(90), tw(1750), width() - tw(180), height() - tw(2130));
    if (Resizing)
        return;
    if (m_vlv->shownList() == m_uploadsList)
        m_engine.uploads().InitListView();
    else
        m_vlv->showList(m_uploadsList);
    setTop(m_label[3], 990);
    setTop(m_txtMaxUL, 945);
    setTop(m_txtMaxULPerson, 945);
    setTop(m_label[4], 990);
    setTop(m_txtMaxUploadSpeed, 1380);
    setTop(m_label[5], 1410);
    setTop(m_chkAutoClearUploads, 1410);
    for (QWidget *w : {m_label[3], m_label[4], m_label[5]})
        w->show();
    m_framVLV->show();
    setTop(m_skinButtons[SkinSheet::Uploads0], 900);
    setTop(m_skinButtons[SkinSheet::Uploads1], 1320);
    // Another screen may have left its own words on these buttons, so the captions are set before
    // the buttons are shown.
    m_cmdArray[2]->setText(LoadResString(ResAbortSelected));
    m_cmdArray[3]->setText(LoadResString(ResClearCompleted));
    showActionButtons({SkinSheet::Uploads0, SkinSheet::Uploads1},
                      {{2, QRect(90, 900, 1560, 360)}, {3, QRect(90, 1320, 1560, 360)}});
    for (QWidget *w : std::initializer_list<QWidget *>{m_chkAutoClearUploads, m_txtMaxUL,
                                                       m_txtMaxULPerson, m_txtMaxUploadSpeed})
        w->show();
    focusList();
}

// Follows the upload screen's pattern with a third action button. The off branch hides both the
// picture buttons and the plain ones, so it works whichever look was in force when the screen was
// shown.
void frm_Main::ShowDownloadScreen(bool OnOff, bool Resizing)
{
    if (!OnOff) {
        m_framVLV->hide();
        if (m_vlv->shownList() == m_downloadsList)
            m_vlv->showList(nullptr);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_label[7], m_txtMaxDL, m_skinButtons[SkinSheet::Downloads0],
                 m_skinButtons[SkinSheet::Downloads0 + 1], m_skinButtons[SkinSheet::Downloads2],
                 m_cmdArray[2], m_cmdArray[3], m_cmdArray[4], m_chkAutoRetryDownload})
            w->hide();
        return;
    }
    moveMainList(tw(90), tw(1750), width() - tw(180), height() - tw(2130));
    if (Resizing)
        return;
    if (m_vlv->shownList() == m_downloadsList)
        m_engine.downloads().InitListView();
    else
        m_vlv->showList(m_downloadsList);
    setTop(m_label[7], 990);
    setTop(m_txtMaxDL, 945);
    setTop(m_chkAutoRetryDownload, 1395);
    m_label[7]->show();
    m_txtMaxDL->show();
    m_framVLV->show();
    setTop(m_skinButtons[SkinSheet::Downloads0], 900);
    setTop(m_skinButtons[SkinSheet::Downloads0 + 1], 900);
    setTop(m_skinButtons[SkinSheet::Downloads2], 1320);
    m_cmdArray[2]->setText(LoadResString(ResAbortSelected));
    m_cmdArray[3]->setText(LoadResString(ResClearCompleted));
    m_cmdArray[4]->setText(LoadResString(ResResumeSelected));
    // Plain button 4 stands in the top row beside 2, and 3 stands below. Button 2 ends at 90 +
    // 1560 = 1650 twips, which leaves a gap of 60 before 1710.
    showActionButtons({SkinSheet::Downloads0, SkinSheet::Downloads0 + 1, SkinSheet::Downloads2},
                      {{2, QRect(90, 900, 1560, 360)},
                       {3, QRect(90, 1320, 1560, 360)},
                       {4, QRect(1710, 900, 1560, 360)}});
    m_chkAutoRetryDownload->show();
    focusList();
}

// Index is the search tab, from 0 to the spy tab. The off branch hides only that tab's query and
// type boxes, so whoever changes tabs must switch the old one off before Last_Search_Window
// changes.
void frm_Main::ShowSearchScreen(int Index, bool OnOff, bool Resizing)
{
    cSearchManager &searches = m_engine.searches();
    if (!OnOff) {
        m_framVLV->hide();
        if (m_vlv->shownList() == m_searchLists.at(size_t(Index)))
            m_vlv->showList(nullptr);
        // The spy stops with the screen, whichever tab was shown.
        searches.setSpyActive(false);
        for (QWidget *w : std::initializer_list<QWidget *>{m_label[10],
                                                           m_label[11],
                                                           m_label[12],
                                                           m_label[1],
                                                           m_txtMinSpeed,
                                                           m_txtMinSize,
                                                           m_optSearch[0],
                                                           m_optSearch[1],
                                                           m_optSearch[2],
                                                           m_optSearch[3],
                                                           m_txtSearch.at(size_t(Index)),
                                                           m_skinButtons[SkinSheet::Search],
                                                           m_skinButtons[SkinSheet::Download],
                                                           m_skinButtons[SkinSheet::Stop],
                                                           m_cmdArray[2],
                                                           m_cmdArray[3],
                                                           m_cmdArray[4],
                                                           m_cmbFileType.at(size_t(Index)),
                                                           m_lblFound,
                                                           m_chkSpy})
            w->hide();
        m_lblFound->clear();
        return;
    }
    const bool skinned = m_skin->Status();
    // The list ends at 2070 - 2700 = 630 twips above the bottom. The line with the number found
    // starts just below it, 615 or 585 twips above the bottom.
    moveMainList(tw(90), tw(2070), width() - tw(180), height() - tw(2700));
    m_lblFound->setGeometry(tw(120), height() - tw(skinned ? 585 : 615),
                            std::max(width() - tw(240), 0), m_lblFound->height());
    if (Resizing)
        return;
    if (m_vlv->shownList() == m_searchLists.at(size_t(Index)))
        searches.InitListView(Index);
    else
        m_vlv->showList(m_searchLists.at(size_t(Index)));
    // The shown tab is set before the labels are worked out further down, so that foundLabel is
    // read for this tab.
    searches.screen().setShownTab(Index);
    for (QWidget *w : {m_label[10], m_label[11], m_label[12], m_label[1]})
        w->show();
    fillSearchBoxes(Index);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_txtMinSpeed, m_txtMinSize, m_optSearch[0], m_optSearch[1], m_optSearch[2],
             m_optSearch[3], m_txtSearch.at(size_t(Index))})
        w->show();
    {
        // The button only has to follow the tab already chosen. With its signals blocked it does
        // not report a new choice.
        const QSignalBlocker quiet(m_optSearch.at(size_t(Index)));
        m_optSearch.at(size_t(Index))->setChecked(true);
    }
    const bool spy = Index == cSearchManager::SpyTab;
    // On the spy tab "Pause" takes the room of the stop button: it starts at 4770, and stop covers
    // 4710 to 5610. That is why stop is left out for the spy in both looks.
    if (spy)
        m_chkSpy->show();
    if (skinned) {
        m_skinButtons[SkinSheet::Search]->show();
        m_skinButtons[SkinSheet::Download]->show();
        if (!spy)
            m_skinButtons[SkinSheet::Stop]->show();
    } else {
        m_cmdArray[2]->setText(LoadResString(ResSearch));
        m_cmdArray[2]->setGeometry(tw(3690), tw(1260), tw(900), tw(360));
        if (!spy) {
            m_cmdArray[3]->setText(LoadResString(ResStop));
            m_cmdArray[3]->setGeometry(tw(4710), tw(1260), tw(900), tw(360));
            m_cmdArray[3]->show();
        }
        m_cmdArray[4]->setText(LoadResString(ResDownload));
        m_cmdArray[4]->setGeometry(tw(5715), tw(1260), tw(1440), tw(360));
        m_cmdArray[2]->show();
        m_cmdArray[4]->show();
    }
    // This must come after the "Pause" box has been shown, because the method tests whether that
    // box is hidden.
    updateSpyActive();
    m_cmbFileType.at(size_t(Index))->show();
    if (spy) {
        searches.spy().SetLabels(GetTickCount());
    } else {
        // Showing the tab counts as seeing its hits, so the mark for unseen ones is cleared.
        // SetLabels comes before foundLabel is read below.
        searches.slot(Index).SearchUnseenHits = false;
        searches.slot(Index).SetLabels(GetTickCount());
    }
    m_lblFound->setText(searches.screen().foundLabel());
    m_lblFound->show();
    m_framVLV->show();
    focusList();
}

void frm_Main::fillSearchBoxes(int Index)
{
    // Puts the limits of the tab's own search back into the two boxes that all tabs share.
    cSearchManager &searches = m_engine.searches();
    const bool spy = Index == cSearchManager::SpyTab;
    const qint64 minSpeed =
        spy ? searches.spy().SearchMinSpeed : searches.slot(Index).SearchMinSpeed;
    const qint64 minSize = spy ? searches.spy().SearchMinSize : searches.slot(Index).SearchMinSize;
    m_txtMinSpeed->setText(QString::number(minSpeed));
    // The size is divided as a whole number, so 1536 shows as 1 and anything below 1024 as 0.
    m_txtMinSize->setText(QString::number(minSize / 1024));
    // Text set by the program raises no textEdited, so the screen state is brought up to date by
    // hand.
    searches.screen().setMinSpeedText(m_txtMinSpeed->text());
    searches.screen().setMinSizeText(m_txtMinSize->text());
}

void frm_Main::updateSpyActive()
{
    // The spy runs only with its own tab on the search screen and "Pause" clear. The method reads
    // m_currentScreen and Last_Search_Window, so both must be set before it is called. isHidden
    // ignores a hidden main window, so the spy is not stopped by that.
    m_engine.searches().setSpyActive(m_currentScreen == SearchScreenIndex &&
                                     Last_Search_Window == cSearchManager::SpyTab &&
                                     !m_chkSpy->isHidden() && !m_chkSpy->isChecked());
}

void frm_Main::ShowMonitorScreen(bool OnOff, bool Resizing)
{
    if (!OnOff) {
        m_framVLV->hide();
        // Without the first test, a library list that was never created would compare equal to an
        // empty view.
        if (m_libraryList && m_vlv->shownList() == m_libraryList)
            m_vlv->showList(nullptr);
        for (QWidget *w : std::initializer_list<QWidget *>{m_frame1, m_chkMonitor, m_chkHits,
                                                           m_picSplit, m_label[2], m_label[6]})
            w->hide();
        return;
    }
    const int sh = height();
    // The three steps build on each other: the monitor list reaches from the left margin up to the
    // splitter, and the main list starts where the splitter ends. The main list starts at 90 + 60
    // twips plus the monitor's width and takes off 270, so it ends 120 twips before the right
    // edge.
    onItsOwn([&] {
        m_picSplit->setGeometry(m_picSplit->x(), tw(1780), tw(60), std::max(sh - tw(2160), 0));
    });
    onItsOwn([&] { moveMonitorList(tw(90), tw(1750), m_picSplit->x() - tw(90), sh - tw(2130)); });
    onItsOwn([&] {
        moveMainList(m_frame1->x() + m_frame1->width() + m_picSplit->width(), tw(1750),
                     width() - tw(270) - m_frame1->width(), sh - tw(2130));
    });
    onItsOwn([this] { updateNumberToShow(); });
    if (Resizing)
        return;
    onItsOwn([this] {
        ListModel *library = libraryList();
        // The null test also protects the call below, because a list exists only when there is a
        // library. Without one the view is emptied.
        if (library && m_vlv->shownList() == library)
            m_engine.library()->InitListView();
        else
            m_vlv->showList(library);
    });
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_frame1, m_chkMonitor, m_chkHits, m_picSplit, m_framVLV, m_label[2], m_label[6]})
        w->show();
    // A list shown only now has its page size only now.
    onItsOwn([this] { updateNumberToShow(); });
}

void frm_Main::showLibraryTotals()
{
    // Until the first scan ends the labels keep their bare captions.
    const cLibrary *library = m_engine.library();
    if (!library || library->FilesSharedText.isEmpty())
        return;
    m_label[2]->setText(library->FilesSharedText);
    m_label[6]->setText(library->SizeSharedText);
    // The new text can be longer than the caption the label was measured for, so the label is
    // sized again to keep the end from being cut off.
    m_label[2]->adjustSize();
    m_label[6]->adjustSize();
}

void frm_Main::updateNumberToShow()
{
    // The number of rows that fit goes to the globals and to the monitor, so it has to be taken
    // again whenever the height of the list changes.
    globals().NumberToShow = m_lvMonitor->rowsPerPage();
    m_engine.searches().monitor().SetDisplayCount(globals().NumberToShow);
}

void frm_Main::ShowStatsScreen(bool OnOff, bool Resizing)
{
    if (!OnOff) {
        m_fraStats->hide();
        return;
    }
    m_fraStats->setGeometry(tw(90), tw(900), std::max(width() - tw(180), 0),
                            std::max(height() - tw(1350), 0));
    // The figures are refreshed before the frame appears, so it does not open with old ones. A
    // resize moves the frame without counting anew.
    if (!Resizing) {
        refreshStats();
        m_fraStats->show();
    }
}

// --- window ------------------------------------------------------------------------------

void frm_Main::placeTitleButtons()
{
    const int w = frameGeometry().width();
    // These are distances from the right edge, listed in the order of the Title elements. From
    // left to right the buttons appear as help, minimise, maximise and exit, 225 twips apart.
    const int lefts[] = {1050, 825, 375, 600}; // help, minimise, exit, maximise
    for (int i = 0; i < 4; ++i) {
        SkinButton *title = m_skinButtons.at(size_t(SkinSheet::Title0 + i));
        title->move(w - tw(lefts[i]), title->y());
    }
}

void frm_Main::relayout()
{
    // The mini window has its own size and none of these controls, so the normal layout must not
    // run over it.
    if (m_currentScreen == MiniScreen)
        return;
    onItsOwn([this] { placeTitleButtons(); });
    onItsOwn([this] {
        // The designed heights count the plain window's title bar and borders as 345 twips;
        // the frame the window manager draws is its own, so both looks place the status line
        // from the client area.
        const int outer = height() + (m_skin->Status() ? 0 : tw(TitleAndBorders));
        // Both looks come to the same place, 405 twips above the bottom of the client area: the
        // plain one adds 345 and takes off 750.
        const int top = outer - tw(m_skin->Status() ? 405 : 750);
        m_lblStats->setGeometry(tw(90), top, std::max(width() - tw(180), 0), m_lblStats->height());
    });
    // Before Load the lists and the current screen are not ready, so an early resize moves only
    // the title buttons and the status line.
    if (m_loaded)
        onItsOwn([this] { showScreen(m_currentScreen, true, true); });
}

void frm_Main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void frm_Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window loaded hidden on the monitor screen learns the monitor's page only now.
    if (m_loaded && m_currentScreen == MonitorScreen)
        onItsOwn([this] { updateNumberToShow(); });
}

void frm_Main::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // After the event: showMinimized() shows the window once its state has changed.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &frm_Main::minimise, Qt::QueuedConnection);
}

void frm_Main::minimise()
{
    // Only the tray icon stays, where there is a tray to bring the window back from.
    if (isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        hideOptionsDialog();
    }
}

void frm_Main::hideOptionsDialog()
{
    if (m_optionsDialog)
        m_optionsDialog->hide();
}

void frm_Main::fillConnectBox(const QStringList &hosts)
{
    // Clearing the box also clears its edit field, and adding items to an empty box selects the
    // first. What the user typed is therefore saved first and put back last.
    const QString typed = m_cmbNewConnection->currentText();
    m_cmbNewConnection->clear();
    m_cmbNewConnection->addItems(hosts);
    m_cmbNewConnection->setEditText(typed);
    showStartOfConnectBox();
}

void frm_Main::showStartOfConnectBox()
{
    // A host name longer than the box shows its start, not its port.
    if (QLineEdit *edit = m_cmbNewConnection->lineEdit(); edit && !edit->hasFocus())
        edit->setCursorPosition(0);
}

void frm_Main::setReportedSpeed(const QString &text)
{
    m_statsScreen.setReportedSpeed(text);
    m_fraStats->showTexts(m_statsScreen);
}

void frm_Main::refreshLastScreen()
{
    const bool skinned = m_skin->Status();
    // The screen buttons follow the skin even while the window is loading; the rest of the method
    // waits until that is over.
    for (int i = 0; i <= 6; ++i)
        m_skinButtons.at(size_t(SkinSheet::ScreenButton0 + i))
            ->setVisible(skinned && m_currentScreen != MiniScreen);
    if (!skinned) {
        for (int e = SkinSheet::Connect; e <= SkinSheet::Uploads1; ++e)
            m_skinButtons.at(size_t(e))->hide();
    }
    if (!m_loaded || m_loading || m_currentScreen > 5)
        return;
    // The action buttons of the look in force.
    hideActionButtons();
    // Everything is hidden first, because the skin may just have changed and buttons of the other
    // look may still be visible. The screen then shows its own. The loop relies on the action
    // buttons lying together from Connect to Uploads1 in the element order.
    for (int e = SkinSheet::Connect; e <= SkinSheet::Uploads1; ++e)
        m_skinButtons.at(size_t(e))->hide();
    showScreen(m_currentScreen, true, false);
    relayout();
}

void frm_Main::Butt_pic_MouseDown(int Index)
{
    if (Index < 0 || Index > 6)
        return;
    // This is only the press; the screen changes in Butt_pic_Click, which releases the old button.
    m_skinButtons.at(size_t(SkinSheet::ScreenButton0 + Index))->setPressed(true);
}

void frm_Main::syncConnectionBoxes()
{
    // The boxes are ticked quietly, so their handlers do not take the engine's own change for a
    // request from the user.
    tickQuietly(m_chkAutoConnect, m_engine.connections().AutoConnect());
    tickQuietly(m_chkAllowIncoming, m_engine.connections().AllowIncoming());
}

void frm_Main::writeWindowValues()
{
    Globals &g = globals();
    // From the mini window the screen it was entered from is kept.
    g.LastScreen = qint16(m_currentScreen == MiniScreen ? m_savedScreen : m_currentScreen);
    // In the mini window the geometry is not that of the main window, so the stored start position
    // is left as it was.
    if (m_currentScreen != MiniScreen) {
        if (isMinimized())
            g.StartPosition = QStringLiteral("min");
        else if (isMaximized())
            g.StartPosition = QStringLiteral("max");
        else
            g.StartPosition = StartupSettings::startPositionText(geometry());
    }
    // Stored in pixels; Load moves the splitter back to the same number.
    g.SplitterPosition = m_picSplit->x();
    g.MonitorWidths = m_lvMonitor->widthsText();
    g.GraphColors = m_graph.getColors();
    g.GraphEnables = m_graph.getEnables();
}

// --- update timer ---------------------------------------------------------------------------

void frm_Main::onTick()
{
    // Ticks can still arrive while the engine shuts down, and the window no longer follows them.
    if (m_unloaded)
        return;
    // A failing step ends this tick only; the next starts again.
    try {
        const cStat &stat = cStat::instance();
        m_lblStats->setText(stat.StatusLine);
        m_tray->UpdateTrayTooltip(stat.TrayTip);
        m_lights.UpdateIcons();
        // Listeners run before the current screen is refreshed, so what they change is already in
        // place for it.
        emit refreshing(m_currentScreen);
        refreshScreen();
    } catch (...) {
    }
}

void frm_Main::refreshScreen()
{
    const cStat &stat = cStat::instance();
    // Only the visible screen is refreshed. The monitor screen has no case here and takes no part
    // in this step.
    switch (m_currentScreen) {
    case HostScreen:
        m_engine.connections().UpdateListview();
        // The graph gets its new values here only while the host screen is shown, so it does not
        // advance with the ticks on other screens.
        if (m_graph.Enabled)
            m_graph.UpdateGraph(stat.InstantIn, stat.InstantOut, stat.InstantInDownloads,
                                stat.InstantOutUploads);
        break;
    case UploadScreen:
        m_engine.uploads().UpdateListview();
        break;
    case DownloadScreen:
        m_engine.downloads().UpdateListview();
        break;
    case SearchScreenIndex:
        // The labels are worked out again before the text is copied into the label below.
        if (Last_Search_Window == cSearchManager::SpyTab)
            m_engine.searches().spy().SetLabels(GetTickCount());
        else
            m_engine.searches().slot(Last_Search_Window).SetLabels(GetTickCount());
        m_lblFound->setText(m_engine.searches().screen().foundLabel());
        break;
    case StatsScreenIndex:
        refreshStats();
        break;
    default:
        break;
    }
}

void frm_Main::refreshStats()
{
    const cSpamTester &spam = cSpamTester::instance();
    const cHosts &hosts = m_engine.hosts();
    // The values are matched to the members by position, so a change in the order of Figures has
    // to be followed here.
    const StatsScreen::Figures figures{spam.SearchesBlocked(), spam.VirusBlocked,
                                       hosts.HostCacheCount(), hosts.HostCacheFiles(),
                                       hosts.HostCacheMB(),    globals().StartTickCount};
    m_statsScreen.UpdateStatsScreen(cStat::instance(), figures, GetTickCount());
    m_fraStats->showTexts(m_statsScreen);
}

// --- close and unload -----------------------------------------------------------------------

void frm_Main::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The event is refused first, because the user's answer may come only later. Once Unload has
    // run, a close is accepted at the test above.
    event->ignore();
    requestClose();
}

void frm_Main::requestClose()
{
    // m_closing stops a second question while the first is still open.
    if (m_unloaded || m_closing)
        return;
    // Without downloads or upload sockets there is nothing to ask about, and the window unloads at
    // once.
    if (cStat::instance().DownloadCount <= 0 && m_engine.uploads().Upload_Socks().count() == 0) {
        Unload();
        return;
    }
    Prompt::Question question;
    question.title = QStringLiteral("File Transfers In Progress");
    question.text =
        QStringLiteral("You currently have transfers in progress.\r\n"
                       "If you click Yes, Corvalen will allow the transfers to complete, then "
                       "close itself down.\r\n"
                       "If you click No, Corvalen will close now.\r\n");
    question.buttons = Prompt::Buttons::YesNoCancel;
    question.icon = Prompt::Icon::Warning;
    m_closing = true;
    // The answer can arrive after the window has been destroyed, and the guarded pointer is then
    // null.
    QPointer<frm_Main> self(this);
    Prompt::ask(question, [self](Prompt::Answer answer) {
        if (!self)
            return;
        // Cleared for every answer: after Cancel, which does nothing else, the next attempt to
        // close must be able to ask again.
        self->m_closing = false;
        if (answer == Prompt::Answer::Yes) {
            // The window stays open for now. When the engine reports that no transfer is left, its
            // shutdownRequested signal calls Unload.
            self->m_engine.connections().FinishTransferOnlyMode();
        } else if (answer == Prompt::Answer::No) {
            self->Unload();
        }
    });
}

void frm_Main::Unload()
{
    if (m_unloaded)
        return;
    // Set before anything else, so that a close event, a tick or a second call arriving during the
    // shutdown finds the window already unloaded.
    m_unloaded = true;
    onItsOwn([this] {
        // The shown list's layout is saved while its owner is still running, before the engine
        // shuts down.
        if (ListModel *shown = m_vlv->shownList())
            shown->rows().owner().SaveListView();
    });
    // The engine calls this back during its shutdown. The steps are guarded one by one, so a
    // failure to hide the window does not leave the tray icon behind.
    m_engine.shutdown([this] {
        onItsOwn([this] { hide(); });
        onItsOwn([this] { m_tray->RemoveIconFromSysTray(); });
        onItsOwn([this] { m_frmStatus->close(); });
    });
    onItsOwn([this] { m_resize->UnhookMainWindow(); });
    // Sent last, after the shutdown call has returned and the window hook has been taken off.
    emit unloaded();
}
