/*
 * Builds the widgets of the options dialog and stores a pointer to each named control in
 * OptionsControls. build makes the panel, the tab strip, seven pages and the bottom buttons, and
 * one function per page fills it through small helpers that create, name and place a control.
 * Positions are given in twips, 15 to a pixel, and relative to the parent. Creation order matters,
 * since Qt stacks later siblings on top and moves the Tab key through widgets in that order. No
 * signals are connected here, so build has to run before the classes that do so, and before the
 * dialog is shown, because Qt does not show children added to a visible parent by itself.
 */
#include "optionspages.h"

#include "controlarrayname.h"
#include "optionscontrols.h"
#include "tabstrip.h"
#include "twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Converts the four numbers one by one, so a right edge is the sum of two converted values and can
// differ by a pixel from the converted sum.
QRect twRect(int left, int top, int width, int height)
{
    return {tw(left), tw(top), tw(width), tw(height)};
}

// The base of the other helpers. The parent owns the new control, so nobody here deletes it; the
// returned pointer is just for use while the dialog lives.
template <typename Control>
Control *place(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    auto *control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(twRect(left, top, width, height));
    return control;
}

// Works for types that have setText, such as labels, check boxes, radio buttons and push buttons.
// A group box has a title instead and goes through frame.
template <typename Control>
Control *captioned(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                   int width, int height)
{
    auto *control = place<Control>(parent, name, left, top, width, height);
    control->setText(caption);
    return control;
}

// The controls inside take the frame as parent, so their positions count from its top left corner
// and they move, hide and disable with it.
QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                 int width, int height)
{
    auto *box = place<QGroupBox>(parent, name, left, top, width, height);
    box->setTitle(caption);
    return box;
}

// The index has to lie between 0 and 24, the size of c.label, and be used once: a second label
// with the same index would take over the pointer of the first.
QLabel *label(OptionsControls &c, QWidget *parent, int index, const QString &caption, int left,
              int top, int width, int height)
{
    QLabel *text =
        captioned<QLabel>(parent, indexed("label", index), caption, left, top, width, height);
    // One-line labels are 255 high and stay unwrapped; the explanatory texts, 435 or 555 high,
    // wrap at word ends.
    text->setWordWrap(height > 300);
    c.label[size_t(index)] = text;
    return text;
}

// A label that shows a folder: bordered, centred, its name as it is (never as markup).
QLabel *folderLabel(QWidget *parent, const char *name, int left, int top)
{
    // 6645 is the width of the surrounding frame, 6885, less 120 on both sides.
    auto *folder = place<QLabel>(parent, QLatin1String(name), left, top, 6645, 375);
    // By default a QLabel guesses the format, so a folder name that contains tags would be drawn
    // as rich text.
    folder->setTextFormat(Qt::PlainText);
    folder->setFrameShape(QFrame::Panel);
    folder->setFrameShadow(QFrame::Sunken);
    folder->setAlignment(Qt::AlignCenter);
    return folder;
}

// A list box that fills its entries column by column, scrolling sideways.
void columns(QListWidget *list, int count)
{
    // Top to bottom with wrapping starts a new column when the height is used up, which is why the
    // list scrolls sideways.
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    // The cell width comes from the list's present width, so the list must have its size already.
    // The 4 pixels leave room for the border: a list 209 pixels wide with two columns gets cells
    // of 102.
    list->setGridSize(QSize((list->width() - 4) / count, list->fontMetrics().height() + 2));
}

// A check box two lines high breaks its caption at the last blank that lets the first line
// fit, as the system's boxes wrap their words.
void breakCaption(QCheckBox *box)
{
    QString text = box->text();
    // The size hint less the caption's own width is what the tick mark and margins take; the rest
    // of the box is room for text.
    const int room =
        box->width() - (box->sizeHint().width() - box->fontMetrics().horizontalAdvance(text));
    // Tries the blanks from the right, so the first line gets as many words as fit. The loop ends
    // before position 0, because a search from -1 would start again at the end of the text.
    for (qsizetype blank = text.lastIndexOf(u' '); blank > 0;
         blank = text.lastIndexOf(u' ', blank - 1)) {
        if (box->fontMetrics().horizontalAdvance(text.left(blank)) <= room) {
            // Exactly one blank becomes a line break, so the caption keeps its length. If no blank
            // fits, the caption stays as it was.
            box->setText(text.replace(blank, 1, u'\n'));
            return;
        }
    }
}

