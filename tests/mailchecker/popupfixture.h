#pragma once

#include "ctrayshell.h"
#include "mailcheckerfixture.h"
#include "scriptedpop3server.h"

#include <QTreeWidgetItem>

#include <memory>

// Mailbox 0 on a scripted server, with "Pop Up Window" the one way new mail is told: each check
// that finds new mail shows the status window.
class PopUpFixture
{
public:
    // One message waits; the first check announces it.
    void announceFirstMessage()
    {
        m_server.setReply("STAT", {"+OK 1 100\r\n"});
        m_server.setReply("UIDL", {"+OK\r\n1 uid-one\r\n.\r\n"});
        m_fixture.setMailbox(0, {QStringLiteral("127.0.0.1"), m_server.port(), QStringLiteral("u"),
                                 QStringLiteral("p")});
        cMailChecker &checker = m_fixture.start();
        checker.General.NotifyType = 2;
        m_shell = std::make_unique<cTrayShell>(checker);
        m_fixture.cycle();
    }
    // A second message comes; the next check announces it.
    void announceSecondMessage()
    {
        m_server.setReply("STAT", {"+OK 2 200\r\n"});
        m_server.setReply("UIDL", {"+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n"});
        m_fixture.cycle();
    }
    cTrayShell &shell() { return *m_shell; }
    ScriptedPop3Server &server() { return m_server; }

private:
    ScriptedPop3Server m_server;
    MailCheckerFixture m_fixture;
    std::unique_ptr<cTrayShell> m_shell;
};

// The texts of a node's children, in order.
inline QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.append(item->child(i)->text(0));
    return texts;
}
