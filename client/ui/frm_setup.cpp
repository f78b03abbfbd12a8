/*
 * Runs a five-page setup wizard: licence, connection, downloads, shared files, done. The
 * constructor builds the pages as group boxes lying on one another, fills them from the globals,
 * sizes them and shows the first; next() and back() then move by the step name that showPage()
 * stores in m_step. Leaving the downloads page goes through checkFolders(), a chain of callbacks
 * that may ask questions and create folders before the next page appears. Choices stay in the
 * widgets until finish() copies them to the globals, has them written and emits completed().
 * Declining the licence emits declined() and writes no settings.
 */
#include "frm_setup.h"

#include "cinifile.h"
#include "clibrary.h"
#include "folderacceptance.h"
#include "globals.h"
#include "heldfolder.h"
#include "makefolder.h"
#include "setuppresets.h"
#include "sharedlists.h"
#include "twips.h"
#include "urlopener.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The designed measures, in twips.
constexpr int DesignWidth = 6675;
constexpr int DesignHeight = 4680;
// The measures add up to the design size: 60 + 6555 + 60 = 6675 across, and 120 + 4005 + 90 + 375
// + 90 = 4680 down. placePages() adds them up in the same way, so a change to one of them should
// keep these sums.
constexpr int PageLeft = 60;
constexpr int PageTop = 120;
constexpr int PageWidth = 6555;
constexpr int PageHeight = 4005;
constexpr int ButtonGap = 90;
constexpr int ButtonWidth = 1575;
constexpr int ButtonHeight = 375;

// The last sentence quotes the captions that showPage() puts on the two buttons for the licence
// page; change them together. The text is decoded as UTF-8 when it is loaded.
const char *const Agreement =
    "Corvalen End-User Agreement\n\n"
    "Corvalen lets you share files with other people on an open file-sharing network and "
    "fetch files that they share.\n\n"
    "1. You alone decide which folders you share. Share only files that you have the right to "
    "give to others.\n"
    "2. Files you download come from other users whom nobody has checked. Fetch and open them "
    "at your own risk.\n"
    "3. Corvalen is provided as it is, without any warranty. Its makers are not liable for "
    "any damage or loss that comes from using it.\n"
    "4. You may use and pass on Corvalen freely, provided you pass on this agreement with "
    "it.\n\n"
    "Click \"I Accept\" to go on setting up Corvalen, or \"I Don't Accept\" to leave it.";

// Word wrap makes the label's height depend on its width, which is why placePages() asks the pages
// for heightForWidth() as well as for their minimum size.
QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A folder as it is named, never as markup.
QLabel *pathLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // With the Ignored policy the layout disregards how wide the text is. Otherwise a long path
    // would raise the page's minimum width, and placePages() would widen every page and the window
    // with it.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the extension
    // box could press one of them, such as the button that leaves the page.
    b->setAutoDefault(false);
    return b;
}

// The texts come in row order, and an empty list gives an empty result. finish() stores them in
// this order.
QStringList entries(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// An entry equal to the text, letter case counting.
bool ListContains(const QListWidget *list, const QString &text)
{
    return entries(list).contains(text, Qt::CaseSensitive);
}

void removeSelected(QListWidget *list)
{
    // Goes from the last row up because takeItem() moves the later rows down by one. With rows 1
    // and 2 selected, an upward count would remove row 1, find the old row 2 now at 1 and step
    // past it. takeItem() also hands the item over to the caller, hence the delete.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->item(i)->isSelected())
            delete list->takeItem(i);
    }
}

} // namespace

// The window hints ask for a title bar without a close button; closeEvent() and reject() refuse
// the other ways of closing.
frm_Setup::frm_Setup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frm_Setup"));
    setWindowTitle(QStringLiteral("Corvalen Setup"));
    setWindowModality(Qt::WindowModal);

    buildLicensePage();
    buildConnectionPage();
    buildDownloadsPage();
    buildSharedPage();
    buildDonePage();

    cmdBad = button("cmdBad", QStringLiteral("I Don't Accept"), this);
    cmd_Next = button("cmd_Next", QStringLiteral("I Accept"), this);
    connect(cmd_Next, &QPushButton::clicked, this, &frm_Setup::next);
    connect(cmdBad, &QPushButton::clicked, this, &frm_Setup::back);

    // The order matters: loadSettings() writes into controls of every page, placePages() measures
    // the filled pages and both step buttons, and showPage() comes last to leave just the licence
    // visible and set the first step.
    loadSettings();
    placePages();
    showPage(Page::License);
}