// Used for the push buttons of the pages and of the dialog's bottom row alike.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                    int width, int height)
{
    auto *push = captioned<QPushButton>(parent, name, caption, left, top, width, height);
    // In a QDialog push buttons are auto-default, and Enter in a text box would press one of them.
    // Switched off, Enter in txt_Port just runs the port update.
    push->setAutoDefault(false);
    return push;
}

// The left side holds the version, the update box and the link, the right side the credits, with
// the news box across the middle.
void aboutPage(OptionsControls &c, QWidget *page)
{
    c.Frame6 = frame(page, "Frame6", "About", 60, 90, 6885, 5070);
    QLabel *version = label(c, c.Frame6, 20, "Corvalen Version", 120, 300, 4455, 255);
    // A copy, since font() gives no access for changes; the same bold font is used for the credits
    // heading below.
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    c.chkAutoUpdate = captioned<QCheckBox>(c.Frame6, "chkAutoUpdate",
                                           "Automatically check for updates", 120, 720, 4455, 255);
    c.cmdNews = button(c.Frame6, "cmdNews", "Get Latest News", 4710, 660, 2025, 405);
    c.txtNews = place<QPlainTextEdit>(c.Frame6, "txtNews", 120, 1200, 6615, 2295);
    c.txtNews->setReadOnly(true);
    // The bar is shown even for a short text, so the text width does not change when news arrives.
    c.txtNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.txtNews->setPlainText(" ");
    c.Command1 = button(c.Frame6, "Command1", "Visit the Corvalen web site", 120, 3630, 2700, 375);
    c.lbl_Mailme = captioned<QLabel>(c.Frame6, "lbl_Mailme", "Written by the Corvalen team", 120,
                                     4140, 3000, 255);
    // Red as designed, but not underlined: it names no address to open.
    c.lbl_Mailme->setStyleSheet("color: red");
    static const char *const credits[7] = {"Special Thanks To",
                                           "Everyone who tested early builds",
                                           "The people who reported faults",
                                           "Those who shared their skins",
                                           "The translators of our help pages",
                                           "The makers of the tools we build with",
                                           "Every user who keeps a node running"};
    // The lines stand 195 apart, the height of one: the first at 3630, the last at 4800, ending at
    // 4995 inside the frame's 5070.
    for (int i = 0; i < 7; ++i) {
        c.lbl_Credits[size_t(i)] = captioned<QLabel>(c.Frame6, indexed("lbl_Credits", i),
                                                     credits[i], 3300, 3630 + 195 * i, 3450, 195);
    }
    c.lbl_Credits[0]->setFont(bold);
}

