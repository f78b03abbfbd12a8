/*
 * Edits the checker's mailboxes and general settings in three tab pages, with no way to cancel:
 * choosing another mailbox stores the one shown, and closing stores that mailbox and the general
 * settings. The constructor builds the pages, has their captions loaded, fits the layout to the
 * texts and then calls load. One set of fields serves all the mailboxes, and m_shownMailbox tells
 * whose values they hold, so storeShownMailbox must run before the fields are filled again.
 */
#include "cconfigdialog.h"

#include "captionfit.h"
#include "cmailchecker.h"
#include "configtext.h"
#include "filefailure.h"
#include "framefit.h"
#include "loadresstrings.h"
#include "prompt.h"
#include "traypictures.h"
#include "twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>

namespace {

const QString FolderPrompt = QStringLiteral("Wählen Sie bitte, bitte einen Ordner:");

// The parent owns the control. The name is needed for layout too: CaptionFit passes over controls
// without one, so an unnamed control would stay put while its neighbours move.
template <typename Control> Control *place(QWidget *parent, const char *name, const QRect &where)
{
    auto *control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(where);
    return control;
}

// Works for any control with setText, such as labels, check boxes and push buttons. A group box
// has a title instead, hence frame below.
template <typename Control>
Control *captioned(QWidget *parent, const char *name, const QString &caption, const QRect &where)
{
    auto *control = place<Control>(parent, name, where);
    control->setText(caption);
    return control;
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, const QRect &where)
{
    auto *box = place<QGroupBox>(parent, name, where);
    box->setTitle(caption);
    return box;
}

// French sets a blank before a colon: a caption that wraps keeps its colon with the last word.
QString colonKeptWithWord(const QString &caption)
{
    static const QRegularExpression blanksBeforeColon(QStringLiteral(" +(?=:)"));
    return QString(caption).replace(blanksBeforeColon, QString(QChar::Nbsp));
}

// A check box two lines high breaks its caption at the last blank when it is too wide.
void breakCaption(QCheckBox *box)
{
    QString text = colonKeptWithWord(box->text());
    const int textWidth = box->fontMetrics().horizontalAdvance(text);
    // The size hint less the text is what the box mark and its spacing take. With a width of 78, a
    // hint of 110 and a text of 90, that is 20, which leaves 58 for the text, so the caption is
    // broken.
    const int room = box->width() - (box->sizeHint().width() - textWidth);
    const qsizetype blank = text.lastIndexOf(u' ');
    // Without a blank the index is -1, and a blank at 0 would leave an empty first line; neither
    // is broken. The no-break space before a colon does not count as a blank here.
    if (blank > 0 && textWidth > room)
        box->setText(text.replace(blank, 1, u'\n'));
}

// A tab's page, at the size its controls were laid out for.
QWidget *newPage(const char *name)
{
    // Made without a parent, since addTab hands the page to the tab widget, which then owns it.
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    page->resize(Twips::pixels(4635), Twips::pixels(3795));
    return page;
}

// A check box that shows only its box.
QCheckBox *boxOnly(QWidget *parent, const char *name, const QRect &where)
{
    // The words stand in a label of their own next to the box, where they can be aligned or
    // wrapped apart from it.
    return place<QCheckBox>(parent, name, where);
}

} // namespace

