/*
 * Builds a fixed-size dialog at hand-set pixel positions, fills its controls from the Preferences
 * object it was given and copies them back on OK. The constructor creates controls, registers help
 * labels and hover pairs, connects the signals and calls FormLoad() last, since that touches
 * nearly all of them. After that, toggles run UpdateEnabledStates(), tab clicks run
 * tsOptionsClick(), and eventFilter() turns mouse movement into help label colours. OK and Cancel
 * both end in done(), which settles the caller's PreferencesOK flag on a rejected result before
 * the dialog goes away.
 */
#include "frmoptions.h"

#include "preferences.h"
#include "prompt.h"
#include "windowutilities.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>

#include <cmath>

namespace {

// Form sizes are in twips and are divided by TwipsPerPixel before use; the frame and label
// measures below are already pixels.
constexpr int FormWidth = 5145;
constexpr int FormHeight = 6075;
// One slider step stands for this much stored sensitivity, so positions 1 to 35 cover 10000 to
// 350000.
constexpr int SliderScale = 10000;
constexpr int SliderMaximum = 35;
constexpr int FrameLeft = 8;
constexpr int FrameWidth = 327;
constexpr int LabelLeft = 22;
// 327 - 22 - 6 = 299, so a help text runs from x = 22 to x = 321, six pixels short of its frame's
// right edge.
constexpr int LabelWidth = FrameWidth - LabelLeft - 6;

QCheckBox *checkBox(QWidget *frame, const QString &caption, int left, int top)
{
    auto *box = new QCheckBox(caption, frame);
    box->move(left, top);
    box->adjustSize();
    return box;
}

// The slider's position for a sensitivity: halves go to the even neighbour.
int sliderPosition(qint32 smartSens)
{
    // In the default rounding mode, 25000 gives 2.5 and so 2, while 35000 gives 3.5 and so 4. The
    // result is not limited to the slider's range here; FormLoad() does that.
    return int(std::nearbyint(double(smartSens) / SliderScale));
}

} // namespace