// Three frames stand one below the other: finished downloads, partial downloads and push settings.
// The two folder labels start empty here.
void downloadsPage(OptionsControls &c, QWidget *page)
{
    c.fram_Dl = frame(page, "fram_Dl", "Complete Downloads", 60, 90, 6885, 1635);
    label(c, c.fram_Dl, 0,
          "Set the folder where your downloads are saved to when they are completed.", 120, 300,
          6645, 255);
    c.Save_Path = folderLabel(c.fram_Dl, "Save_Path", 120, 600);
    c.cmd_Save_Path = button(c.fram_Dl, "cmd_Save_Path", "Change Folder", 120, 1110, 1695, 375);
    c.cmdBrowseDownloads =
        button(c.fram_Dl, "cmdBrowseDownloads", "View Folder Contents", 1935, 1110, 2115, 375);

    c.Frame5 = frame(page, "Frame5", "Partial Downloads", 60, 1800, 6885, 1815);
    label(c, c.Frame5, 19,
          "Set the folder where your downloads are saved to until they are completed.", 120, 300,
          6645, 255);
    c.lblTempPath = folderLabel(c.Frame5, "lblTempPath", 120, 600);
    c.cmdSetTempPath = button(c.Frame5, "cmdSetTempPath", "Change Folder", 120, 1080, 1695, 375);
    c.cmdViewTempPath =
        button(c.Frame5, "cmdViewTempPath", "View Folder Contents", 1935, 1080, 2115, 375);
    // Tells the user beforehand of a rule that OptionsApplier checks when the folders are applied.
    QLabel *sameDrive =
        label(c, c.Frame5, 21, "This must be on the same filesystem as the download directory.",
              120, 1530, 6645, 240);
    QFont bold = sameDrive->font();
    bold.setBold(true);
    sameDrive->setFont(bold);

    c.fram_Push = frame(page, "fram_Push", "Download Management", 60, 3690, 6885, 1425);
    c.chkNoPush = captioned<QCheckBox>(
        c.fram_Push, "chkNoPush", "Send push requests to firewalled servers", 120, 300, 4155, 255);
    label(c, c.fram_Push, 23, "Time between retry attempts (seconds)", 120, 705, 3330, 255);
    c.txtRetryDelay = place<QLineEdit>(c.fram_Push, "txtRetryDelay", 3480, 660, 735, 315);
    // A valid start value: OptionsApplier keeps this box between 60 and 10000.
    c.txtRetryDelay->setText("90");
    // Kept for their settings, never shown.
    label(c, c.fram_Push, 18, "Number of push attempts", 4380, 300, 1665, 255)->hide();
    c.txt_Push_Tries = place<QLineEdit>(c.fram_Push, "txt_Push_Tries", 6090, 255, 645, 315);
    // OptionsApplier reads the hidden boxes too, so they carry usable numbers from the start.
    c.txt_Push_Tries->setText("5");
    c.txt_Push_Tries->hide();
    label(c, c.fram_Push, 22, "Time between pushes (seconds)", 4380, 705, 1665, 255)->hide();
    c.txtPushDelay = place<QLineEdit>(c.fram_Push, "txtPushDelay", 6090, 660, 645, 315);
    // Lies within the 30 to 10000 that OptionsApplier accepts.
    c.txtPushDelay->setText("60");
    c.txtPushDelay->hide();
}

void sharedPage(OptionsControls &c, QWidget *page)
{
    // The frame goes into the struct and into a short local name in one step. The fram_Conf
    // indexes follow neither the page order nor the position on the page.
    QGroupBox *shared = c.fram_Conf[1] =
        frame(page, indexed("fram_Conf", 1), "Shared Files ", 60, 90, 6885, 2475);
    c.cmd_Add_Share_Folder =
        button(shared, "cmd_Add_Share_Folder", "Add Folder", 150, 270, 1155, 315);
    c.cmdRemoveSharedDirectory =
        button(shared, "cmdRemoveSharedDirectory", "Remove", 1380, 270, 1155, 315);
    c.cmd_Rescan = button(shared, "cmd_Rescan", "Rescan", 2610, 270, 1155, 315);
    c.lbl_Files_Scanned =
        captioned<QLabel>(shared, "lbl_Files_Scanned", "Files scanned: 0", 4200, 330, 2535, 255);
    c.lstShare = place<QListWidget>(shared, "lstShare", 150, 690, 6585, 1035);
    label(c, shared, 2, "Maximum number of search results sent", 180, 2085, 3360, 255);
    c.txt_Search_Num_To_Return =
        place<QLineEdit>(shared, "txt_Search_Num_To_Return", 3570, 2040, 555, 315);
    c.txt_Search_Num_To_Return->setAlignment(Qt::AlignCenter);
    // OptionsApplier accepts numbers above 0 and below 256 here and puts 10 in place of others.
    c.txt_Search_Num_To_Return->setText("64");
    c.chkMonitorFiles = captioned<QCheckBox>(shared, "chkMonitorFiles",
                                             "Watch my files for changes", 4230, 2070, 2640, 255);

    // The lower half is split: extensions on the left, the web interface and logging frames
    // stacked on the right.
    c.framSharedExtension = frame(page, "framSharedExtension", "Extensions", 60, 2610, 3400, 2505);
    c.chk_Scan_All = captioned<QCheckBox>(c.framSharedExtension, "chk_Scan_All",
                                          "Share all types of files", 150, 270, 3105, 255);
    c.cmdAddExt = button(c.framSharedExtension, "cmdAddExt", "Add", 120, 570, 915, 315);
    c.txt_Ext = place<QLineEdit>(c.framSharedExtension, "txt_Ext", 1110, 570, 945, 315);
    c.cmdRemoveExt = button(c.framSharedExtension, "cmdRemoveExt", "Remove", 2310, 570, 945, 315);
    c.lstExt = place<QListWidget>(c.framSharedExtension, "lstExt", 120, 960, 3135, 1230);
    // Called after place has given the list its width, from which the column width is worked out.
    columns(c.lstExt, 2);

    c.fram_Server = frame(page, "fram_Server", "Web Interface", 3540, 2610, 3400, 825);
    c.chk_Enable_Server =
        captioned<QCheckBox>(c.fram_Server, "chk_Enable_Server", "Enabled", 120, 360, 1155, 255);
    c.cmdViewWebInterface =
        button(c.fram_Server, "cmdViewWebInterface", "View My Webpage", 1320, 300, 1905, 375);

    c.framLog = frame(page, "framLog", "Logging", 3540, 3510, 3400, 1605);
    c.chkLog = captioned<QCheckBox>(c.framLog, "chkLog", "Enabled", 120, 270, 1155, 255);
    static const char *const logCaptions[3] = {"Reset Logfile", "Analyze Logfile",
                                               "View Log Analysis"};
    // The tops are 210, 660 and 1110; with a height of 375 this leaves 75 between two buttons.
    for (int i = 0; i < 3; ++i) {
        c.cmdLog[size_t(i)] =
            button(c.framLog, indexed("cmdLog", i), logCaptions[i], 1320, 210 + 450 * i, 1905, 375);
    }
}