cConfigDialog::cConfigDialog(cMailChecker &checker, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_checker(checker)
{
    // The dialog deletes itself after closing, so it must be created with new, and callbacks that
    // may outlive it need a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("res132"));
    setWindowIcon(TrayPictures::icon(cTrayIcons::IconIdle));
    // The layout is made for an 8-point dialog font.
    QFont small = font();
    // Set before the captions are measured, as breakCaption and CaptionFit use each control's own
    // font, which it inherits from here.
    small.setPixelSize(10);
    setFont(small);
    resize(Twips::pixels(5025), Twips::pixels(4905));

    m_tabs = place<QTabWidget>(this, "TabStrip1", Twips::rect(105, 105, 4845, 4320));
    m_tabs->addTab(buildMailboxesPage(), QStringLiteral("res101"));
    m_tabs->addTab(buildGeneral1Page(), QStringLiteral("res110"));
    m_tabs->addTab(buildGeneral2Page(), QStringLiteral("res126"));
    auto *ok = captioned<QPushButton>(this, "cmdOk", QStringLiteral("res131"),
                                      Twips::rect(3885, 4515, 1065, 330));
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    // Needs all the pages in place, and must precede the measuring below, which works from the
    // texts the controls carry at that moment.
    LoadResStrings(this, checker.Texts());
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->wordWrap())
            label->setText(colonKeptWithWord(label->text()));
    }
    // Comes before the fitting: broken in two, the caption needs just the width of its longer
    // line, so it is less likely to widen the whole layout.
    breakCaption(m_replaySound);
    // The port box must show five digits whole, whatever font is in use.
    CaptionFit::fitCaptions(this, {{m_port, QStringLiteral("65535")}});
    FrameFit::fitFrames(this);
    // Its controls stand where they were placed, so a larger window would only add empty
    // room; and a window manager offers no maximise box for a window of one size.
    setFixedSize(size());
    load();
    // The centre of the free screen area less the window's own centre gives the top left corner.
    // Without a screen the position is left to the system.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget *cConfigDialog::buildMailboxesPage()
{
    QWidget *page = newPage("fraMailboxes");
    QGroupBox *mailboxes =
        frame(page, "Frame2", QStringLiteral("res102"), Twips::rect(105, 210, 1170, 3480));
    m_mailboxButtons = new QButtonGroup(this);
    // The button's id is the mailbox index, while its caption counts from 1: id 3 reads "4" and
    // sits at 315 + 315 * 3 = 1260. Option1Click relies on the id.
    for (int i = 0; i < cMailChecker::MailboxCount; ++i) {
        auto *option = new QRadioButton(QString::number(i + 1), mailboxes);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setGeometry(Twips::rect(210, 315 + 315 * i, 855, 225));
        m_mailboxButtons->addButton(option, i);
    }
    m_picture = place<QLabel>(page, "pMailbox", Twips::rect(2835, 420, 540, 540));

    captioned<QLabel>(page, "Label5", QStringLiteral("res103"), Twips::rect(1470, 1155, 1275, 225));
    m_name = place<QLineEdit>(page, "MailBoxName", Twips::rect(2835, 1155, 1590, 285));
    captioned<QLabel>(page, "Label1", QStringLiteral("res104"), Twips::rect(1470, 1575, 1275, 225));
    m_user = place<QLineEdit>(page, "User", Twips::rect(2835, 1575, 1590, 285));
    captioned<QLabel>(page, "Label2", QStringLiteral("res105"), Twips::rect(1470, 1995, 1380, 225));
    m_password = place<QLineEdit>(page, "Password", Twips::rect(2835, 1995, 1590, 285));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    captioned<QLabel>(page, "Label3", QStringLiteral("res106"), Twips::rect(1470, 2415, 1275, 225));
    m_host = place<QLineEdit>(page, "RemoteHost", Twips::rect(2835, 2415, 1590, 285));
    captioned<QLabel>(page, "Label4", QStringLiteral("res107"), Twips::rect(1470, 2835, 1380, 225));
    m_port = place<QLineEdit>(page, "RemotePort", Twips::rect(2835, 2835, 435, 285));
    auto *enabledLabel = captioned<QLabel>(page, "Label6", QStringLiteral("res108"),
                                           Twips::rect(3360, 2880, 765, 225));
    // CaptionFit keeps the right edge of a right-aligned label and lets it grow leftwards, so the
    // words stay beside the check box.
    enabledLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_enabled = boxOnly(page, "chkEnabled", Twips::rect(4200, 2880, 225, 225));
    auto *lastMailLabel = captioned<QLabel>(page, "Label10", QStringLiteral("res109"),
                                            Twips::rect(1470, 3255, 2610, 435));
    // Wrapping also takes the label out of CaptionFit's measuring, and makes the constructor bind
    // its colon to the last word.
    lastMailLabel->setWordWrap(true);
    m_lastMail = boxOnly(page, "chkLastMail", Twips::rect(4200, 3360, 225, 225));

    // A change of choice is reported twice, for the button going off and for the one going on.
    // Acting on both would also show the mailbox being left. The toggled signal is used rather
    // than a click so that setChecked in load gets here too.
    connect(m_mailboxButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            Option1Click(id);
    });
    return page;
}

