#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Proxy Setup": the proxy every transfer to the list server reads afresh. OK saves the three
// values as typed, or says why it cannot and stays open; Cancel and the window's close leave
// them as they were.
class frmProxy : public QDialog
{
    Q_OBJECT

public:
    explicit frmProxy(const QString &settingsFile, QWidget *parent = nullptr);

    void cmdOKClick();

    QCheckBox *chkEnable;
    QLineEdit *txtAddress;
    QLineEdit *txtPort;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

protected:
    void done(int result) override;

private:
    QString m_settingsFile;
};