// Four frames from top to bottom take fram_Conf 6, 3, 2 and 0, so an index says nothing about the
// position.
void connectionPage(OptionsControls &c, QWidget *page)
{
    QGroupBox *speed = c.fram_Conf[6] =
        frame(page, indexed("fram_Conf", 6), "Connection speed", 60, 90, 6885, 765);
    c.cmb_ConSpeed = place<QComboBox>(speed, "cmb_ConSpeed", 120, 300, 1815, 315);
    // ConnectionSpeeds::value receives the row number, so moving or inserting an entry here needs
    // the same change there.
    c.cmb_ConSpeed->addItems({"Modem", "ISDN", "DSL/Cable", "T1", "T3/LAN", "Unknown"});
    label(c, speed, 6, "Setting this incorrectly may decrease your performance.", 2040, 330, 4725,
          255);

    QGroupBox *address = c.fram_Conf[3] =
        frame(page, indexed("fram_Conf", 3), "Local IP (Do not enter your port here)", 60, 960,
              6885, 1485);
    c.chk_ForceIP =
        captioned<QCheckBox>(address, "chk_ForceIP", "Force local IP to:", 120, 330, 1815, 255);
    c.txt_ForcedIP = place<QLineEdit>(address, "txt_ForcedIP", 1980, 300, 2205, 315);
    label(c, address, 3, "Current IP: ", 4350, 330, 2385, 255);
    // 555 high, which makes the label helper wrap it.
    label(c, address, 4,
          "If your are behind a firewall, using NAT or another form of internet connection "
          "sharing, you may wish to set this to your external IP.",
          120, 750, 6645, 555);

    QGroupBox *port = c.fram_Conf[2] =
        frame(page, indexed("fram_Conf", 2), "Listening Port:", 60, 2550, 6885, 1245);
    // Takes text without a validator; OptionsActions checks the number when the port is updated.
    c.txt_Port = place<QLineEdit>(port, "txt_Port", 120, 300, 915, 315);
    c.txt_Port->setAlignment(Qt::AlignCenter);
    c.cmd_Update = button(port, "cmd_Update", "Update", 1140, 270, 1005, 375);
    c.lbl_Port = captioned<QLabel>(port, "lbl_Port", "Current port:", 2310, 330, 4425, 255);
    label(c, port, 5,
          "This is the port you \"listen\" on for incoming connections. Set it to 0 to turn "
          "listening off (you will receive no more incoming connections).",
          120, 720, 6645, 435);

    // Changing this box also changes chkNoPush on the downloads page and chkIgnoreFirewall on the
    // search page when the settings are applied.
    QGroupBox *firewall = c.fram_Conf[0] =
        frame(page, indexed("fram_Conf", 0), "Firewalled", 60, 3930, 6885, 1185);
    c.chkFirewall =
        captioned<QCheckBox>(firewall, "chkFirewall", "Firewalled", 120, 300, 1815, 255);
    label(c, firewall, 8,
          "If you are behind a firewall or cannot accept incoming connections for any other "
          "reason you should set this option.",
          120, 660, 6645, 435);
}

