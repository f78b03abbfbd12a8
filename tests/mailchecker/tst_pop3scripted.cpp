/*
 * Runs the mail checker against scripted POP3 servers on the loopback address and checks where
 * each session ends, what it sends and what it logs. Where a server is used it is created first,
 * because the mailbox needs its port; the test then fills the fixture's mailboxes, starts the
 * checker, runs a cycle and only afterwards reads the checker, the server or the returned log. A
 * second mailbox, where there is one, points to a server with its usual replies and shows that
 * trouble in the first does not stop the cycle.
 */
#include "mailcheckerfixture.h"
#include "scriptedpop3server.h"
#include "timescale.h"

#include <QRegularExpression>

using Mode = ScriptedPop3Server::Mode;
using Reply = ScriptedPop3Server::Reply;
using Overrides = QList<QPair<QByteArray, Reply>>;

// Lets QTest carry the list as a column and QFETCH take it out again. The alias is needed here:
// written out, the type has a comma that the macro would take for a second argument.
Q_DECLARE_METATYPE(Overrides)

class TestPop3Scripted : public QObject
{
    Q_OBJECT

private slots:
    // Intervals at full length, except where a row waits for one to pass: a loaded machine
    // must not turn a slow reply into a time-out.
    void init() { TimeScale::setFactor(1); }

