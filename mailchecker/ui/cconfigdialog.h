#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class cMailChecker;

// "Configuration": the ten mailboxes on the first tab, interval, tray, double-click,
// notification and mail program on the second, the mail server's semaphores on the third.
// Not modal: checks go on while it is open. The shown mailbox is stored and written each
// time another one is chosen and at close; the general settings at close. Closing by Ok or
// by the close box stores alike; there is no cancel. A write that cannot be kept is told in
// an Error box naming each file and the reason. The controls carry the names the settings are
// known by (MailBoxName, txtInterval, chkPlaySound, ...).
class cConfigDialog : public QWidget
{
    Q_OBJECT

public:
    explicit cConfigDialog(cMailChecker &checker, QWidget *parent = nullptr);

    // The mailbox whose values the mailbox controls hold; -1 before the first is shown.
    int ShownMailbox() const { return m_shownMailbox; }

signals:
    // Everything was stored and written at close.
    void stored();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildMailboxesPage();
    QWidget *buildGeneral1Page();
    QWidget *buildGeneral2Page();
    void load();
    void Option1Click(int index);
    // Each gives what could not be kept, as cMailChecker does.
    QStringList storeShownMailbox();
    QStringList storeGeneralSettings();
    void browseForFile(QLineEdit *target, const QString &filter);
    void browseForFolder();

    cMailChecker &m_checker;
    int m_shownMailbox = -1;

    QTabWidget *m_tabs = nullptr;
    QButtonGroup *m_mailboxButtons = nullptr;
    QLabel *m_picture = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QCheckBox *m_enabled = nullptr;
    QCheckBox *m_lastMail = nullptr;

    QLineEdit *m_interval = nullptr;
    QCheckBox *m_advancedTray = nullptr;
    QComboBox *m_doubleClick = nullptr;
    QCheckBox *m_playSound = nullptr;
    QLineEdit *m_soundFile = nullptr;
    QCheckBox *m_popUpWindow = nullptr;
    QCheckBox *m_replaySound = nullptr;
    QCheckBox *m_runMailReader = nullptr;
    QLineEdit *m_mailProgram = nullptr;

    QCheckBox *m_mdaemonActivate = nullptr;
    QLineEdit *m_mdaemonPath = nullptr;
};
