#include "dovecotserver.h"
#include "mailcheckerfixture.h"
#include "timescale.h"

#include <QTcpSocket>

namespace {

QByteArray message(const QByteArray &subject, const QByteArray &extraHeaders = {})
{
    return extraHeaders +
           "From: Alice <alice@example.org>\r\n"
           "To: Bob <bob@example.org>\r\n"
           "Subject: " +
           subject +
           "\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\n"
           "\r\n"
           "Body of " +
           subject + "\r\n";
}

// Empty when the mailbox's session ended by QUIT with no status; else how it ended, and the
// cycle's log.
QString uncleanEnd(const cMailChecker &checker, int index, const QString &log)
{
    const Mailbox &box = checker.Mailboxes[index];
    if (box.State == MailboxState::QuitSent && box.StatusText.isEmpty())
        return {};
    return QStringLiteral("mailbox %1: state %2, \"%3\"; the log:\n%4")
        .arg(index)
        .arg(box.State)
        .arg(box.StatusText, log);
}

} // namespace

class TestPop3Dovecot : public QObject
{
    Q_OBJECT

private:
    DovecotServer m_server;

    MailboxSetting mailbox(const QString &user, const QString &password = QStringLiteral("pw"))
    {
        return {m_server.host(), m_server.port(), user, password};
    }
    void addUser(const QString &user)
    {
        QVERIFY2(m_server.addUser(user, QStringLiteral("pw")), qPrintable(m_server.errorText()));
    }

private slots:
    // The users of every test, before the first login (dovecot reads them again at most
    // once a second).
    void initTestCase()
    {
        // Dovecot starts login and auth processes per session, which a loaded machine can
        // stall past the 15 s silence time-out. Nothing here tests a time-out.
        TimeScale::setFactor(4);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        for (const char *user : {"first", "across", "one", "two", "home", "work"})
            addUser(QString::fromLatin1(user));
    }