// Skins fill the upper half. Below them lie the display options, with the bandwidth frames nested
// inside.
void appearancePage(OptionsControls &c, QWidget *page)
{
    c.fram_Skin = frame(page, "fram_Skin", "Skins", 60, 90, 6855, 2985);
    c.chkSkin = captioned<QCheckBox>(c.fram_Skin, "chkSkin", "Enabled", 120, 300, 1500, 255);
    c.cmd_Change_Skin =
        button(c.fram_Skin, "cmd_Change_Skin", "Change Skin Folder", 120, 660, 2100, 375);
    c.cmd_Rescan_Skins =
        button(c.fram_Skin, "cmd_Rescan_Skins", "Rescan Skins", 120, 1110, 2100, 375);
    c.cmdGetSKinFromWeb =
        button(c.fram_Skin, "cmdGetSKinFromWeb", "Get More Skins", 120, 1560, 2100, 375);
    label(c, c.fram_Skin, 7,
          "Place all your skin bitmaps in your skins directory after unzipping them.", 120, 2085,
          3300, 555);
    c.lblCurrentSkin =
        captioned<QLabel>(c.fram_Skin, "lblCurrentSkin", "Current skin:", 3570, 300, 3165, 255);
    // It names a file of the skin folder: as it is named, never as markup.
    c.lblCurrentSkin->setTextFormat(Qt::PlainText);
    // The sub-folder list lies under the bitmap list, as designed.
    c.lst_Skins = place<QListWidget>(c.fram_Skin, "lst_Skins", 3570, 870, 2865, 1230);
    // Created after lst_Skins and larger than it, so it covers that list completely; swapping the
    // two lines would put the folders on top.
    c.file_Skin = place<QListWidget>(c.fram_Skin, "file_Skin", 3570, 600, 3165, 2040);
    // Hidden, but setSkinFolder still fills it with the same names as lst_Skins.
    c.dir_Skin = place<QListWidget>(c.fram_Skin, "dir_Skin", 2280, 660, 1200, 1230);
    c.dir_Skin->hide();

    c.framDisplay = frame(page, "framDisplay", "Display Options", 60, 3150, 6855, 1965);
    c.chkDoDNS =
        captioned<QCheckBox>(c.framDisplay, "chkDoDNS", "Look up hostnames ", 120, 300, 2400, 255);
    c.framBWMonitor =
        frame(c.framDisplay, "framBWMonitor", "Bandwidth Monitor", 2640, 150, 2310, 885);
    c.chkDisplayGraph =
        captioned<QCheckBox>(c.framBWMonitor, "chkDisplayGraph", "Enabled", 120, 270, 1500, 255);
    label(c, c.framBWMonitor, 24, "Maximum [KBps]", 120, 570, 1440, 255);
    c.txtGraphLimit = place<QLineEdit>(c.framBWMonitor, "txtGraphLimit", 1590, 525, 615, 315);
    // Radio buttons exclude each other among siblings, so the speed choice needs a frame of its
    // own, apart from the file size choice.
    c.framBWOption =
        frame(c.framDisplay, "framBWOption", "Bandwidth Speed Display", 120, 1080, 4830, 795);
    static const char *const speedCaptions[2] = {"Bytes per second (Bps)",
                                                 "Bits per second (bps) 8 bits in a byte"};
    // The index is the meaning: OptionsApplier takes button 1 as bits.
    for (int i = 0; i < 2; ++i) {
        c.optSpeedDisplay[size_t(i)] =
            captioned<QRadioButton>(c.framBWOption, indexed("optSpeedDisplay", i), speedCaptions[i],
                                    120, 240 + 255 * i, 4590, 255);
    }
    // It stands on the page, over the display frame's right end.
    c.framFileSize = frame(page, "framFileSize", "File Size Display", 5100, 3360, 1635, 1605);
    static const char *const sizeCaptions[3] = {"Bytes", "Kilobytes", "Megabytes"};
    // Button i stands for the FileSizeDisplay value i, so the captions must keep this order.
    for (int i = 0; i < 3; ++i) {
        c.optFileSize[size_t(i)] =
            captioned<QRadioButton>(c.framFileSize, indexed("optFileSize", i), sizeCaptions[i], 120,
                                    330 + 360 * i, 1395, 255);
    }
}

