#pragma once

#include "clanguagetexts.h"
#include "cmdaemon.h"
#include "cpop3session.h"
#include "creceivelog.h"
#include "ctarnbellini.h"
#include "ctimer.h"
#include "ctrayicons.h"
#include "generalsettings.h"
#include "mailbox.h"

#include <QObject>

#include <array>

// Tarnbell's state and its check cycle: the ten mailboxes (and the spare element 10), the
// mailbox being polled, the general settings, the texts, the receive log and the mail
// server's semaphores. A cycle polls the enabled mailboxes one after another, one POP3
// session at a time.
class cMailChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr int MailboxCount = 10;

    explicit cMailChecker(const QString &dataFolder, QObject *parent = nullptr);

    // Start-up: the language, the passwords an older Tarnbell.ini held, the mailboxes and the
    // general settings. The first check cycle is the caller's next step.
    void LoadSettings(qint16 languageBase);

    // A new cycle from mailbox 0, abandoning an open poll (the Check Now menu's action).
    void StartCheckCycle();
    // Polls the next enabled mailbox from CurrentMailbox on, or ends the cycle at 10.
    void CheckNow();
    // The user has seen mailbox i's new mail.
    void Acknowledge(int index);

    // The configuration dialog stored mailbox i: its keys go to Tarnbell.ini, its password to
    // secrets.ini. What could not be kept, as cTarnbellIni gives it.
    QStringList WriteMailbox(int index);
    // The configuration dialog's general settings: taken in and written to Tarnbell.ini; the
    // timers use the new Interval from their next tick. What could not be kept, as above.
    QStringList SetGeneralSettings(const GeneralSettings &settings);

    // The minute timer and the 1.5 s tray timer (tray update, then the semaphore step).
    void StartTimers();
    void TimerTick();
    void TrayTimerTick();
    void UpdateTrayIcons();
    // At a cycle's end: brings NotifiedCount up to date and gives the NotifyType bits to
    // fire (1 sound, 2 status window, 4 mail program), 0 when nothing new is to be told.
    int NotifyNewMail();

    // Tray icon k clicked: acknowledges by TrayType.
    void SysTrayClick(int k);
    enum class DoubleClickAction
    {
        None,
        RunMailProgram,
        ShowStatus
    };
    // Tray icon k double-clicked: acknowledges unless DoubleClick is 1; "[Check Mail]" starts
    // a cycle at once; the other actions are the window layer's.
    DoubleClickAction SysTrayDblClick(int k);

    std::array<Mailbox, MailboxCount + 1> Mailboxes;
    std::array<qint16, MailboxCount + 1> NotifiedCount{};
    qint16 CurrentMailbox = 0;
    qint16 MinuteCounter = 0;
    GeneralSettings General;

    const cLanguageTexts &Texts() const { return m_texts; }
    cTarnbellIni &Ini() { return m_ini; }
    cReceiveLog &ReceiveLog() { return m_log; }
    cMDaemon &MDaemon() { return m_mdaemon; }
    const cPop3Session &Session() const { return m_session; }
    QString DataFolder() const { return m_dataFolder; }

    cTrayIcons &Tray() { return m_tray; }
    const cTrayIcons &Tray() const { return m_tray; }

signals:
    // The new-mail notification of a cycle's end fires these NotifyType bits.
    void notify(int ways);
    // A check cycle passed its last mailbox (after the tray update and the notification).
    void cycleEnded();

private:
    void ConnectMailbox();
    void sessionEnded(bool failure);

    QString m_dataFolder;
    cTarnbellIni m_ini;
    cLanguageTexts m_texts;
    cReceiveLog m_log;
    cMDaemon m_mdaemon;
    cPop3Session m_session;
    cTrayIcons m_tray;
    cTimer m_minuteTimer;
    cTimer m_trayTimer;
};
