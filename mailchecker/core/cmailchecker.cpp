/*
 * Polls the enabled mailboxes one after another and keeps the new-mail counts, tray icons and
 * notifications in step. CheckNow() starts one session and returns; the session's ended signal
 * reaches sessionEnded(), which advances CurrentMailbox and calls CheckNow() again, until the
 * index passes the last mailbox and the cycle closes. The minute timer, the semaphore step and a
 * double click enter through StartCheckCycle(). LoadSettings() has to run before a cycle, since it
 * fills the mailboxes, settings and texts used there.
 */
#include "cmailchecker.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTarnbellState)

cMailChecker::cMailChecker(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder), m_ini(dataFolder),
      m_log(dataFolder + QStringLiteral("/receive.log")), m_mdaemon(this),
      m_session(m_texts, m_log, this), m_tray(this), m_minuteTimer(this), m_trayTimer(this)
{
    connect(&m_minuteTimer, &cTimer::Tick, this, &cMailChecker::TimerTick);
    connect(&m_trayTimer, &cTimer::Tick, this, &cMailChecker::TrayTimerTick);
    connect(&m_session, &cPop3Session::ended, this, &cMailChecker::sessionEnded);
    connect(&m_mdaemon, &cMDaemon::checkCycleWanted, this, &cMailChecker::StartCheckCycle);
}

void cMailChecker::LoadSettings(qint16 languageBase)
{
    m_texts.load(m_dataFolder, languageBase);
    m_ini.MovePasswords();
    m_ini.Load();
    for (int i = 0; i < MailboxCount; ++i) {
        m_ini.ReadMailbox(i, Mailboxes[i]);
        // Row 0 is a filler: the session writes fetched headers from row 1 on.
        Mailboxes[i].Headers = {MailHeader()};
    }
    m_ini.ReadGeneralSettings(General);
    m_log.setEnabled(General.ReceiveLog);
    m_mdaemon.setMDaemonPath(General.MDaemonPath);
}

void cMailChecker::StartCheckCycle()
{
    // abandon() emits no ended signal, so the dropped poll cannot advance CurrentMailbox after the
    // reset.
    m_session.abandon();
    CurrentMailbox = 0;
    CheckNow();
}

void cMailChecker::CheckNow()
{
    while (CurrentMailbox < MailboxCount) {
        Mailbox &box = Mailboxes[CurrentMailbox];
        if (box.Enabled) {
            box.State = MailboxState::Idle;
            box.LastCheck = QDateTime::currentDateTime();
            // A port out of range ends the session inside this call, and a nested CheckNow() has
            // then already moved on: nothing after it may use box or CurrentMailbox.
            ConnectMailbox();
            return;
        }
        box.StatusText.clear();
        box.State = MailboxState::Idle;
        ++CurrentMailbox;
    }
    CurrentMailbox = 0;
    UpdateTrayIcons();
    if (const int ways = NotifyNewMail())
        emit notify(ways);
    qCDebug(lcTarnbellState) << "cycle ended";
    emit cycleEnded();
}

void cMailChecker::ConnectMailbox()
{
    m_session.start(Mailboxes[CurrentMailbox]);
}

void cMailChecker::sessionEnded(bool failure)
{
    if (failure)
        UpdateTrayIcons();
    ++CurrentMailbox;
    CheckNow();
}

void cMailChecker::Acknowledge(int index)
{
    Mailbox &box = Mailboxes[index];
    // The next listing counts what follows this id: with message 5 acknowledged and 7 present, 2
    // are new.
    box.UIDL = box.NewestUID;
    m_ini.WriteMailboxUIDL(index, box.UIDL);
    box.NewCount = 0;
    // Without the reset, 2 mails arriving after 2 acknowledged ones would equal the old count and
    // stay silent unless ReplaySound is set.
    NotifiedCount[index] = 0;
}

QStringList cMailChecker::WriteMailbox(int index)
{
    return m_ini.WriteMailbox(index, Mailboxes[index]);
}

QStringList cMailChecker::SetGeneralSettings(const GeneralSettings &settings)
{
    General = settings;
    m_mdaemon.setMDaemonPath(General.MDaemonPath);
    return m_ini.WriteGeneralSettings(General);
}

void cMailChecker::StartTimers()
{
    m_minuteTimer.setInterval(60000);
    m_minuteTimer.setEnabled(true);
    m_trayTimer.setInterval(1500);
    m_trayTimer.setEnabled(true);
}

void cMailChecker::TimerTick()
{
    // The first cycle runs at start: cycles come every Interval + 1 minutes.
    if (MinuteCounter < General.Interval) {
        // With Interval 5, ticks one to five count up and the sixth starts the cycle.
        ++MinuteCounter;
        return;
    }
    MinuteCounter = 0;
    StartCheckCycle();
}

void cMailChecker::TrayTimerTick()
{
    UpdateTrayIcons();
    m_mdaemon.MDaemonTick();
}

void cMailChecker::UpdateTrayIcons()
{
    m_tray.UpdateTrayIcons(Mailboxes, General.TrayType, m_texts);
}

int cMailChecker::NotifyNewMail()
{
    bool fire = false;
    for (int i = 0; i < MailboxCount; ++i) {
        const qint16 count = Mailboxes[i].NewCount;
        if (count == 0) {
            NotifiedCount[i] = 0;
        } else if (count != NotifiedCount[i] || General.ReplaySound) {
            NotifiedCount[i] = count;
            fire = true;
        }
    }
    // A NotifyType of 3 gives 3, sound and status window; bits above the lowest three are dropped.
    return fire ? General.NotifyType & 7 : 0;
}

void cMailChecker::SysTrayClick(int k)
{
    if (General.TrayType == 0) {
        for (int i = 0; i < MailboxCount; ++i) {
            if (Mailboxes[i].NewCount != 0)
                Acknowledge(i);
        }
    } else if (General.TrayType == 1 && k >= 0 && k < MailboxCount) {
        Acknowledge(k);
    }
}

cMailChecker::DoubleClickAction cMailChecker::SysTrayDblClick(int)
{
    if (General.DoubleClick != 1) {
        for (int i = 0; i < MailboxCount; ++i) {
            if (Mailboxes[i].NewCount != 0)
                Acknowledge(i);
        }
    }
    switch (General.DoubleClick) {
    case 0:
        return DoubleClickAction::RunMailProgram;
    case 1:
        return DoubleClickAction::ShowStatus;
    case 2:
        // Runs after the acknowledgements, so the new poll counts from the ids just stored.
        StartCheckCycle();
        return DoubleClickAction::None;
    default:
        return DoubleClickAction::None;
    }
}