// A list with a text box and Add above it, Remove and Clear below.
struct ListGroup
{
    // The order of the fields is the order of the values that listGroup returns in braces.
    QLineEdit *text;
    QPushButton *add;
    QListWidget *list;
    QPushButton *remove;
    QPushButton *clear;
};

// Places the five controls by the size of the box, so that one layout serves the narrow host
// frames and the wider search frames. top is the text box's upper edge; the space above it is left
// for a caption or a check box.
ListGroup listGroup(QGroupBox *box, const QString &text, const QString &add, const QString &list,
                    const QString &remove, const QString &clear, int top)
{
    // The box knows its size in pixels; times 15 it is back in twips. 240 is the margin of 120 on
    // both sides, so a box 151 pixels wide leaves 2025.
    const int width = box->width() * 15 - 240;
    const int addWidth = 645;
    // Half of what remains after a gap of 60: for 2025 this is 982, the odd half being dropped.
    // Clear is placed from the right edge, so the gap takes up the difference.
    const int buttonWidth = (width - 60) / 2;
    const int listTop = top + 435;
    // Measured from the bottom: 375 for the buttons and 90 below them. A box 241 pixels high puts
    // them at 3150.
    const int buttonsTop = box->height() * 15 - 90 - 375;
    // Values in braces are evaluated from left to right, so the Tab key goes from the text box to
    // Add, the list, Remove and Clear. The list takes the height that is left: with top at 330 and
    // the buttons at 3150 it is 2295.
    return {place<QLineEdit>(box, text, 120, top, width - addWidth - 60, 315),
            button(box, add, "Add", 120 + width - addWidth, top - 30, addWidth, 375),
            place<QListWidget>(box, list, 120, listTop, width, buttonsTop - 90 - listTop),
            button(box, remove, "Remove", 120, buttonsTop, buttonWidth, 375),
            button(box, clear, "Clear", 120 + width - buttonWidth, buttonsTop, buttonWidth, 375)};
}