// The page is a child of the dialog but sits in no layout of it; placePages() gives it its
// geometry.
QGroupBox *frm_Setup::makePage(const char *name, const QString &caption)
{
    auto *page = new QGroupBox(caption, this);
    page->setObjectName(QLatin1String(name));
    return page;
}

void frm_Setup::buildLicensePage()
{
    QGroupBox *page = makePage("framLicense", QStringLiteral("License Agreement"));
    txtLicense = new QPlainTextEdit(page);
    txtLicense->setObjectName(QStringLiteral("txtLicense"));
    txtLicense->setReadOnly(true);
    txtLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(txtLicense);
    // Each build function must fill its own slot: placePages() and showPage() go through the whole
    // array without testing for null.
    m_pages[int(Page::License)] = page;
}

void frm_Setup::buildConnectionPage()
{
    QGroupBox *page = makePage("frm_Conn", QStringLiteral("Your Connection"));
    cmb_Speed = new QComboBox(page);
    cmb_Speed->setObjectName(QStringLiteral("cmb_Speed"));
    // The rows must keep the order of SetupPresets::Speeds, since finish() passes the row number
    // to ApplyConnectionPreset(). The speed itself travels as the row's item data, so finish()
    // needs no second lookup.
    for (const SetupPresets::SpeedPreset &preset : SetupPresets::Speeds)
        cmb_Speed->addItem(QLatin1String(preset.entry), preset.connectionSpeed);
    chkFirewall = new QCheckBox(QStringLiteral("Firewalled"), page);
    chkFirewall->setObjectName(QStringLiteral("chkFirewall"));

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Please select the best choice for your network connection.  Setting "
                       "this incorrectly may negatively affect your performance."),
        page));
    layout->addWidget(cmb_Speed, 0, Qt::AlignLeft);
    layout->addSpacing(tw(240));
    layout->addWidget(wrappedLabel(
        QStringLiteral("If you are behind a firewall or cannot accept incoming connections "
                       "for any other reason you should check Firewalled."),
        page));
    layout->addWidget(chkFirewall);
    layout->addStretch();
    m_pages[int(Page::Connection)] = page;
}

void frm_Setup::buildDownloadsPage()
{
    QGroupBox *page = makePage("frm_Download", QStringLiteral("Your Downloads"));
    // These two labels hold the chosen folders until finish(); checkFolders() reads them from here
    // too.
    lbl_Download_Path = pathLabel("lbl_Download_Path", page);
    lblTempPath = pathLabel("lblTempPath", page);
    QPushButton *cmd_download = button("cmd_download", QStringLiteral("Change Folder"), page);
    QPushButton *cmdSetTempPath = button("cmdSetTempPath", QStringLiteral("Change Folder"), page);
    connect(cmd_download, &QPushButton::clicked, this, [this] {
        // The chooser opens at the folder now shown. A cancelled choice or a path that is not
        // accepted leaves the label as it was.
        chooseFolder(lbl_Download_Path->text(), [this](const QString &path) {
            if (FolderAcceptance::accept(path, FolderAcceptance::Use::Download))
                lbl_Download_Path->setText(path);
        });
    });
    connect(cmdSetTempPath, &QPushButton::clicked, this, [this] {
        chooseFolder(lblTempPath->text(), [this](const QString &path) {
            if (FolderAcceptance::accept(path, FolderAcceptance::Use::Temporary))
                lblTempPath->setText(path);
        });
    });

    auto *layout = new QGridLayout(page);
    layout->addWidget(wrappedLabel(QStringLiteral("Please select the folder you wish to "
                                                  "downloads to be saved to when they are "
                                                  "complete."),
                                   page),
                      0, 0, 1, 2);
    layout->addWidget(cmd_download, 1, 0);
    layout->addWidget(lbl_Download_Path, 1, 1);
    layout->addWidget(wrappedLabel(QStringLiteral("Set the folder where your downloads are "
                                                  "saved to until they are completed."),
                                   page),
                      2, 0, 1, 2);
    layout->addWidget(cmdSetTempPath, 3, 0);
    layout->addWidget(lblTempPath, 3, 1);
    layout->addWidget(boldLabel(QStringLiteral("These two folders must be on the same "
                                               "filesystem "),
                                page),
                      4, 0, 1, 2);
    layout->addWidget(boldLabel(QStringLiteral("Example: ~/Corvalen Downloads and ~/Corvalen "
                                               "Temp"),
                                page),
                      5, 0, 1, 2);
    // The path labels ask for no width of their own, so column 1 has to stretch to give them the
    // room beside the buttons. Row 6 is empty and takes up the spare height, keeping the rows
    // above together.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);
    m_pages[int(Page::Downloads)] = page;
}