    // An override replaces the server's reply to one command, and the other commands keep their
    // usual replies. The plain row shows what those lead to: two messages, both new, the newest
    // with the subject "scripted".
    void sessionEndsAsDecided_data()
    {
        QTest::addColumn<Overrides>("overrides");
        QTest::addColumn<bool>("byteByByte");
        QTest::addColumn<bool>("lastMail");
        QTest::addColumn<qint16>("state");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<qint16>("messageCount");
        QTest::addColumn<qint16>("newCount");
        QTest::addColumn<QString>("newestSubject");

        const QString ok;
        QTest::newRow("plain") << Overrides{} << false << false << qint16(9) << ok << qint16(2)
                               << qint16(2) << "scripted";
        QTest::newRow("replies byte by byte") << Overrides{} << true << false << qint16(9) << ok
                                              << qint16(2) << qint16(2) << "scripted";
        QTest::newRow("silence after the greeting")
            << Overrides{{"USER", {{}, Mode::Silence}}} << false << false << qint16(0)
            << "Mailserver not avaiable!" << qint16(0) << qint16(0) << "";
        QTest::newRow("greeting refused")
            << Overrides{{"", {"-ERR go away\r\n"}}} << false << false << qint16(0)
            << "Mailserver not ready!" << qint16(0) << qint16(0) << "";
        QTest::newRow("user refused")
            << Overrides{{"USER", {"-ERR who\r\n"}}} << false << false << qint16(0)
            << "Username unknown!" << qint16(0) << qint16(0) << "";
        // The same -ERR to USER as in the row above, but its text speaks of a lock. The session
        // still ends early, yet "Username unknown!" must not appear, since a held lock says
        // nothing about the name.
        QTest::newRow("user locked keeps the status")
            << Overrides{{"USER", {"-ERR mailbox lock held\r\n"}}} << false << false << qint16(0)
            << "" << qint16(0) << qint16(0) << "";
        // The listing breaks off before its closing dot. Both counts stay at 2 because STAT and
        // LAST are answered before UIDL is sent; the subject is empty because no TOP has been sent
        // yet.
        QTest::newRow("drop in the middle of the listing")
            << Overrides{{"UIDL", {"+OK\r\n1 uid-one\r\n", Mode::ThenClose}}} << false << false
            << qint16(0) << "The remote host closed the connection" << qint16(2) << qint16(2) << "";
        // The limit has to act on bytes still waiting for their line end. A check made only on
        // finished lines would never run here.
        QTest::newRow("10 MiB without a line end")
            << Overrides{{"STAT", {"+OK ", Mode::NoLineEnd}}} << false << false << qint16(0)
            << "The server sent a line longer than 64 KiB" << qint16(0) << qint16(0) << "";
        // Here the limit is on the listing as a whole, as the final dot never comes.
        QTest::newRow("endless listing")
            << Overrides{{"UIDL", {"+OK\r\n", Mode::Endless}}} << false << false << qint16(0)
            << "The server sent a UIDL listing longer than 8 MiB" << qint16(2) << qint16(2) << "";
        // A count below zero is taken as 0, so -3 gives an empty mailbox and a normal end, not an
        // error.
        QTest::newRow("negative count")
            << Overrides{{"STAT", {"+OK -3 0\r\n"}}, {"UIDL", {"+OK\r\n.\r\n"}}} << false << false
            << qint16(9) << ok << qint16(0) << qint16(0) << "";
        // The count is held in a qint16 and stops at its maximum. Cutting 99999 down to 16 bits
        // would give -31073 instead of 32767. Refused UIDL and TOP commands do not keep the
        // session from its normal end.
        QTest::newRow("count beyond the field")
            << Overrides{{"STAT", {"+OK 99999 0\r\n"}},
                         {"UIDL", {"-ERR no\r\n"}},
                         {"TOP", {"-ERR no\r\n"}}}
            << false << false << qint16(9) << ok << qint16(32767) << qint16(32767) << "";
        QTest::newRow("count not a number")
            << Overrides{{"STAT", {"+OK x\r\n"}}} << false << false << qint16(0)
            << "Mailserver don't know STAT command!" << qint16(0) << qint16(0) << "";
        // With two messages and LAST answering 5, a bare subtraction would give -3 new ones; the
        // expected number is 0, and no header is fetched.
        QTest::newRow("last above the count") << Overrides{{"LAST", {"+OK 5\r\n"}}} << false << true
                                              << qint16(9) << ok << qint16(2) << qint16(0) << "";
        // Only the status line of a reply decides between success and refusal. The header line
        // "-ERR: x" even starts with the error mark, so searching the whole reply, or each of its
        // lines, would fail this session.
        QTest::newRow("uids and headers holding -ERR")
            << Overrides{{"UIDL", {"+OK\r\n1 -ERR-one\r\n2 x-err\r\n.\r\n"}},
                         {"TOP", {"+OK\r\nSubject: -ERR in the subject\r\n-ERR: x\r\n\r\n.\r\n"}}}
            << false << false << qint16(9) << ok << qint16(2) << qint16(2) << "-ERR in the subject";
        // Number 7 lies outside the two messages STAT announced. Its line must be passed over
        // without raising the new count to 3 or ending the listing, as the line for message 2
        // comes after it.
        QTest::newRow("listing line numbered beyond the count")
            << Overrides{{"UIDL", {"+OK\r\n1 uid-one\r\n7 uid-seven\r\n2 uid-two\r\n.\r\n"}}}
            << false << false << qint16(9) << ok << qint16(2) << qint16(2) << "scripted";
    }
    void sessionEndsAsDecided()
    {
        QFETCH(Overrides, overrides);
        QFETCH(bool, byteByByte);
        QFETCH(bool, lastMail);
        ScriptedPop3Server server;
        // Overrides go in before the cycle, as the server must have them when the session
        // connects. A shortened time scale does not leak into the next row, because init() runs
        // before every row and sets the factor back to 1.
        for (const auto &[verb, reply] : overrides) {
            server.setReply(verb, reply);
            // The row waits for the 15 s of silence to pass: 6 s here.
            if (reply.mode == Mode::Silence)
                TimeScale::setFactor(0.4);
        }
        server.setAllByteByByte(byteByByte);
        ScriptedPop3Server next;

        // Declared after both servers and so destroyed before them: the checker is gone by the
        // time the servers are taken down.
        MailCheckerFixture fixture;
        const QString host = QStringLiteral("127.0.0.1");
        fixture.setMailbox(
            0, {host, server.port(), QStringLiteral("u"), QStringLiteral("p"), lastMail});
        fixture.setMailbox(1, {host, next.port(), QStringLiteral("u"), QStringLiteral("p")});
        cMailChecker &checker = fixture.start();
        fixture.cycle();

        const Mailbox &box = checker.Mailboxes[0];
        QTEST(box.State, "state");
        QTEST(box.StatusText, "statusText");
        QTEST(box.MessageCount, "messageCount");
        QTEST(box.NewCount, "newCount");
        // Rows that end before a header arrives expect an empty subject: value() then answers with
        // a default header instead of failing.
        QTEST(box.Headers.value(1).Subject, "newestSubject");
        // The cycle went on to the next mailbox.
        QCOMPARE(checker.Mailboxes[1].State, qint16(MailboxState::QuitSent));
        QCOMPARE(checker.Mailboxes[1].NewCount, qint16(2));
    }

    // Compares the whole conversation, so an extra, missing or reordered command fails. TOP goes
    // out once for each of the two messages, with 0 body lines to fetch headers only.
    void commandsAreSentAsWritten()
    {
        ScriptedPop3Server server;
        MailCheckerFixture fixture;
        fixture.setMailbox(0, {QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"),
                               QStringLiteral("secret")});
        fixture.start();
        fixture.cycle();
        const QList<QByteArray> expected = {"USER u", "PASS secret", "STAT",     "LAST",
                                            "UIDL",   "TOP 1 0",     "TOP 2 0", "QUIT"};
        QCOMPARE(server.commands(), expected);
    }

