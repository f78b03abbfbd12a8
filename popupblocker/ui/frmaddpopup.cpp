/*
 * Asks for a title and a list, and passes the answer to the list commands. The constructor lays
 * the controls out at fixed places and ticks the list asked for; cmdAddClick then locks the dialog
 * and leaves closing it to a callback, which may come after the call has returned.
 */
#include "frmaddpopup.h"

#include "listcommands.h"
#include "windowutilities.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

frmAddPopUp::frmAddPopUp(ListCommands &commands, const QString &title, bool toBlackList,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_commands(commands)
{
    setWindowTitle(QStringLiteral("Add PopUp"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);

    lblTitle = new QLabel(QStringLiteral("PopUp Title"), this);
    lblTitle->setGeometry(twips(120, 120, 4455, 240));
    txtLabel = new QLineEdit(title, this);
    txtLabel->setGeometry(twips(120, 375, 4455, 315));
    // Both radio buttons have the same parent, so ticking one clears the other and cmdAddClick
    // needs to read opList[0] only.
    opList[0] = new QRadioButton(QStringLiteral("Add to the Black List"), this);
    opList[0]->setGeometry(twips(120, 810, 3000, 285));
    opList[1] = new QRadioButton(QStringLiteral("Add to the Exclusions List"), this);
    opList[1]->setGeometry(twips(120, 1110, 3000, 285));
    opList[toBlackList ? 0 : 1]->setChecked(true);
    cmdAdd = new QPushButton(QStringLiteral("&Add"), this);
    cmdAdd->setGeometry(twips(2160, 1530, 1095, 375));
    cmdAdd->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setGeometry(twips(3480, 1530, 1095, 375));
    connect(cmdAdd, &QPushButton::clicked, this, &frmAddPopUp::cmdAddClick);
    // Escape rejects the dialog, as Cancel does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    const QSize size = twips(0, 0, 4695, 2040).size();
    setFixedSize(size);
    // Without a screen the window system's own placing stands.
    if (const QScreen *screen = centringScreen(*this))
        move(screen->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    txtLabel->setFocus();
}

void frmAddPopUp::cmdAddClick()
{
    // One answer at a time: the dialog waits for a refusal or question to be answered.
    setEnabled(false);
    // The dialog may be gone before the answer comes; the guarded pointer is then null and accept
    // is not called on a deleted object.
    QPointer<frmAddPopUp> self(this);
    m_commands.addPopUp(txtLabel->text(), opList[0]->isChecked(), [self] {
        if (self)
            self->accept();
    });
}