void frm_Setup::buildSharedPage()
{
    QGroupBox *page = makePage("frm_upload", QStringLiteral("Your Shared Files"));
    lstShare = new QListWidget(page);
    lstShare->setObjectName(QStringLiteral("lstShare"));
    lstShare->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstExt = new QListWidget(page);
    lstExt->setObjectName(QStringLiteral("lstExt"));
    lstExt->setSelectionMode(QAbstractItemView::ExtendedSelection);
    txt_Ext = new QLineEdit(page);
    txt_Ext->setObjectName(QStringLiteral("txt_Ext"));
    QPushButton *cmd_Add_Share_Folder =
        button("cmd_Add_Share_Folder", QStringLiteral("Add Folder"), page);
    QPushButton *cmdRemoveSharedDirectory =
        button("cmdRemoveSharedDirectory", QStringLiteral("Remove"), page);
    QPushButton *cmdAddExt = button("cmdAddExt", QStringLiteral("Add"), page);
    QPushButton *cmdRemoveExt = button("cmdRemoveExt", QStringLiteral("Remove"), page);
    // Button 0 shares all files and button 1 the listed types. The group keeps one of them
    // checked, so finish() can read button 0 alone.
    auto *shareGroup = new QButtonGroup(this);
    const QString shareCaptions[2] = {QStringLiteral("Share All Files"),
                                      QStringLiteral("Share Only Specified Types")};
    for (int i = 0; i < 2; ++i) {
        opt_share[i] = new QRadioButton(shareCaptions[i], page);
        opt_share[i]->setObjectName(QStringLiteral("opt_share(%1)").arg(i));
        shareGroup->addButton(opt_share[i], i);
    }
    // Checked before the connection below is made, so no signal reaches txt_Ext here. It needs
    // none: a new line edit is enabled, which already fits this choice.
    opt_share[1]->setChecked(true);
    // The type box is for typing while only listed types are shared.
    connect(opt_share[1], &QRadioButton::toggled, txt_Ext, &QLineEdit::setEnabled);

    connect(cmd_Add_Share_Folder, &QPushButton::clicked, this, [this] {
        // Beside the folder shared last.
        const QString last =
            lstShare->count() > 0 ? lstShare->item(lstShare->count() - 1)->text() : QString();
        // With no folder in the list the start is empty, and chooseFolder() falls back to the
        // program folder. A folder already listed is not added a second time.
        chooseFolder(last, [this](const QString &path) {
            if (FolderAcceptance::accept(path, FolderAcceptance::Use::Shared) &&
                !ListContains(lstShare, path))
                lstShare->addItem(path);
        });
    });
    connect(cmdRemoveSharedDirectory, &QPushButton::clicked, this,
            [this] { removeSelected(lstShare); });
    connect(cmdRemoveExt, &QPushButton::clicked, this, [this] { removeSelected(lstExt); });
    connect(cmdAddExt, &QPushButton::clicked, this, &frm_Setup::addExtension);

    // Without the fixed policy the buttons in a column would be stretched to the width of its
    // widest member.
    for (QPushButton *b : {cmd_Add_Share_Folder, cmdRemoveSharedDirectory, cmdAddExt, cmdRemoveExt})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    txt_Ext->setMaximumWidth(tw(1500));
    auto *folderButtons = new QVBoxLayout;
    folderButtons->addWidget(cmd_Add_Share_Folder);
    folderButtons->addWidget(cmdRemoveSharedDirectory);
    folderButtons->addStretch();
    auto *typeButtons = new QVBoxLayout;
    typeButtons->addWidget(opt_share[0]);
    typeButtons->addWidget(opt_share[1]);
    auto *typeEntry = new QHBoxLayout;
    typeEntry->addWidget(txt_Ext);
    typeEntry->addWidget(cmdAddExt);
    typeButtons->addLayout(typeEntry);
    typeButtons->addWidget(cmdRemoveExt, 0, Qt::AlignRight);
    typeButtons->addStretch();

    auto *layout = new QGridLayout(page);
    layout->addWidget(
        wrappedLabel(QStringLiteral("1.  Please add the folders that contain files you wish to "
                                    "share.  The subfolders of selected folders are "
                                    "automatically included. Your download directory is shared "
                                    "by default."),
                     page),
        0, 0, 1, 2);
    layout->addLayout(folderButtons, 1, 0);
    layout->addWidget(lstShare, 1, 1);
    layout->addWidget(
        wrappedLabel(QStringLiteral("2.  Please choose whether you wish to share all folders "
                                    "in the shared directories or only specific filetypes."),
                     page),
        2, 0, 1, 2);
    layout->addLayout(typeButtons, 3, 0);
    layout->addWidget(lstExt, 3, 1);
    layout->setColumnStretch(1, 1);
    m_pages[int(Page::Shared)] = page;
}