// Both the preferences and the PreferencesOK flag are kept as references and written when the
// dialog ends, so they must outlive it. The window flags ask for a title bar without a close
// button.
frmOptions::frmOptions(Preferences &prefs, bool boxPluginLoaded, bool &PreferencesOK,
                       QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_prefs(prefs),
      m_boxPluginLoaded(boxPluginLoaded), m_preferencesOK(PreferencesOK)
{
    // The dialog deletes itself once it is closed, so it must be created with new, and a pointer
    // to it must not be used after that unless it is a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);

    tsOptions = new QTabBar(this);
    tsOptions->setDrawBase(true);
    tsOptions->addTab(QStringLiteral("General"));
    // The doubled ampersand shows as a single one; a single one would be taken as a shortcut
    // marker.
    tsOptions->addTab(QStringLiteral("Look && Feel"));
    tsOptions->addTab(QStringLiteral("Detection"));
    tsOptions->setGeometry(FrameLeft, 8, FrameWidth, tsOptions->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so adding 4 leaves three free pixels
    // between the tabs and the frames.
    const int frameTop = tsOptions->geometry().bottom() + 4;

    frameGeneral = new QWidget(this);
    frameLookFeel = new QWidget(this);
    frameDetection = new QWidget(this);
    // Same order as the tabs added above: tsOptionsClick() uses a tab's index directly as an index
    // into this list.
    m_frames = {frameGeneral, frameLookFeel, frameDetection};
    // Designed one below the other; the load lays them all at the General frame's place.
    for (int i = 0; i < 3; ++i) {
        m_frames[i]->setGeometry(FrameLeft, frameTop + i * 340, FrameWidth, 330);
        // Without tracking, a frame would get mouse moves only while a button is held, and
        // eventFilter() could not grey the help texts again when the mouse reaches an empty area.
        m_frames[i]->setMouseTracking(true);
        m_frames[i]->installEventFilter(this);
    }

    chkAutoStart = checkBox(frameGeneral, QStringLiteral("Auto Start"), 4, 6);
    lblAutoStart = helpLabel(frameGeneral,
                             QStringLiteral("Enable this option to have SWG start automatically "
                                            "every time you log in."),
                             26, 34);
    chkAutoJump = checkBox(frameGeneral, QStringLiteral("Jump to Home Page"), 4, 72);
    txtHomePage = new QLineEdit(frameGeneral);
    txtHomePage->setGeometry(LabelLeft, 94, LabelWidth, 22);
    lblAutoJump = helpLabel(frameGeneral,
                            QStringLiteral("Enable this option to make SWG open a new browser "
                                           "window and jump to your home page in case SWG closes "
                                           "all the opened windows."),
                            120, 48);
    chkDisSCKeys = checkBox(frameGeneral, QStringLiteral("Disable Shortcut Keys"), 4, 178);
    lblDisSCKeys = helpLabel(frameGeneral,
                             QStringLiteral("Check this option to avoid Swat Wing from going into "
                                            "idle mode when pressing the CTRL key or the "
                                            "CTRL+SHIFT keys combination."),
                             198, 48);

    chkFlashIcon = checkBox(frameLookFeel, QStringLiteral("Flash Tray Icon"), 4, 6);
    lblFlashIcon = helpLabel(frameLookFeel,
                             QStringLiteral("If you enable this option, SWG will flash its icon on "
                                            "the tray bar every time a popup is killed."),
                             26, 34);
    chkShowIcon = checkBox(frameLookFeel, QStringLiteral("Show Tray Icon"), 4, 64);
    lblShowIcon = helpLabel(frameLookFeel,
                            QStringLiteral("If you uncheck this option, SWG will not display an "
                                           "icon on the tray area. If you need to change any "
                                           "options just launch SWG again."),
                            84, 48);
    chkShowTabsText = checkBox(frameLookFeel, QStringLiteral("Show Tabs Text"), 4, 136);
    lblShowTabsText = helpLabel(frameLookFeel,
                                QStringLiteral("If this option is checked the tabs on the main "
                                               "window will display a small description. Uncheck "
                                               "this option to save space on SWG's main window."),
                                156, 48);
    chkScrambleText = checkBox(frameLookFeel, QStringLiteral("Scramble Popups Text"), 4, 208);
    lblScrambleText = helpLabel(frameLookFeel,
                                QStringLiteral("Because the name of some popups may contain "
                                               "offensive words, you can check this option and "
                                               "SWG will scramble the text of the popups to make "
                                               "them impossible to read."),
                                228, 62);
    chkSound = checkBox(frameLookFeel, QStringLiteral("Enable Sound Effects"), 4, 294);

    chkSmart = checkBox(frameDetection, QStringLiteral("Smart!"), 4, 4);
    chkSafeMode = checkBox(frameDetection, QStringLiteral("Safe Mode"), LabelLeft, 26);
    sldSmart = new QSlider(Qt::Horizontal, frameDetection);
    // Starts at 1, not 0, so the lowest sensitivity the dialog can store is 10000.
    sldSmart->setRange(1, SliderMaximum);
    sldSmart->setTickPosition(QSlider::TicksBelow);
    sldSmart->setTickInterval(5);
    sldSmart->setGeometry(120, 22, FrameWidth - 126, 26);
    lblSmart = helpLabel(frameDetection,
                         QStringLiteral("The Smart! engine can detect common popup windows even if "
                                        "those popups are not listed in the black list. Use the "
                                        "slider to adjust the sensitivity of the Smart! engine. "
                                        "Enable the Safe Mode option to display a confirmation "
                                        "dialog every time the Smart! engine detects a popup."),
                         48, 86);
    chkLimit = checkBox(frameDetection, QStringLiteral("Limit Simultaneous Windows"), 4, 136);
    txtLimitNum = new QLineEdit(frameDetection);
    txtLimitNum->setAlignment(Qt::AlignRight);
    txtLimitNum->setGeometry(FrameWidth - 56, 134, 50, 22);
    lblLimitMode = helpLabel(frameDetection,
                             QStringLiteral("Enable this option to control the maximum number of "
                                            "browser windows to be opened at the same time. "),
                             156, 34);
    chkCustomTitle =
        checkBox(frameDetection, QStringLiteral("Custom Internet Explorer Title"), 4, 192);
    txtCustomIETitle = new QLineEdit(frameDetection);
    // The box ends at 22 + 223 = 245 and the Default button spans 251 to 321, which leaves a gap
    // of six pixels and lines up with the help texts' right edge.
    txtCustomIETitle->setGeometry(LabelLeft, 213, LabelWidth - 76, 22);
    cmdDefault = new QPushButton(QStringLiteral("Default"), frameDetection);
    cmdDefault->setGeometry(FrameWidth - 76, 212, 70, 24);
    lblCustomIETitle = helpLabel(frameDetection,
                                 QStringLiteral("If you have a customized version of Internet "
                                                "Explorer, enable this option and type the string "
                                                "that appears on its title bar after the \"-\"."),
                                 238, 48);
    chkDisWildCards =
        checkBox(frameDetection, QStringLiteral("Disable Wildcards in Black List"), 4, 286);
    chkBoxcull = checkBox(frameDetection, QStringLiteral("GeoCities BOX Support"), 4, 307);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter presses OK, even with the focus on Cancel, because Cancel is kept from becoming the
    // default button when focused.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel->setAutoDefault(false);
    const int buttonsTop = FormHeight / TwipsPerPixel - 34;
    const int buttonWidth = CommandButtonSize.width();
    cmdCancel->setGeometry(
        QRect(QPoint(FrameLeft + FrameWidth - buttonWidth, buttonsTop), CommandButtonSize));
    cmdOK->setGeometry(QRect(QPoint(cmdCancel->x() - buttonWidth - CommandButtonGap, buttonsTop),
                             CommandButtonSize));

    // Each control that has a help text is paired with it here. chkSound, chkDisWildCards and
    // chkBoxcull have none, so entering them changes no highlight.
    hoverShows(lblAutoStart, {chkAutoStart});
    hoverShows(lblAutoJump, {chkAutoJump, txtHomePage});
    hoverShows(lblDisSCKeys, {chkDisSCKeys});
    hoverShows(lblFlashIcon, {chkFlashIcon});
    hoverShows(lblShowIcon, {chkShowIcon});
    hoverShows(lblShowTabsText, {chkShowTabsText});
    hoverShows(lblScrambleText, {chkScrambleText});
    hoverShows(lblSmart, {chkSmart, sldSmart, chkSafeMode});
    hoverShows(lblLimitMode, {chkLimit, txtLimitNum});
    hoverShows(lblCustomIETitle, {chkCustomTitle, txtCustomIETitle, cmdDefault});

    // These four boxes are the ones that other controls depend on; a new dependency needs its box
    // here and a line in UpdateEnabledStates().
    for (QCheckBox *box : {chkAutoJump, chkCustomTitle, chkLimit, chkSmart})
        connect(box, &QCheckBox::toggled, this, &frmOptions::UpdateEnabledStates);
    // tabBarClicked comes from the mouse and not from setCurrentIndex(), so tsOptionsClick() can
    // set the current tab without calling itself again.
    connect(tsOptions, &QTabBar::tabBarClicked, this, &frmOptions::tsOptionsClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancelClick);
    connect(cmdDefault, &QPushButton::clicked, this, &frmOptions::cmdDefaultClick);

    FormLoad();
}

QColor frmOptions::greyText()
{
    return QColor(128, 128, 128);
}

// Makes a help text owned by its frame and adds it to m_helpLabels. HighlightHelpLabel() recolours
// only the labels in that list, so a help text made any other way would keep its colour.
QLabel *frmOptions::helpLabel(QWidget *frame, const QString &text, int top, int height)
{
    auto *label = new QLabel(text, frame);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(LabelLeft, top, LabelWidth, height);
    m_helpLabels.append(label);
    return label;
}

// Maps each control to the label it lights up and routes its events through eventFilter(). Several
// controls may share a label, but a control has one label: a second insert for it would replace
// the first.
void frmOptions::hoverShows(QLabel *label, const QList<QWidget *> &controls)
{
    for (QWidget *control : controls) {
        m_hoverLabels.insert(control, label);
        control->installEventFilter(this);
    }
}

// Places the window and the frames, then shows the preferences in the controls. It runs once, at
// the end of the constructor.
void frmOptions::FormLoad()
{
    setFixedSize(FormWidth / TwipsPerPixel, FormHeight / TwipsPerPixel);
    // done() makes the matching call with 0 when the dialog ends.
    SetFlatButtons(this, -1);
    if (const QScreen *screen = centringScreen(*this)) {
        // The screen's own offset has to be added on a multi-screen desktop: a dialog 400 wide on
        // a 1920 wide screen starting at x = 1920 goes to 1920 + 760 = 2680. With no screen found,
        // the position is left alone.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    for (QWidget *frame : {frameDetection, frameLookFeel})
        frame->move(frameGeneral->pos());
    frameGeneral->raise();
    tsOptionsClick(0);

    chkAutoStart->setChecked(m_prefs.AutoStart);
    chkAutoJump->setChecked(m_prefs.JumpToHomePage);
    txtHomePage->setText(m_prefs.HomePage);
    chkDisSCKeys->setChecked(m_prefs.DisableSCK);
    chkFlashIcon->setChecked(m_prefs.Flash);
    chkShowIcon->setChecked(m_prefs.ShowInTray);
    chkShowTabsText->setChecked(m_prefs.ShowTabsText);
    chkScrambleText->setChecked(m_prefs.ScrambleText);
    chkSound->setChecked(m_prefs.Sound);
    chkSmart->setChecked(m_prefs.Smart);
    chkSafeMode->setChecked(m_prefs.SafeSmart);
    // A stored sensitivity past the slider's end shows at the end.
    sldSmart->setValue(qBound(1, sliderPosition(m_prefs.SmartSens), SliderMaximum));
    chkLimit->setChecked(m_prefs.LimitMode);
    txtLimitNum->setText(QString::number(m_prefs.LimitWindows));
    chkCustomTitle->setChecked(m_prefs.UseCustomIETitle);
    txtCustomIETitle->setText(m_prefs.CustomIETitle);
    chkDisWildCards->setChecked(m_prefs.DisableWC);
    chkBoxcull->setChecked(m_prefs.Bcul);
    // Without the plugin the box is greyed but still shows the stored choice, so OK writes the
    // same value back.
    chkBoxcull->setEnabled(m_boxPluginLoaded);
    // Needed although the toggles are connected: setChecked() emits toggled only on a change, so a
    // box that starts and stays unchecked would leave its dependent controls enabled.
    UpdateEnabledStates();
    // New labels have the default text colour; this first pass makes them all grey.
    HighlightHelpLabel(nullptr);
}

void frmOptions::tsOptionsClick(int index)
{
    // A click beside the tabs reports index -1, which must not reach m_frames.
    if (index < 0 || index >= m_frames.size())
        return;
    tsOptions->setCurrentIndex(index);
    for (QWidget *frame : m_frames)
        frame->setVisible(frame == m_frames[index]);
    m_frames[index]->raise();
}

// Only greys controls out and leaves their contents alone; cmdOKClick() reads disabled fields too,
// so a home page or title survives while its option is off.
void frmOptions::UpdateEnabledStates()
{
    txtCustomIETitle->setEnabled(chkCustomTitle->isChecked());
    cmdDefault->setEnabled(chkCustomTitle->isChecked());
    txtHomePage->setEnabled(chkAutoJump->isChecked());
    chkSafeMode->setEnabled(chkSmart->isChecked());
    sldSmart->setEnabled(chkSmart->isChecked());
    txtLimitNum->setEnabled(chkLimit->isChecked());
}

void frmOptions::HighlightHelpLabel(QLabel *label)
{
    for (QLabel *help : std::as_const(m_helpLabels)) {
        // The palette is copied, changed and set again, so the label's other colours stay as they
        // are. With a null label no entry matches and all turn grey.
        QPalette palette = help->palette();
        palette.setColor(QPalette::WindowText, help == label ? QColor(Qt::black) : greyText());
        help->setPalette(palette);
    }
}

// Watches the paired controls and the three frames. It only observes: the event goes on to the
// base class, so the controls still react as usual.
bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter && m_hoverLabels.contains(watched)) {
        HighlightHelpLabel(m_hoverLabels.value(watched));
    } else if (event->type() == QEvent::MouseMove && m_frames.contains(watched)) {
        // Only the frame's own empty area: a control passes its moves on to the frame.
        auto *frame = static_cast<QWidget *>(watched);
        // The position is relative to the frame, as childAt() expects. Help labels count as
        // children too, so moving onto a text does not clear the highlight.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (!frame->childAt(at))
            HighlightHelpLabel(nullptr);
    }
    return QDialog::eventFilter(watched, event);
}

// Fills in the field only; the preference changes when OK is pressed.
void frmOptions::cmdDefaultClick()
{
    // The desktop keeps no browser title of its own: the classic one stands in.
    txtCustomIETitle->setText(QStringLiteral("Microsoft Internet Explorer"));
    txtCustomIETitle->setFocus();
}

void frmOptions::cmdOKClick()
{
    m_prefs.AutoStart = chkAutoStart->isChecked();
    m_prefs.JumpToHomePage = chkAutoJump->isChecked();
    m_prefs.HomePage = txtHomePage->text();
    m_prefs.Flash = chkFlashIcon->isChecked();
    m_prefs.ShowInTray = chkShowIcon->isChecked();
    m_prefs.ShowTabsText = chkShowTabsText->isChecked();
    m_prefs.ScrambleText = chkScrambleText->isChecked();
    m_prefs.Sound = chkSound->isChecked();
    m_prefs.Smart = chkSmart->isChecked();
    m_prefs.SafeSmart = chkSafeMode->isChecked();
    // Saving rounds to whole slider steps: a stored 123456 shows as position 12 and is written
    // back as 120000, and 400000 shows as 35 and becomes 350000.
    m_prefs.SmartSens = sldSmart->value() * SliderScale;
    m_prefs.LimitMode = chkLimit->isChecked();
    // Only a whole number that fits the limit replaces it.
    bool ok = false;
    const int limit = txtLimitNum->text().trimmed().toInt(&ok);
    // The upper bound is the largest qint16, so the cast below cannot change the number. " 12 " is
    // stored as 12 and 0 is accepted, while an empty field, "2.5" or 40000 keeps the old limit
    // without a message.
    if (ok && limit >= 0 && limit <= 32767)
        m_prefs.LimitWindows = qint16(limit);
    m_prefs.UseCustomIETitle = chkCustomTitle->isChecked();
    m_prefs.CustomIETitle = txtCustomIETitle->text();

    // The option cannot be on with an empty title, so it is switched off in the preferences and
    // the user is told. The dialog stays open for a correction; an empty title with the option off
    // passes.
    if (m_prefs.CustomIETitle.isEmpty() && m_prefs.UseCustomIETitle) {
        m_prefs.UseCustomIETitle = false;
        Prompt::Question question;
        question.title = QStringLiteral("Invalid Parameters");
        question.text =
            QStringLiteral("The \"Custom Internet Explorer Title\" field cannot be left empty");
        question.icon = Prompt::Icon::Information;
        Prompt::ask(question);
        return;
    }
    m_prefs.Bcul = chkBoxcull->isChecked();
    m_prefs.DisableSCK = chkDisSCKeys->isChecked();
    m_prefs.DisableWC = chkDisWildCards->isChecked();
    // Set before accept(), which leads to done(); that clears the flag only for a rejected result,
    // so the caller sees true.
    m_preferencesOK = true;
    accept();
}

void frmOptions::cmdCancelClick()
{
    m_preferencesOK = false;
    reject();
}

void frmOptions::done(int result)
{
    // Escape cancels as the Cancel button does.
    if (result == QDialog::Rejected)
        m_preferencesOK = false;
    // Both buttons and the Escape key come through here, so the call made in FormLoad() is matched
    // whichever way the dialog ends. It comes before the base class closes the dialog and
    // schedules its deletion.
    SetFlatButtons(this, 0);
    QDialog::done(result);
}