    // The headers are shown as text; the log keeps the bytes as they came, one entry per reply.
    void encodedHeadersAreShownDecodedAndLoggedOnce()
    {
        // Covers both encodings and two character sets: in the Q form an underscore is a space and
        // =C3=BC is one UTF-8 letter, while the B form is base64 over ISO-8859-1. The plain word
        // "aus" between two encoded ones must keep its spaces.
        const QByteArray top = "+OK\r\n"
                               "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <j@example.org>\r\n"
                               "Subject: =?ISO-8859-1?B?R3L832U=?= aus =?UTF-8?Q?M=C3=BCnchen?=\r\n"
                               "\r\n.\r\n";
        ScriptedPop3Server server;
        server.setReply("TOP", {top});
        MailCheckerFixture fixture;
        fixture.setMailbox(0, {QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"),
                               QStringLiteral("p")});
        cMailChecker &checker = fixture.start();
        const QString log = fixture.cycle();

        const MailHeader &newest = checker.Mailboxes[0].Headers.value(1);
        QCOMPARE(newest.From, QStringLiteral("Jürgen Müller <j@example.org>"));
        QCOMPARE(newest.Subject, QStringLiteral("Grüße aus München"));
        // Two, because the override answers the TOP of both messages with the same bytes: one log
        // entry per reply.
        QCOMPARE(log.count(QString::fromLatin1(top)), 2);
        QCOMPARE(log.count(QStringLiteral("\"+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n\"")), 1);
        // No entry of its own for the status line of the listing or of a header.
        static const QRegularExpression statusAlone(QStringLiteral(R"(^[78],#[^#]*#,"\+OK\r\n")"),
                                                    QRegularExpression::MultilineOption);
        // The multiline option lets the pattern match at the start of any log line, not just the
        // first. It finds a record of state 7 or 8 whose text ends right after "+OK" and its line
        // end; a full reply has more text before the closing quote.
        QVERIFY2(!log.contains(statusAlone), qPrintable(log));
    }

    // None of these fits a TCP port. Cut to 16 bits, 70000 would become 4464 and -5 would become
    // 65531, both of which look usable.
    void unusablePortFailsTheMailbox_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("empty") << 0;
        QTest::newRow("above 65535") << 70000;
        QTest::newRow("negative") << -5;
    }
    void unusablePortFailsTheMailbox()
    {
        QFETCH(int, port);
        MailCheckerFixture fixture;
        fixture.setMailbox(
            0, {QStringLiteral("127.0.0.1"), port, QStringLiteral("u"), QStringLiteral("p")});
        cMailChecker &checker = fixture.start();
        fixture.cycle();
        QCOMPARE(checker.Mailboxes[0].State, qint16(MailboxState::Idle));
        // The status has to name the number as it was set, so a port already cut to 16 bits would
        // be noticed.
        QVERIFY(checker.Mailboxes[0].StatusText.contains(QString::number(port)));
    }

    // Keeps a listener on the session's first local port for the whole test, so that the session
    // cannot have it. If something else already holds the port, the test is skipped, not failed.
    void takenLocalPortMovesToTheNext()
    {
        QTcpServer holder;
        const bool held = holder.listen(QHostAddress::AnyIPv4, cPop3Session::FirstLocalPort);
        if (!held)
            QSKIP("port 24000 is busy on this machine");
        ScriptedPop3Server server;
        MailCheckerFixture fixture;
        fixture.setMailbox(0, {QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"),
                               QStringLiteral("p")});
        cMailChecker &checker = fixture.start();
        fixture.cycle();
        QCOMPARE(checker.Mailboxes[0].State, qint16(MailboxState::QuitSent));
        // Asks for a higher port, not for exactly the next one, which may itself be busy.
        QVERIFY(checker.Session().LocalPort() > cPop3Session::FirstLocalPort);
    }

    // A server that closes every connection before its greeting gets at most two of them per
    // cycle, also once the session's ports have been used; the next mailbox is checked all
    // the same, and the next cycle tries again.
    void closeBeforeGreetingIsTriedAtMostOnceMore()
    {
        ScriptedPop3Server closing;
        closing.setReply("", {{}, Mode::ThenClose});
        ScriptedPop3Server next;
        MailCheckerFixture fixture;
        const QString host = QStringLiteral("127.0.0.1");
        fixture.setMailbox(0, {host, closing.port(), QStringLiteral("u"), QStringLiteral("p")});
        fixture.setMailbox(1, {host, next.port(), QStringLiteral("u"), QStringLiteral("p")});
        cMailChecker &checker = fixture.start();
        for (int cycle = 1; cycle <= 3; ++cycle) {
            // The server counts connections over its whole life, so each cycle is measured from
            // its own starting value. At least one proves that the mailbox is tried again; at most
            // two proves that retries are bounded.
            const int before = closing.connections();
            fixture.cycle();
            const int made = closing.connections() - before;
            QVERIFY2(made >= 1 && made <= 2,
                     qPrintable(QStringLiteral("cycle %1: %2 connections").arg(cycle).arg(made)));
            QCOMPARE(checker.Mailboxes[0].State, qint16(MailboxState::Idle));
            QCOMPARE(checker.Mailboxes[0].StatusText,
                     QStringLiteral("The remote host closed the connection"));
            QCOMPARE(checker.Mailboxes[1].State, qint16(MailboxState::QuitSent));
        }
    }
};

QTEST_GUILESS_MAIN(TestPop3Scripted)
#include "tst_pop3scripted.moc"