void frm_Setup::buildDonePage()
{
    QGroupBox *page = makePage("frm_done", QStringLiteral("Thank You"));
    cmdGotoSite = button("cmdGotoSite", QStringLiteral("Go to the Corvalen Online Help"), page);
    // The address is built from the settings at the moment of the click. loadSettings() enables
    // the button by the same helpUrl(), so it starts disabled when there is no usable site.
    connect(cmdGotoSite, &QPushButton::clicked, this,
            [] { UrlOpener::open(helpUrl(globals().WebSite)); });

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(
        QStringLiteral("You have completed setting up Corvalen, some settings will now be "
                       "configured based on your choices. More options are available, to view "
                       "them click the options button or press F8."),
        page));
    layout->addWidget(wrappedLabel(QStringLiteral("For more about Corvalen and help with it, "
                                                  "visit the online help on the Corvalen web "
                                                  "site."),
                                   page));
    layout->addWidget(cmdGotoSite, 0, Qt::AlignHCenter);
    layout->addWidget(
        wrappedLabel(QStringLiteral("When you click Done, Corvalen will start."), page));
    layout->addStretch();
    m_pages[int(Page::Done)] = page;
}

// The pages lie on one another at their designed place, the step buttons below them; a page
// whose texts need more room than designed (a larger font) makes all of them larger.
void frm_Setup::placePages()
{
    // Starts at the design size and only grows, so the largest need among the pages sets the size
    // of all. Width is settled in a loop of its own, because the wrapped height measured below
    // holds only for the final width.
    QSize page(tw(PageWidth), tw(PageHeight));
    for (QGroupBox *p : m_pages)
        page.setWidth(std::max(page.width(), p->minimumSizeHint().width()));
    // Wrapped texts take the height they need at that width; the controls keep theirs.
    for (QGroupBox *p : m_pages) {
        page.setHeight(std::max(page.height(), p->minimumSizeHint().height()));
        if (p->hasHeightForWidth())
            page.setHeight(std::max(page.height(), p->heightForWidth(page.width())));
    }
    for (QGroupBox *p : m_pages)
        p->setGeometry(tw(PageLeft), tw(PageTop), page.width(), page.height());

    const int buttonTop = tw(PageTop) + page.height() + tw(ButtonGap);
    QSize buttonSize(tw(ButtonWidth), tw(ButtonHeight));
    for (const QPushButton *b : {cmdBad, cmd_Next}) {
        // showPage() changes the captions later but the geometry is set once, so both buttons are
        // measured for these long captions as well as for the ones they bear now. The height of 0
        // leaves the height to the design value and sizeHint(). Both buttons end up the same size.
        for (const QString &caption : {QStringLiteral("I Don't Accept"), QStringLiteral("Done")})
            buttonSize = buttonSize.expandedTo(
                QSize(b->fontMetrics().horizontalAdvance(caption) + tw(300), 0));
        buttonSize = buttonSize.expandedTo(b->sizeHint());
    }
    cmdBad->setGeometry(tw(PageLeft), buttonTop, buttonSize.width(), buttonSize.height());
    // Aligned to the page's right edge: at the design measures 60 + 6555 - 1575 = 5040 twips.
    cmd_Next->setGeometry(tw(PageLeft) + page.width() - buttonSize.width(), buttonTop,
                          buttonSize.width(), buttonSize.height());
    // The size is fixed because the pages and buttons are placed by hand and would not follow a
    // resize. It has to be set before the centring below, which reads size().
    setFixedSize(std::max(tw(DesignWidth), tw(PageLeft) * 2 + page.width()),
                 std::max(tw(DesignHeight), buttonTop + buttonSize.height() + tw(ButtonGap)));

    // Centres on the area left free by panels and taskbars. Without a primary screen the position
    // is left to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), size());
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
}

