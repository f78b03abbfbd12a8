/*
 * Builds the consent dialog, fills its answer and check box from the settings file, and writes
 * both back as it closes. The Yes and No buttons first set UploadConsent, then call accept() or
 * reject(); both lead to done(), the one place that saves. The dialog deletes itself once closed,
 * so it must be created with new, and a caller has to read UploadConsent before that happens.
 */
#include "frmwarning.h"

#include "centredplacement.h"
#include "filefailure.h"
#include "inifile.h"
#include "listserversettings.h"
#include "netwmstate.h"
#include "swatwingpictures.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString PrefsSection = QStringLiteral("Preferences");

// Works on a copy of the font, since a widget's own can be changed only through setFont(). Handing
// the same widget back, with its type kept, lets a call wrap the new expression.
template <typename Widget> Widget *bold(Widget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    return widget;
}

} // namespace

frmWarning::frmWarning(const QString &settingsFile, const QString &shownName, const QString &domain,
                       QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_settingsFile(settingsFile)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Warning"));
    setWindowIcon(SwatwingPictures::programIcon());

    auto *intro = new QLabel(
        QStringLiteral("The upload process will be logged in the server with your user name:"),
        this);
    lblUserName = bold(new QLabel(shownName, this));
    QPalette red = lblUserName->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblUserName->setPalette(red);
    lblUserName->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(QStringLiteral("This information will be kept private and no one, "
                                           "besides the webmaster of ") +
                                domain + QStringLiteral(", will have access to this information."),
                            this);
    auto *question = bold(new QLabel(QStringLiteral("Are you sure you want to continue?"), this));
    for (QLabel *label : {intro, note})
        label->setWordWrap(true);
    // The name and the list server's domain are the user's and the settings' texts, shown as
    // they are written.
    for (QLabel *label : {lblUserName, note})
        label->setTextFormat(Qt::PlainText);
    chkDontAskAgain = new QCheckBox(QStringLiteral("Don't ask me again"), this);
    cmdYes = bold(new QPushButton(QStringLiteral("&Yes"), this));
    cmdNo = bold(new QPushButton(QStringLiteral("&No"), this));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkDontAskAgain);
    buttons->addStretch();
    buttons->addWidget(cmdYes);
    buttons->addWidget(cmdNo);
    auto *layout = new QVBoxLayout(this);
    for (QWidget *widget : {static_cast<QWidget *>(intro), static_cast<QWidget *>(lblUserName),
                            static_cast<QWidget *>(note), static_cast<QWidget *>(question)})
        layout->addWidget(widget);
    layout->addLayout(buttons);
    // With the width fixed, adjustSize() below has only the height to find, which depends on how
    // the two long texts wrap.
    setFixedWidth(380);

    // The answer is set before accept(), because done() runs inside that call and saves what
    // UploadConsent holds by then.
    connect(cmdYes, &QPushButton::clicked, this, [this] {
        UploadConsent = true;
        accept();
    });
    connect(cmdNo, &QPushButton::clicked, this, [this] {
        UploadConsent = false;
        reject();
    });

    const IniFile ini(m_settingsFile);
    // The two tests differ: only 1 ticks the box, while for the consent every number but 0 means
    // yes. A stored 2 therefore leaves the box clear but loads the consent as true.
    chkDontAskAgain->setChecked(
        settingNumber(ini.value(PrefsSection, QStringLiteral("DontAskAgain"), QString())) == 1);
    UploadConsent =
        settingNumber(ini.value(PrefsSection, QStringLiteral("OK2Upload"), QString())) != 0;

    adjustSize();
    if (const QScreen *screen = centringScreen(*this))
        placeCentred(*this, screen->geometry());
    // Sized and placed first: this makes its native window.
    NetWmState::setStates(*this, {NetWmState::SkipTaskbar}, true);
}

// Also the title bar's close: the consent as loaded goes back with the box's state.
void frmWarning::done(int result)
{
    // As the box stands now: the save may wait for another process's, and the box may be closed
    // meanwhile.
    const QString settingsFile = m_settingsFile;
    const QString consent = UploadConsent ? QStringLiteral("1") : QStringLiteral("0");
    const QString dontAskAgain =
        chkDontAskAgain->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Goes null if the dialog is destroyed while the save or the failure box waits; the check at
    // the end then keeps QDialog::done() from being called on a deleted object.
    const QPointer<frmWarning> open(this);
    const FileSave save = changeIniFile(settingsFile, [&](IniFile &ini) {
        ini.setValue(PrefsSection, QStringLiteral("OK2Upload"), consent);
        ini.setValue(PrefsSection, QStringLiteral("DontAskAgain"), dontAskAgain);
        return true;
    });
    // A failed save is told, but it does not keep the dialog open.
    if (!save)
        FileFailure::tell({FileFailure::text(settingsFile, save.failure)});
    if (open)
        QDialog::done(result);
}
