#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// "Warning": the consent asked before the black list is uploaded, with the name the upload is
// logged under. However it closes, the answer and "Don't ask me again" are saved; a save that
// fails is told in a box.
class frmWarning : public QDialog
{
    Q_OBJECT

public:
    // `shownName` goes into the bold red label; `domain` is the list server's.
    frmWarning(const QString &settingsFile, const QString &shownName, const QString &domain,
               QWidget *parent = nullptr);

    bool UploadConsent = false;

    QLabel *lblUserName;
    QCheckBox *chkDontAskAgain;
    QPushButton *cmdYes;
    QPushButton *cmdNo;

protected:
    void done(int result) override;

private:
    QString m_settingsFile;
};
