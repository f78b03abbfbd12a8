#include "frmproxy.h"

#include "centredplacement.h"
#include "filefailure.h"
#include "inifile.h"
#include "listserversettings.h"
#include "netwmstate.h"
#include "windowutilities.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString ProxySection = QStringLiteral("Proxy");

} // namespace

frmProxy::frmProxy(const QString &settingsFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settingsFile(settingsFile)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Proxy Setup"));

    // The check box stands above the frame; it does not switch the boxes on or off.
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    chkEnable = new QCheckBox(QStringLiteral("Use a Proxy Server"), this);
    txtAddress = new QLineEdit(frame);
    txtPort = new QLineEdit(frame);
    txtAddress->setMinimumWidth(180);
    txtPort->setMaximumWidth(70);
    auto *fields = new QGridLayout(frame);
    fields->setContentsMargins(12, 10, 12, 10);
    fields->addWidget(new QLabel(QStringLiteral("Address:"), frame), 0, 0);
    fields->addWidget(txtAddress, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Port:"), frame), 1, 0);
    fields->addWidget(txtPort, 1, 1, Qt::AlignLeft);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdOK->setDefault(true);
    // The flat look sizes a button to its text: a dialog's buttons keep their usual size.
    for (QPushButton *button : {cmdOK, cmdCancel})
        button->setMinimumSize(CommandButtonSize);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(CommandButtonGap);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chkEnable);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmProxy::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    const IniFile ini(m_settingsFile);
    chkEnable->setChecked(
        settingNumber(ini.value(ProxySection, QStringLiteral("Use"), QString())) == 1);
    txtAddress->setText(ini.value(ProxySection, QStringLiteral("Address"), QString()));
    txtPort->setText(ini.value(ProxySection, QStringLiteral("Port"), QString()));

    adjustSize();
    if (const QScreen *screen = centringScreen(*this))
        placeCentred(*this, screen->geometry());
    // Sized and placed first: this makes its native window.
    NetWmState::setStates(*this, {NetWmState::SkipTaskbar}, true);
    SetFlatButtons(this, -1);
}

void frmProxy::cmdOKClick()
{
    // The values as OK'd: the save may wait for another process's, and the dialog may be closed
    // meanwhile.
    const QString settingsFile = m_settingsFile;
    const QString use = chkEnable->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString address = txtAddress->text();
    const QString port = txtPort->text();
    const QPointer<frmProxy> open(this);
    // As every change of the settings file: a later start's request is not lost, nor these
    // values.
    const FileSave save = changeIniFile(settingsFile, [&](IniFile &ini) {
        ini.setValue(ProxySection, QStringLiteral("Use"), use);
        ini.setValue(ProxySection, QStringLiteral("Address"), address);
        ini.setValue(ProxySection, QStringLiteral("Port"), port);
        return true;
    });
    // Unsaved, the next transfer would go without the proxy typed here: the dialog stays open
    // with it, to be saved again or given up.
    if (!save)
        FileFailure::tell({FileFailure::text(settingsFile, save.failure)});
    else if (open)
        accept();
}

void frmProxy::done(int result)
{
    SetFlatButtons(this, 0);
    QDialog::done(result);
}