// The two upper frames share the listGroup layout; the lower one holds the check boxes that filter
// results.
void searchPage(OptionsControls &c, QWidget *page)
{
    c.framIgnoreExtensions =
        frame(page, "framIgnoreExtensions", "Search Results File Types", 60, 90, 3400, 3345);
    // 420 high, room for two lines, where the other check boxes have 255.
    c.chkIgnoreExtensions =
        captioned<QCheckBox>(c.framIgnoreExtensions, "chkIgnoreExtensions",
                             "Ignore results with these extensions", 120, 285, 3165, 420);
    // Needs the box at its final width, so it follows the placing.
    breakCaption(c.chkIgnoreExtensions);
    // The first controls start at 750 here, below the two-line check box, and at 330 in the spam
    // frame, which has none.
    const ListGroup ignored = listGroup(c.framIgnoreExtensions, "txtNewIgnoreExtension",
                                        "cmdAddIgnoreExtension", "lstIgnoreExtensions",
                                        "cmdRemoveIgnoreExtension", "cmdClearIgnoreExtension", 750);
    c.txtNewIgnoreExtension = ignored.text;
    c.cmdAddIgnoreExtension = ignored.add;
    c.lstIgnoreExtensions = ignored.list;
    c.cmdRemoveIgnoreExtension = ignored.remove;
    c.cmdClearIgnoreExtension = ignored.clear;
    // Three columns, as file extensions are short.
    columns(c.lstIgnoreExtensions, 3);

    c.framSpamList = frame(page, "framSpamList", "Search Spam List", 3540, 90, 3400, 3345);
    const ListGroup spam = listGroup(c.framSpamList, "txtNewSpam", "cmdAddNewSpam",
                                     "lstSpamSearches", "cmdRemoveSpam", "cmdClearSpam", 330);
    c.txtNewSpam = spam.text;
    c.cmdAddNewSpam = spam.add;
    c.lstSpamSearches = spam.list;
    c.cmdRemoveSpam = spam.remove;
    c.cmdClearSpam = spam.clear;

    c.framSearchCriteria =
        frame(page, "framSearchCriteria", "Search Results Criteria", 60, 3480, 6885, 1635);
    c.chkIgnoreFirewall = captioned<QCheckBox>(c.framSearchCriteria, "chkIgnoreFirewall",
                                               "Ignore firewalled servers", 120, 330, 3300, 255);
    c.chkIgnoreFull = captioned<QCheckBox>(c.framSearchCriteria, "chkIgnoreFull",
                                           "Ignore full servers", 120, 690, 3300, 255);
    c.chkShowMatchOnly = captioned<QCheckBox>(c.framSearchCriteria, "chkShowMatchOnly",
                                              "Only show exact matches", 120, 1050, 3300, 255);
    c.chkMandragore = captioned<QCheckBox>(c.framSearchCriteria, "chkMandragore",
                                           "Ignore known virii", 3600, 330, 3165, 255);
    // Ticked before OptionsActions connects to it, so its handler does not run for this.
    c.chkMandragore->setChecked(true);
}

// The private network word stands above the three host lists, whose frames are 2265 wide with gaps
// of 45.
void networkPage(OptionsControls &c, QWidget *page)
{
    c.Frame4 = frame(page, "Frame4", "Private Network", 60, 90, 6885, 1395);
    c.lbl_Private_Warning = captioned<QLabel>(
        c.Frame4, "lbl_Private_Warning",
        "Please see the helpfile for more information on the VPN function.", 120, 300, 6645, 255);
    label(c, c.Frame4, 15, "Network name", 120, 705, 1455, 255);
    c.txt_Conn_Str = place<QLineEdit>(c.Frame4, "txt_Conn_Str", 1620, 660, 1455, 315);
    c.txt_Conn_Str->setAlignment(Qt::AlignCenter);
    // Matches WordLength in OptionsActions, which ignores longer words.
    c.txt_Conn_Str->setMaxLength(8);
    c.cmd_Apply_New_Connects =
        button(c.Frame4, "cmd_Apply_New_Connects", "Apply ", 3240, 630, 1005, 375);
    c.cmd_Restore_Connects =
        button(c.Frame4, "cmd_Restore_Connects", "Reset", 4350, 630, 1005, 375);
    label(c, c.Frame4, 17, "Current network", 120, 1065, 1455, 255);
    c.lbl_Conn_Str = place<QLabel>(c.Frame4, "lbl_Conn_Str", 1620, 1065, 1455, 255);
    c.lbl_Conn_Str->setAlignment(Qt::AlignCenter);
    c.lbl_Conn_Str->setTextFormat(Qt::PlainText); // the word as typed, never as markup

    // From left to right the frames are saved, blocked and always allow, which is not the order of
    // the list indexes.
    c.fraHosts[0] = frame(page, indexed("fraHosts", 0), "Saved Hosts", 60, 1500, 2265, 3615);
    c.framBlockedIPs = frame(page, "framBlockedIPs", "Blocked Hosts", 2370, 1500, 2265, 3615);
    c.fraHosts[1] =
        frame(page, indexed("fraHosts", 1), "Always Allow Hosts", 4680, 1500, 2265, 3615);
    // Puts the frames into list order: blocked, always allow, saved. A wrong order here would show
    // one list's entries under another's title.
    const std::array<QGroupBox *, 3> boxes = {c.framBlockedIPs, c.fraHosts[1], c.fraHosts[0]};
    for (int i = 0; i < 3; ++i) {
        const ListGroup hosts = listGroup(boxes[size_t(i)], indexed("txtIP", i),
                                          indexed("cmdAddNewIP", i), indexed("lstIP", i),
                                          indexed("cmdRemoveIP", i), indexed("cmdClearIP", i), 330);
        // The same index goes into all five arrays, which lets HostListsPage connect the lists in
        // one loop.
        c.txtIP[size_t(i)] = hosts.text;
        c.cmdAddNewIP[size_t(i)] = hosts.add;
        c.lstIP[size_t(i)] = hosts.list;
        c.cmdRemoveIP[size_t(i)] = hosts.remove;
        c.cmdClearIP[size_t(i)] = hosts.clear;
    }
}

