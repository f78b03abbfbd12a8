#pragma once

#include <QDialog>

class ListCommands;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Add PopUp dialog: a title and the list it goes to. Add hands both to the list
// commands and closes once their refusal or question is answered; Cancel closes at once.
class frmAddPopUp : public QDialog
{
    Q_OBJECT

public:
    frmAddPopUp(ListCommands &commands, const QString &title, bool toBlackList,
                QWidget *parent = nullptr);

    void cmdAddClick();

    QLabel *lblTitle;
    QLineEdit *txtLabel;
    QRadioButton *opList[2];
    QPushButton *cmdAdd;
    QPushButton *cmdCancel;

private:
    ListCommands &m_commands;
};