QWidget *cConfigDialog::buildGeneral1Page()
{
    QWidget *page = newPage("fraGeneral1");
    // Controls inside a group box are placed relative to the box, not to the page.
    QGroupBox *interval =
        frame(page, "Frame6", QStringLiteral("res111"), Twips::rect(105, 210, 2010, 540));
    captioned<QLabel>(interval, "Label7", QStringLiteral("res112"),
                      Twips::rect(105, 210, 645, 225));
    m_interval = place<QLineEdit>(interval, "txtInterval", Twips::rect(840, 210, 435, 240));
    m_interval->setAlignment(Qt::AlignCenter);
    captioned<QLabel>(interval, "Label8", QStringLiteral("min."), Twips::rect(1365, 210, 540, 225));

    QGroupBox *tray =
        frame(page, "Frame5", QStringLiteral("res113"), Twips::rect(2415, 210, 2115, 540));
    m_advancedTray = captioned<QCheckBox>(tray, "chkAdvancedTrayIcon", QStringLiteral("res114"),
                                          Twips::rect(105, 210, 1695, 225));

    QGroupBox *doubleClick =
        frame(page, "Frame3", QStringLiteral("res115"), Twips::rect(105, 840, 4425, 750));
    m_doubleClick =
        place<QComboBox>(doubleClick, "cmbDoubleClick", Twips::rect(105, 315, 4215, 330));
    // The order is the stored format: DoubleClick holds the index, so the first entry is 0 and the
    // third 2. Reordering would change the meaning of saved settings.
    m_doubleClick->addItems(
        {QStringLiteral("res122"), QStringLiteral("res123"), QStringLiteral("res124")});

    // The same caption in every language.
    QGroupBox *notify =
        frame(page, "Frame4", QStringLiteral("Notify Options"), Twips::rect(120, 1680, 4425, 1275));
    m_playSound = captioned<QCheckBox>(notify, "chkPlaySound", QStringLiteral("res117"),
                                       Twips::rect(210, 315, 1485, 225));
    m_soundFile = place<QLineEdit>(notify, "txtSoundFile", Twips::rect(1995, 315, 2325, 240));
    m_popUpWindow = captioned<QCheckBox>(notify, "chkPopUpWindow", QStringLiteral("res118"),
                                         Twips::rect(210, 630, 2955, 225));
    m_replaySound = captioned<QCheckBox>(notify, "chkReplaySound", QStringLiteral("res164"),
                                         Twips::rect(1995, 630, 1170, 540));
    auto *browseSound = captioned<QPushButton>(notify, "cmdBrowseSound", QStringLiteral("res120"),
                                               Twips::rect(3255, 630, 1065, 330));
    m_runMailReader = captioned<QCheckBox>(notify, "chkRunMailReader", QStringLiteral("res119"),
                                           Twips::rect(210, 945, 1800, 225));

    QGroupBox *program =
        frame(page, "Frame1", QStringLiteral("res121"), Twips::rect(105, 3045, 4425, 645));
    m_mailProgram = place<QLineEdit>(program, "txtMailProgram", Twips::rect(105, 315, 3060, 240));
    auto *browseProgram =
        captioned<QPushButton>(program, "cmdBrowseMailProgram", QStringLiteral("res125"),
                               Twips::rect(3255, 210, 1065, 330));

    // Fires on a change only, so load sets the enabled state itself for a box that starts and
    // stays unchecked.
    connect(m_playSound, &QCheckBox::toggled, m_replaySound, &QWidget::setEnabled);
    connect(browseSound, &QPushButton::clicked, this,
            [this] { browseForFile(m_soundFile, QStringLiteral("Sounds (*.wav)")); });
    connect(browseProgram, &QPushButton::clicked, this,
            [this] { browseForFile(m_mailProgram, QStringLiteral("Programs (*)")); });
    return page;
}

