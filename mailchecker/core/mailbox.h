#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The header values of one new message, as the TOP reply gave them.
struct MailHeader
{
    QString From;
    QString To;
    QString Subject;
    QString Priority; // the raw value of the X-Priority header
    QString Date;
};

// The steps of a mailbox's POP3 dialogue (Mailbox::State).
namespace MailboxState {
enum : qint16
{
    Idle = 0, // no session, or the session ended by a failure
    ConnectRequested = 1,
    Connected = 2, // greeting awaited
    UserSent = 3,
    PassSent = 4,
    StatSent = 5,
    LastSent = 6,
    UidlSent = 7,
    TopSent = 8,
    QuitSent = 9 // stays after a good end
};
}

struct Mailbox
{
    QString Name;
    QString RemoteHost;
    qint32 RemotePort = 0;
    QString User;
    QString Password; // held in clear in memory only; never logged or shown
    QString UIDL;     // uid of the newest acknowledged message
    QString NewestUID;
    qint16 MessageCount = 0;
    qint16 NewCount = 0;
    qint16 LastNumber = 0; // -1: LAST refused
    bool Enabled = false;
    bool LastMail = false;
    qint16 State = MailboxState::Idle;
    QString StatusText;
    QDateTime LastCheck;
    // Row 0 is never used; row k holds message MessageCount - k + 1 (row 1 the newest).
    QList<MailHeader> Headers{MailHeader()};
    // The NewestUID the rows of Headers were fetched for, so that a poll keeps them only
    // while they still belong to the same messages.
    QString HeadersUID;

    qsizetype HeadersUpperBound() const { return Headers.size() - 1; }
};