// The pages have the same width and nearly the same place, so they lie on top of one another.
QWidget *newPage(QWidget &dialog, int index, int left, int top, int height)
{
    auto *page = place<QWidget>(&dialog, indexed("picOptions", index), left, top, 7005, height);
    // Without its own background a page would let the panel and the pages below show through.
    page->setAutoFillBackground(true);
    return page;
}

} // namespace

namespace OptionsPages {

void build(QWidget &dialog, OptionsControls &c)
{
    // The strip's tabs stand in rows over the panel that the pages lie on.
    auto *panel = place<QFrame>(&dialog, "tbsOptionsPanel", 72, 12, 7248, 5892);
    // Created before the strip and the pages, so it stays behind them.
    panel->setFrameShape(QFrame::StyledPanel);
    c.tbsOptions = place<TabStrip>(&dialog, "tbsOptions", 72, 12, 7248, 300);
    for (const char *caption : TabCaptions)
        c.tbsOptions->addTab(QString::fromLatin1(caption));
    // Counts from 0: tab 4 goes with appearancePage in picOptions[4], so TabCaptions has to keep
    // the order of the pages.
    c.tbsOptions->setTabToolTip(4, "Change skins and other display options here");
    // Read after the tabs are added, so that rows they may have caused are counted.
    const int stripBottom = c.tbsOptions->geometry().bottom();
    // Moves the panel's top to the strip's lower edge and shortens it by as much, which keeps its
    // bottom in place to within a pixel.
    panel->setGeometry(panel->x(), stripBottom, panel->width(),
                       panel->geometry().bottom() - stripBottom);

    // The index sets both the object name and the place in the array, so the two must agree with
    // the page function called below.
    c.picOptions = {newPage(dialog, 0, 168, 612, 5130), newPage(dialog, 1, 168, 612, 5130),
                    newPage(dialog, 2, 180, 612, 5220), newPage(dialog, 3, 168, 612, 5130),
                    newPage(dialog, 4, 168, 630, 5130), newPage(dialog, 5, 168, 612, 5190),
                    newPage(dialog, 6, 168, 612, 5130)};
    // The pages must exist before they are filled, as their controls take them as parent.
    aboutPage(c, c.picOptions[0]);
    downloadsPage(c, c.picOptions[1]);
    sharedPage(c, c.picOptions[2]);
    connectionPage(c, c.picOptions[3]);
    appearancePage(c, c.picOptions[4]);
    searchPage(c, c.picOptions[5]);
    networkPage(c, c.picOptions[6]);

    // Children of the dialog, not of a page, so they stay in view on every tab. The ampersands
    // give Alt shortcuts, such as Alt+O for OK.
    c.cmdForum = button(&dialog, "cmdForum", "Forums", 90, 5940, 1095, 375);
    c.cmdOK = button(&dialog, "cmdOK", "&OK", 2712, 5940, 1095, 375);
    c.cmdCancel = button(&dialog, "cmdCancel", "&Cancel", 3888, 5940, 1095, 375);
    c.cmdApply = button(&dialog, "cmdApply", "&Apply", 5070, 5940, 1095, 375);
    c.cmdHelp = button(&dialog, "cmdHelp", "&Help", 6228, 5940, 1095, 375);
}

} // namespace OptionsPages