    void firstPollCountsAndFetchesHeaders()
    {
        QVERIFY(m_server.deliver(QStringLiteral("first"),
                                 message("One", "Delivered-To: first@example.org\r\n")));
        QVERIFY(m_server.deliver(QStringLiteral("first"), message("Two", "X-Priority: 2\r\n")));
        MailCheckerFixture fixture;
        fixture.setMailbox(0, mailbox(QStringLiteral("first")));
        cMailChecker &checker = fixture.start();
        const QString log = fixture.cycle();

        const Mailbox &box = checker.Mailboxes[0];
        QCOMPARE(box.State, qint16(MailboxState::QuitSent));
        QCOMPARE(box.StatusText, QString());
        QCOMPARE(box.MessageCount, qint16(2));
        QCOMPARE(box.NewCount, qint16(2));
        QCOMPARE(box.LastNumber, qint16(-1));
        QCOMPARE(box.NewestUID,
                 m_server.uidls(QStringLiteral("first"), QStringLiteral("pw")).value(1));
        QCOMPARE(box.Headers.size(), 3);
        // Row 1 is the newest message.
        QCOMPARE(box.Headers[1].Subject, QStringLiteral("Two"));
        QCOMPARE(box.Headers[1].Priority, QStringLiteral("2"));
        QCOMPARE(box.Headers[2].Subject, QStringLiteral("One"));
        QCOMPARE(box.Headers[2].From, QStringLiteral("Alice <alice@example.org>"));
        QCOMPARE(box.Headers[2].To, QStringLiteral("Bob <bob@example.org>"));
        QCOMPARE(box.Headers[2].Date, QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0000"));
        QCOMPARE(box.Headers[2].Priority, QString());

        // The dialogue in order, the password never written.
        const QStringList expected = {
            QStringLiteral("\"+OK"),          QStringLiteral("\"USER first\""),
            QStringLiteral("\"PASS xxxxx\""), QStringLiteral("\"STAT\""),
            QStringLiteral("\"LAST\""),       QStringLiteral("\"-ERR"),
            QStringLiteral("\"UIDL\""),       QStringLiteral("\"TOP 1 0\""),
            QStringLiteral("\"TOP 2 0\""),    QStringLiteral("\"QUIT\"")};
        qsizetype at = 0;
        for (const QString &step : expected) {
            const qsizetype found = log.indexOf(step, at);
            QVERIFY2(found >= 0, qPrintable(step + QStringLiteral(" missing in\n") + log));
            at = found + step.size();
        }
        QVERIFY(!log.contains(QStringLiteral("PASS pw")));
        QCOMPARE(QFile::permissions(fixture.logPath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void acrossPollsOnlyNewMessagesAreFetched()
    {
        const QString user = QStringLiteral("across");
        QVERIFY(m_server.deliver(user, message("A1")));
        QVERIFY(m_server.deliver(user, message("A2")));
        MailCheckerFixture fixture;
        fixture.setMailbox(0, mailbox(user));
        cMailChecker &checker = fixture.start();
        const QString first = fixture.cycle();
        const Mailbox &box = checker.Mailboxes[0];
        QVERIFY2(box.NewCount == 2, qPrintable(first));

        checker.Acknowledge(0);
        QCOMPARE(box.NewCount, qint16(0));
        QCOMPARE(
            IniFile(fixture.iniPath()).value(QStringLiteral("MailBox0"), QStringLiteral("UIDL")),
            std::optional<QString>(box.NewestUID));

        QVERIFY(m_server.deliver(user, message("A3")));
        QString log = fixture.cycle();
        QCOMPARE(box.NewCount, qint16(1));
        QVERIFY2(log.contains(QStringLiteral("\"TOP 3 0\"")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("\"TOP 2 0\"")));
        QCOMPARE(box.Headers[1].Subject, QStringLiteral("A3"));

        // Nothing new: the held rows stay, no TOP is sent.
        log = fixture.cycle();
        QCOMPARE(box.NewCount, qint16(1));
        QVERIFY(!log.contains(QStringLiteral("\"TOP ")));

        // One acknowledged, one more new: the same count, but its own header.
        checker.Acknowledge(0);
        QVERIFY(m_server.deliver(user, message("A4")));
        log = fixture.cycle();
        QCOMPARE(box.NewCount, qint16(1));
        QVERIFY2(log.contains(QStringLiteral("\"TOP 4 0\"")), qPrintable(log));
        QCOMPARE(box.Headers[1].Subject, QStringLiteral("A4"));
        QCOMPARE(box.NewestUID, m_server.uidls(user, QStringLiteral("pw")).value(3));
    }

    void lastLimitsTheCount()
    {
        DovecotServer server;
        server.setLastEnabled(true);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        const QString user = QStringLiteral("seen");
        QVERIFY(server.addUser(user, QStringLiteral("pw")));
        QVERIFY(server.deliver(user, message("S1"), true));
        QVERIFY(server.deliver(user, message("S2"), true));
        QVERIFY(server.deliver(user, message("S3")));
        MailCheckerFixture fixture;
        MailboxSetting setting{server.host(), server.port(), user, QStringLiteral("pw"), true};
        fixture.setMailbox(0, setting);
        cMailChecker &checker = fixture.start();
        const QString log = fixture.cycle();
        const Mailbox &box = checker.Mailboxes[0];
        QCOMPARE(box.LastNumber, qint16(2));
        QCOMPARE(box.NewCount, qint16(1));
        QVERIFY2(log.contains(QStringLiteral("\"TOP 3 0\"")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("\"TOP 1 0\"")));
        QCOMPARE(box.Headers[1].Subject, QStringLiteral("S3"));
    }

    void failuresDoNotStopTheCycle()
    {
        QVERIFY(m_server.deliver(QStringLiteral("one"), message("O1")));
        QVERIFY(m_server.deliver(QStringLiteral("two"), message("T1")));
        QVERIFY(m_server.deliver(QStringLiteral("two"), message("T2")));
        MailCheckerFixture fixture;
        fixture.setMailbox(0, mailbox(QStringLiteral("one"), QStringLiteral("wrong")));
        // A port bound and never listened on refuses connections, and nothing else can take
        // it while the test runs (a port probed and released could be).
        QTcpSocket refusing;
        QVERIFY(refusing.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
        MailboxSetting closed = mailbox(QStringLiteral("one"));
        closed.port = refusing.localPort();
        fixture.setMailbox(1, closed);
        // Two mailboxes on one server in one cycle: the second connects while the first
        // one's local port is still in TIME_WAIT.
        fixture.setMailbox(2, mailbox(QStringLiteral("one")));
        fixture.setMailbox(3, mailbox(QStringLiteral("two")));
        cMailChecker &checker = fixture.start();
        const QString log = fixture.cycle();

        QCOMPARE(checker.Mailboxes[0].StatusText, QStringLiteral("Password is wrong!"));
        QCOMPARE(checker.Mailboxes[0].State, qint16(MailboxState::Idle));
        QCOMPARE(checker.Mailboxes[1].StatusText, QStringLiteral("Connection refused"));
        QCOMPARE(checker.Mailboxes[1].State, qint16(MailboxState::Idle));
        for (int i : {2, 3}) {
            const QString unclean = uncleanEnd(checker, i, log);
            QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
        }
        QCOMPARE(checker.Mailboxes[2].NewCount, qint16(1));
        QCOMPARE(checker.Mailboxes[3].NewCount, qint16(2));
        QCOMPARE(checker.CurrentMailbox, qint16(0));
    }

    // Two mailboxes on one server while port 24000 still has a connection to it: a close
    // of ours the server has not yet acknowledged holds the port just as this open one does.
    // Linux refuses to connect from it again ("address not available", which Qt reports as
    // an unknown error without a text); both mailboxes connect from the next free port.
    void portStillInUseTowardsTheServerMovesToTheNext()
    {
        QTcpSocket earlier;
        if (!earlier.bind(QHostAddress::AnyIPv4, cPop3Session::FirstLocalPort,
                          QAbstractSocket::ReuseAddressHint))
            QSKIP("port 24000 is busy on this machine");
        earlier.connectToHost(m_server.host(), m_server.port());
        QVERIFY2(earlier.waitForConnected(int(TimeScale::timeoutMs(cPop3Session::SilenceMs))),
                 qPrintable(earlier.errorString()));
        QVERIFY(m_server.deliver(QStringLiteral("home"), message("H1")));
        QVERIFY(m_server.deliver(QStringLiteral("work"), message("W1")));
        QVERIFY(m_server.deliver(QStringLiteral("work"), message("W2")));
        MailCheckerFixture fixture;
        fixture.setMailbox(0, mailbox(QStringLiteral("home")));
        fixture.setMailbox(1, mailbox(QStringLiteral("work")));
        cMailChecker &checker = fixture.start();
        const QString log = fixture.cycle();

        for (int i : {0, 1}) {
            const QString unclean = uncleanEnd(checker, i, log);
            QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
        }
        QCOMPARE(checker.Mailboxes[0].NewCount, qint16(1));
        QCOMPARE(checker.Mailboxes[1].NewCount, qint16(2));
        QVERIFY(checker.Session().LocalPort() > cPop3Session::FirstLocalPort);
        QCOMPARE(earlier.state(), QAbstractSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(TestPop3Dovecot)
#include "tst_pop3dovecot.moc"