// Meant to run once, from the constructor: addItems() appends, so a second call would list every
// folder and extension twice.
void frm_Setup::loadSettings()
{
    const Globals &g = globals();
    txtLicense->setPlainText(QString::fromUtf8(Agreement));
    cmb_Speed->setCurrentIndex(0);
    lbl_Download_Path->setText(g.DownloadsDirectory);
    lblTempPath->setText(g.TempDirectory);
    lstShare->addItems(cLibrary::splitSetting(g.SharedDirectories));
    lstExt->addItems(cLibrary::splitSetting(g.SharedExtensions));
    cmdGotoSite->setEnabled(!helpUrl(g.WebSite).isEmpty());
}

// Gives the help page below the web site's address, or an empty QUrl when there is none to open.
// Strict parsing refuses malformed text instead of repairing it, and the host test refuses text
// without a host, such as a bare word, which parses as a relative path. A slash is added only if
// missing: the path "/app" and the path "/app/" both give "/app/helpfile/index.phtml", and an
// empty path gives "/helpfile/index.phtml".
QUrl frm_Setup::helpUrl(const QString &webSite)
{
    if (webSite.trimmed().isEmpty())
        return QUrl();
    QUrl url(webSite.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("helpfile/index.phtml"));
    return url;
}

void frm_Setup::showPage(Page page)
{
    // The 5 is the number of pages; a new page needs this bound, the steps table and m_pages
    // extended together.
    for (int i = 0; i < 5; ++i)
        m_pages[i]->setVisible(i == int(page));
    // Indexed by the Page value, so the order must follow that enum. next(), back() and
    // ensureFolder() compare m_step with these same strings; a name changed here alone would leave
    // its page with buttons that do nothing.
    static const char *const steps[] = {"license", "conn", "down", "up", "done"};
    m_step = QLatin1String(steps[int(page)]);
    cmd_Next->setText(page == Page::License ? QStringLiteral("I Accept")
                      : page == Page::Done  ? QStringLiteral("Done")
                                            : QStringLiteral("Next"));
    cmdBad->setText(page == Page::License ? QStringLiteral("I Don't Accept")
                                          : QStringLiteral("Back"));
}

// Every step but two simply shows the following page. From "down" the move is left to
// checkFolders(), which may stay on the page, and "done" ends the wizard.
void frm_Setup::next()
{
    if (m_step == QLatin1String("license"))
        showPage(Page::Connection);
    else if (m_step == QLatin1String("conn"))
        showPage(Page::Downloads);
    else if (m_step == QLatin1String("down"))
        checkFolders();
    else if (m_step == QLatin1String("up"))
        showPage(Page::Done);
    else if (m_step == QLatin1String("done"))
        finish();
}

// On the licence page the button means refusal: it only emits declined() and leaves the dialog
// open, so whoever receives the signal has to end it. Elsewhere it goes one page back, and what
// was entered stays in the widgets.
void frm_Setup::back()
{
    if (m_step == QLatin1String("license"))
        emit declined();
    else if (m_step == QLatin1String("conn"))
        showPage(Page::License);
    else if (m_step == QLatin1String("down"))
        showPage(Page::Connection);
    else if (m_step == QLatin1String("up"))
        showPage(Page::Downloads);
    else if (m_step == QLatin1String("done"))
        showPage(Page::Shared);
}

// Moves on to the shared page only if both folders pass the checks and exist or can be created.
// Any refusal, or a No to a question, leaves the downloads page showing, and the next click starts
// again from the top.
void frm_Setup::checkFolders()
{
    const QString download = lbl_Download_Path->text();
    const QString temporary = lblTempPath->text();
    if (const std::optional<Prompt::Question> refusal =
            SetupFolders::refusal(download, temporary)) {
        Prompt::ask(*refusal);
        return;
    }
    // The folders offered at first are defaults made from the data folder's and the desktop's
    // names, which the settings may not keep either.
    if (!FolderAcceptance::accept(download, FolderAcceptance::Use::Download) ||
        !FolderAcceptance::accept(temporary, FolderAcceptance::Use::Temporary))
        return;
    // Nested because ensureFolder() can return before its question is answered; the temporary
    // folder is looked at only once the download folder is there. The paths are captured by value
    // since these callbacks may outlive this call. Example: if the download folder exists and the
    // temporary one does not, the first callback runs at once and the second waits for a Yes.
    ensureFolder(SetupFolders::Folder::Download, download, [this, download, temporary] {
        ensureFolder(SetupFolders::Folder::Temporary, temporary, [this, download] {
            // Puts the download folder among the shared ones. Passing this page again after going
            // back adds no duplicate, and a folder not accepted for sharing is left out without
            // holding up the page change.
            if (FolderAcceptance::accept(download, FolderAcceptance::Use::Shared) &&
                !ListContains(lstShare, download))
                lstShare->addItem(download);
            showPage(Page::Shared);
        });
    });
}