QWidget *cConfigDialog::buildGeneral2Page()
{
    QWidget *page = newPage("fraGeneral2");
    QGroupBox *mdaemon =
        frame(page, "Frame7", QStringLiteral("res127"), Twips::rect(105, 210, 4425, 1485));
    m_mdaemonActivate = captioned<QCheckBox>(
        mdaemon, "chkMDaemonActivate", QStringLiteral("res128"), Twips::rect(210, 315, 2430, 330));
    auto *browse = captioned<QPushButton>(mdaemon, "cmdMDaemonBrowse", QStringLiteral("res130"),
                                          Twips::rect(2940, 630, 1275, 330));
    captioned<QLabel>(mdaemon, "Label9", QStringLiteral("res129"),
                      Twips::rect(210, 735, 2010, 225));
    m_mdaemonPath = place<QLineEdit>(mdaemon, "txtMDaemonPath", Twips::rect(210, 1050, 4005, 270));
    connect(browse, &QPushButton::clicked, this, &cConfigDialog::browseForFolder);
    return page;
}

// Called once the controls exist and are connected, because filling the mailbox fields goes
// through the radio button's signal.
void cConfigDialog::load()
{
    // Marks the fields as belonging to no mailbox, so that storeShownMailbox returns early and
    // does not write empty fields over a real one.
    m_shownMailbox = -1;
    m_mailboxButtons->button(0)->setChecked(true); // shows mailbox 0, storing nothing
    m_tabs->setCurrentIndex(0);

    const GeneralSettings &general = m_checker.General;
    m_interval->setText(QString::number(general.Interval));
    // A value the list cannot show selects nothing.
    const bool listed = general.DoubleClick >= 0 && general.DoubleClick < m_doubleClick->count();
    m_doubleClick->setCurrentIndex(listed ? general.DoubleClick : -1);
    m_advancedTray->setChecked(general.TrayType == 1);
    // NotifyType is a set of bits: 5 is 1 + 4 and ticks the sound and the mail program, but not
    // the window.
    m_playSound->setChecked((general.NotifyType & 1) != 0);
    m_replaySound->setChecked(general.ReplaySound);
    m_replaySound->setEnabled(m_playSound->isChecked());
    m_popUpWindow->setChecked((general.NotifyType & 2) != 0);
    m_runMailReader->setChecked((general.NotifyType & 4) != 0);
    m_mailProgram->setText(general.MailProgram);
    m_soundFile->setText(general.SoundFile);
    m_mdaemonPath->setText(general.MDaemonPath);
    m_mdaemonActivate->setChecked(general.MDaemonActivate != 0);
}

// Switches the fields from the mailbox they hold to the one at index. A failed store is told, but
// does not stop the switch.
void cConfigDialog::Option1Click(int index)
{
    // Must come first: the fields still hold the edits of the previous mailbox, and the lines
    // below overwrite them.
    FileFailure::tell(storeShownMailbox());
    const Mailbox &box = m_checker.Mailboxes[index];
    m_name->setText(box.Name);
    m_user->setText(box.User);
    m_password->setText(box.Password);
    m_host->setText(box.RemoteHost);
    m_port->setText(QString::number(box.RemotePort));
    m_enabled->setChecked(box.Enabled);
    m_lastMail->setChecked(box.LastMail);
    m_picture->setPixmap(TrayPictures::pixmap(cTrayIcons::IconOwnBase + index));
    // Changed after the store above; set any earlier, it would send the old mailbox's fields into
    // the new one.
    m_shownMailbox = index;
}

