#include "cmailchecker.h"

cMailChecker::cMailChecker(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder), m_ini(dataFolder),
      m_log(dataFolder + QStringLiteral("/receive.log")), m_mdaemon(this),
      m_session(m_texts, m_log, this)
{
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
        Mailboxes[i].Headers = {MailHeader()};
    }
    m_ini.ReadGeneralSettings(General);
    m_log.setEnabled(General.ReceiveLog);
    m_mdaemon.setMDaemonPath(General.MDaemonPath);
}

void cMailChecker::StartCheckCycle()
{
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
            ConnectMailbox();
            return;
        }
        box.StatusText.clear();
        box.State = MailboxState::Idle;
        ++CurrentMailbox;
    }
    CurrentMailbox = 0;
    emit trayUpdateWanted();
    emit cycleEnded();
}

void cMailChecker::ConnectMailbox()
{
    m_session.start(Mailboxes[CurrentMailbox]);
}

void cMailChecker::sessionEnded(bool failure)
{
    if (failure)
        emit trayUpdateWanted();
    ++CurrentMailbox;
    CheckNow();
}

void cMailChecker::Acknowledge(int index)
{
    Mailbox &box = Mailboxes[index];
    box.UIDL = box.NewestUID;
    m_ini.WriteMailboxUIDL(index, box.UIDL);
    box.NewCount = 0;
    NotifiedCount[index] = 0;
}