// Calls then at once if the path exists, or later if the user agrees and the folder is made; in
// all other cases it is never called. The callers' callbacks hold a plain this, which works
// because the later call comes after the test of self.
void frm_Setup::ensureFolder(SetupFolders::Folder which, const QString &path,
                             const std::function<void()> &then)
{
    const QString folder = SetupFolders::withoutTrailingSlash(path);
    if (QFileInfo::exists(HeldFolder::reachablePath(folder))) {
        then();
        return;
    }
    // Becomes null if the dialog is destroyed while the question is open.
    QPointer<frm_Setup> self(this);
    Prompt::ask(SetupFolders::createQuestion(which), [self, which, folder, then](auto answer) {
        // The page may have been left while the question was open.
        if (!self || self->m_step != QLatin1String("down") || answer != Prompt::Answer::Yes)
            return;
        // makeFolder() returns a value only on failure, the reason to show; no value means that
        // the folder was made.
        if (const std::optional<QString> reason = makeFolder(folder)) {
            Prompt::ask(SetupFolders::cannotCreate(which, *reason));
            return;
        }
        then();
    });
}

// Calls chosen with a non-empty path only, so a cancelled dialog changes nothing. As the answer
// may come after the dialog is gone, self is tested first; the callbacks passed in use the
// dialog's widgets.
void frm_Setup::chooseFolder(const QString &start,
                             const std::function<void(const QString &)> &chosen)
{
    QPointer<frm_Setup> self(this);
    Prompt::PathQuestion question;
    question.kind = Prompt::PathQuestion::Kind::Folder;
    question.title = QStringLiteral("Select a folder:");
    question.folder = start.isEmpty() ? globals().ProgramFolder : start;
    Prompt::choosePath(question, [self, chosen](const std::optional<QString> &path) {
        if (self && path && !path->isEmpty())
            chosen(*path);
    });
}

void frm_Setup::addExtension()
{
    // An empty result means there is nothing to add. The typed text stays in the box either way.
    const QString extension = SharedLists::extensionToAdd(entries(lstExt), txt_Ext->text());
    if (!extension.isEmpty())
        lstExt->addItem(extension);
}

// Copies the choices to the globals, stores them and ends the dialog. WriteSetupOptions() takes no
// arguments, so the globals have to be complete before it is called.
void frm_Setup::finish()
{
    Globals &g = globals();
    SetupPresets::ApplyConnectionPreset(g, cmb_Speed->currentIndex(), chkFirewall->isChecked());
    // Set after the preset, so the speed of the chosen row is what stands whatever the preset put
    // there.
    g.ConnectionSpeed = cmb_Speed->currentData().toInt();
    // Two folders "/a" and "/b" are stored as "/a;/b"; loadSettings() takes such a text apart
    // again through splitSetting().
    g.SharedDirectories = entries(lstShare).join(QLatin1Char(';'));
    g.SharedExtensions = entries(lstExt).join(QLatin1Char(';'));
    g.DownloadsDirectory = lbl_Download_Path->text();
    g.TempDirectory = lblTempPath->text();
    g.ShareAllFileTypes = opt_share[0]->isChecked();
    cIniFile::instance().WriteSetupOptions();
    // Set before accept(), so that a close event arriving as the dialog ends is let through by
    // closeEvent(). completed() comes last, when the dialog is already hidden with its result set.
    m_finished = true;
    accept();
    emit completed();
}

void frm_Setup::closeEvent(QCloseEvent *event)
{
    // The close box and Alt+F4 are refused: the wizard ends by Done or by declining.
    if (m_finished)
        event->accept();
    else
        event->ignore();
}

// QDialog answers Esc by calling reject(), whose own version would hide the dialog. With the empty
// body a call from elsewhere has no effect either, so after declined() the dialog must be ended
// some other way.
void frm_Setup::reject()
{
    // Esc is refused the same way.
}