// Copies the fields into the checker's own mailbox and then has it written, even when nothing was
// edited. The result goes to FileFailure::tell, and is empty when no mailbox is shown yet.
QStringList cConfigDialog::storeShownMailbox()
{
    if (m_shownMailbox < 0)
        return {};
    Mailbox &box = m_checker.Mailboxes[m_shownMailbox];
    box.Name = m_name->text();
    box.User = m_user->text();
    box.Password = m_password->text();
    box.RemoteHost = m_host->text();
    box.RemotePort = ConfigText::port(m_port->text(), box.RemotePort);
    box.Enabled = m_enabled->isChecked();
    box.LastMail = m_lastMail->isChecked();
    return m_checker.WriteMailbox(m_shownMailbox);
}

QStringList cConfigDialog::storeGeneralSettings()
{
    // Starts from a copy of the current settings, so a value without a control here, such as
    // ReceiveLog, passes through unchanged.
    GeneralSettings general = m_checker.General;
    general.Interval = ConfigText::interval(m_interval->text());
    // Any value other than 1 was shown unticked, so it comes back as 0 unless the user ticks the
    // box.
    general.TrayType = m_advancedTray->isChecked() ? 1 : 0;
    // The reverse of load: sound and mail program without the window give 1 + 0 + 4 = 5.
    general.NotifyType =
        qint16((m_playSound->isChecked() ? 1 : 0) + (m_popUpWindow->isChecked() ? 2 : 0) +
               (m_runMailReader->isChecked() ? 4 : 0));
    general.MailProgram = m_mailProgram->text();
    general.SoundFile = m_soundFile->text();
    // Nothing picked keeps a value the list could not show.
    if (m_doubleClick->currentIndex() >= 0)
        general.DoubleClick = qint16(m_doubleClick->currentIndex());
    general.MDaemonPath = m_mdaemonPath->text();
    general.MDaemonActivate = m_mdaemonActivate->isChecked() ? 1 : 0;
    // Read even while the box is disabled, so the choice survives turning the sound off and on
    // again.
    general.ReplaySound = m_replaySound->isChecked();
    return m_checker.SetGeneralSettings(general);
}

void cConfigDialog::closeEvent(QCloseEvent *event)
{
    // Both stores run whatever the other returns, and their results are joined to be told in one
    // go at the end.
    const QStringList unsaved = storeShownMailbox() + storeGeneralSettings();
    // Sent after storing, so a receiver that reads the checker finds the new values; it is sent
    // even if a write failed.
    emit stored();
    // Accepts the event. The deletion this leads to is deferred by Qt, so the object can still be
    // used in the lines below.
    QWidget::closeEvent(event);
    // Hidden first, the window is no longer the one a box opens over: closing deletes it, and
    // the box with it.
    hide();
    FileFailure::tell(unsaved);
}

// The answer arrives through a callback, by which time the dialog may be closed and its line edit
// deleted. The QPointer is null then, and the choice is dropped.
void cConfigDialog::browseForFile(QLineEdit *target, const QString &filter)
{
    Prompt::PathQuestion question;
    question.folder = m_checker.DataFolder();
    question.filters = {filter};
    // A cancelled choice leaves the box as it was.
    Prompt::choosePath(question, [box = QPointer<QLineEdit>(target)](const auto &path) {
        if (box && path)
            box->setText(*path);
    });
}

// Asks for a folder instead of a file, so it sets a kind and a title but no filter. The chosen
// path goes into the field and is stored when the dialog closes.
void cConfigDialog::browseForFolder()
{
    Prompt::PathQuestion question;
    question.kind = Prompt::PathQuestion::Kind::Folder;
    question.title = FolderPrompt;
    question.folder = m_checker.DataFolder();
    Prompt::choosePath(question, [box = QPointer<QLineEdit>(m_mdaemonPath)](const auto &path) {
        if (box && path)
            box->setText(*path);
    });
}
