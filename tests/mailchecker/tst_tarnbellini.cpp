/*
 * Checks how mailbox and general settings, and the passwords kept apart from them, are stored and
 * read back. A typical test writes raw bytes to Tarnbell.ini in a folder of its own, runs
 * cTarnbellIni on that folder, then compares either the values it returns or the exact bytes left
 * on disk. Values are read only after Load(), while the writes and MovePasswords() are called
 * without one and must take in what the file holds by themselves. Passwords end up in secrets.ini,
 * so the move tests follow both files, including a move cut short by a full disk. The tests share
 * no state and can run singly.
 */
#include "ctarnbellini.h"
#include "secretsfile.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failed QVERIFY returns from this helper only: the calling test runs on, already marked as
    // failed. The bytes are on disk when the helper returns, as the QFile's destructor closes the
    // file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    // No text mode, so CR LF and bytes that are not UTF-8 come back as stored. A file that cannot
    // be opened reads like an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTarnbellIni : public QObject
{
    Q_OBJECT

private slots:
    void noFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        cTarnbellIni ini(dir.path());
        ini.Load();
        for (int i = 0; i < 10; ++i) {
            Mailbox box;
            ini.ReadMailbox(i, box);
            QCOMPARE(box.Name, QString());
            QCOMPARE(box.RemotePort, 110);
            QVERIFY(!box.Enabled);
            QVERIFY(!box.LastMail);
            QCOMPARE(box.Password, QString());
        }
        GeneralSettings general;
        // A value no default has, to prove that a missing file overwrites the field with 5 and
        // does not leave it as it was.
        general.Interval = 77;
        ini.ReadGeneralSettings(general);
        QCOMPARE(general.Interval, qint16(5));
        QCOMPARE(general.NotifyType, qint16(1));
        QCOMPARE(general.TrayType, qint16(1));
        QCOMPARE(general.DoubleClick, qint16(0));
        QCOMPARE(general.MailProgram, QString());
        QCOMPARE(general.SoundFile, dir.path() + QStringLiteral("/NewMail.wav"));
        QCOMPARE(general.MDaemonPath, QString());
        QCOMPARE(general.MDaemonActivate, qint16(0));
        QVERIFY(!general.ReceiveLog);
        QVERIFY(!general.ReplaySound);
        // Reading alone must not create Tarnbell.ini.
        QVERIFY(!QFile::exists(ini.iniPath()));
    }

    void valuesAreRead_data()
    {
        // Each row is one line of a mailbox section, the field it sets and that field's value as
        // text.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Any number but zero enables the mailbox, negative ones too; text without a number counts
        // as 0.
        QTest::newRow("enabled 2") << QByteArray("Enabled=2") << "Enabled"
                                   << "1";
        QTest::newRow("enabled -1") << QByteArray("Enabled=-1") << "Enabled"
                                    << "1";
        QTest::newRow("enabled letters") << QByteArray("Enabled=yes") << "Enabled"
                                         << "0";
        QTest::newRow("port with letters") << QByteArray("RemotePort=995abc") << "RemotePort"
                                           << "995";
        // A key with an empty value gives 0, unlike a missing key, which gives the default port
        // 110.
        QTest::newRow("empty port") << QByteArray("RemotePort=") << "RemotePort"
                                    << "0";
        // Together with NotifyType=3.5, which reads as 4, this pins the rounding: a half goes to
        // the even neighbour, so 110.5 gives 110.
        QTest::newRow("port half to even") << QByteArray("RemotePort=110.5") << "RemotePort"
                                           << "110";
        QTest::newRow("300 characters")
            << "Name=" + QByteArray(300, 'n') << "Name" << QString(255, u'n');
        // One pair of quotes around the whole value is dropped and the spaces inside it stay;
        // quotes within a value, as in the next row, are part of it.
        QTest::newRow("quoted") << QByteArray("Name=\"  my box \"") << "Name"
                                << "  my box ";
        QTest::newRow("inner quotes") << QByteArray("Name=a \"b\" c") << "Name"
                                      << "a \"b\" c";
        QTest::newRow("UTF-8") << QByteArray("Name=Br\xc3\xa9sil") << "Name"
                               << QStringLiteral("Brésil");
    }
    void valuesAreRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, field);
        QTemporaryDir dir;
        cTarnbellIni ini(dir.path());
        writeFile(ini.iniPath(), "[MailBox4]\n" + line + "\n");
        ini.Load();
        Mailbox box;
        ini.ReadMailbox(4, box);
        // Brings the three fields to text so that one column can hold every expectation; a field
        // name other than these two is compared as Name.
        const QString value = field == QLatin1String("Enabled") ? QString::number(box.Enabled)
                              : field == QLatin1String("RemotePort")
                                  ? QString::number(box.RemotePort)
                                  : box.Name;
        QTEST(value, "expected");
    }

    void generalNumbersAreClampedToTheirField()
    {
        QTemporaryDir dir;
        cTarnbellIni ini(dir.path());
        writeFile(ini.iniPath(), "[General]\nInterval=99999\nNotifyType=3.5\nTrayType=x\n"
                                 "ReceiveLog=1\nReplaySound=0\n");
        ini.Load();
        GeneralSettings general;
        ini.ReadGeneralSettings(general);
        // 99999 stops at the largest qint16. Plain truncation to 16 bits would give -31073
        // instead.
        QCOMPARE(general.Interval, qint16(32767));
        QCOMPARE(general.NotifyType, qint16(4));
        // A value that is no number gives 0, not the default 1 a missing key would give.
        QCOMPARE(general.TrayType, qint16(0));
        QVERIFY(general.ReceiveLog);
        QVERIFY(!general.ReplaySound);
    }

    void writesKeepOtherLinesAndPasswordsStayOut()
    {
        QTemporaryDir dir;
        cTarnbellIni ini(dir.path());
        // Written after ini was constructed and with no Load() before the writes, so these lines
        // survive only if each write starts from the file on disk.
        writeFile(ini.iniPath(), "; my notes\n[MailBox2]\nUIDL=kept\nExtra=1\n"
                                 "[General]\nReceiveLog=1\n[Other]\nx=y\n");
        Mailbox box;
        box.Name = QStringLiteral("Work");
        box.User = QStringLiteral("me");
        box.Password = QStringLiteral("s3cret");
        box.RemoteHost = QStringLiteral("pop.example.org");
        box.RemotePort = 995;
        box.Enabled = true;
        ini.WriteMailbox(2, box);
        GeneralSettings general;
        ini.WriteGeneralSettings(general);

        const QByteArray written = readFile(ini.iniPath());
        QVERIFY(!written.contains("s3cret"));
        QVERIFY(!written.contains("Password"));
        // UIDL=kept shows that WriteMailbox leaves the stored UIDL alone although box.UIDL was
        // never set; WriteMailboxUIDL is what changes it.
        for (const char *kept : {"; my notes", "UIDL=kept", "Extra=1", "ReceiveLog=1", "x=y",
                                 "Enabled=1", "LastMail=0", "RemotePort=995", "Interval=5"})
            QVERIFY2(written.contains(kept), kept);
        // Mode 0600, nothing for group or others. Qt reports the owner's rights a second time as
        // those of the current user, hence four flags.
        QCOMPARE(QFile::permissions(ini.secretsPath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // Storing a UIDL must not disturb the mailbox's other values or its password, which
        // ReadMailbox joins in from secrets.ini.
        ini.WriteMailboxUIDL(2, QStringLiteral("uid-9"));
        ini.Load();
        Mailbox read;
        ini.ReadMailbox(2, read);
        QCOMPARE(read.Password, QStringLiteral("s3cret"));
        QCOMPARE(read.UIDL, QStringLiteral("uid-9"));
        QCOMPARE(read.RemotePort, 995);
        QVERIFY(read.Enabled);
    }

    void oldScrambledPasswordMovesToTheSecretsFile()
    {
        QTemporaryDir dir;
        cTarnbellIni ini(dir.path());
        // The file is built in two halves around the password line, so that before + after is
        // exactly what must remain once that line is gone. MailBox1's empty Password= line holds
        // nothing to move and stays.
        const QByteArray before = "[MailBox0]\nName=Home\nUser=u\n";
        const QByteArray after = "RemoteHost=pop\n[MailBox1]\nPassword=\n[General]\nInterval=3\n";
        writeFile(ini.iniPath(), before + "Password=\x9d\x9e\x9f\n" + after);
        ini.MovePasswords();
        QCOMPARE(readFile(ini.iniPath()), before + after);
        QCOMPARE(QFile::permissions(ini.secretsPath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        ini.Load();
        Mailbox box;
        ini.ReadMailbox(0, box);
        QCOMPARE(box.Password, QStringLiteral("abc"));
        QCOMPARE(box.Name, QStringLiteral("Home"));
        Mailbox empty;
        ini.ReadMailbox(1, empty);
        QCOMPARE(empty.Password, QString());
    }

    // The move stopped between its two saves (the disk filled up): every password is in
    // secrets.ini or, byte for byte, still in Tarnbell.ini, and the next start finishes the move.
    // A password secrets.ini already holds is never replaced by one read again.
    void passwordMoveStoppedAfterItsFirstSave()
    {
        const QString disk = SmallDisk::folder();
        // Without a small disk to work on, SmallDisk::runTestOnIt() takes over and the rest of
        // this body is skipped.
        if (disk.isEmpty())
            return SmallDisk::runTestOnIt();
        cTarnbellIni ini(disk);
        // Passwords in clear, as Latin-1 bytes; "pwS" is stored as 0xAD 0x89 0x90.
        const QList<QByteArray> stored = {"pwS", "abc", "old 2", "n0pe", "four", "Geheim"};
        // The long note takes the file past 8192 bytes, so its new copy needs a third page of 4096
        // and cannot fit in the two that are freed later.
        QByteArray before =
            "; notes that make the file span pages: " + QByteArray(9000, 'n') + "\r\n";
        QByteArray withoutPasswords = before;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            // A lone 0xE9 is not valid UTF-8: the move has to carry such bytes over unchanged, not
            // decode and encode them again.
            const QByteArray head = "[MailBox" + QByteArray::number(i) + "]\r\nName=caf\xE9 " +
                                    QByteArray::number(i) + "\r\n";
            const QByteArray tail = "User=u" + QByteArray::number(i) + "\r\n";
            before +=
                head + "Password=" + cTarnbellIni::ScramblePassword(stored[i]) + "\r\n" + tail;
            withoutPasswords += head + tail;
        }
        writeFile(ini.iniPath(), before);
        // Mailbox 2's password was moved and changed since; mailbox 4's empty one is no
        // password.
        SecretsFile secrets(ini.secretsPath());
        QVERIFY(secrets.setValues(
            {{QStringLiteral("MailBox2"), QStringLiteral("Password"), QStringLiteral("new 2")},
             {QStringLiteral("MailBox4"), QStringLiteral("Password"), {}}}));
        QStringList expected;
        for (const QByteArray &password : stored)
            expected.append(QString::fromLatin1(password));
        // The password in secrets.ini wins, so "old 2" vanishes with its line; mailbox 4 still
        // expects "four", as an empty entry does not count as held.
        expected[2] = QStringLiteral("new 2");
        const auto secretsHoldAll = [&] {
            for (qsizetype i = 0; i < expected.size(); ++i) {
                const auto held =
                    secrets.value(cTarnbellIni::sectionName(int(i)), QStringLiteral("Password"));
                if (held != expected[i])
                    return false;
            }
            return true;
        };

        // Room for secrets.ini's new copy but not for Tarnbell.ini's.
        QVERIFY(SmallDisk::fill(disk));
        QFile filler(disk + QStringLiteral("/filler"));
        // Frees two pages: enough for the short secrets.ini, too little for Tarnbell.ini.
        QVERIFY(filler.resize(filler.size() - 2 * 4096));
        // Must stand before the move; the test also fails if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("cannot save ") + ini.iniPath() +
                                        QStringLiteral(": No space left on device")));
        ini.MovePasswords();
        QVERIFY(secretsHoldAll());
        // Secrets are saved first, so a failure here leaves the passwords in both files and loses
        // none.
        QCOMPARE(readFile(ini.iniPath()), before);

        QVERIFY(filler.remove());
        ini.MovePasswords();
        QVERIFY(secretsHoldAll());
        QCOMPARE(readFile(ini.iniPath()), withoutPasswords);
        // No half-written copy may remain from the failed save. QDir sorts without regard to case,
        // which puts secrets.ini before Tarnbell.ini.
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("secrets.ini"), QStringLiteral("Tarnbell.ini")}));
    }

    void scrambleIsItsOwnInverse()
    {
        QCOMPARE(cTarnbellIni::ScramblePassword("abc"), QByteArray("\x9d\x9e\x9f"));
        // Not every byte changes: 0x80 maps to itself.
        QCOMPARE(cTarnbellIni::ScramblePassword("\x80"), QByteArray("\x80"));
        QCOMPARE(cTarnbellIni::ScramblePassword({}), QByteArray());
        const QByteArray any = "p\xe4ss w0rd";
        // One function therefore serves both to scramble and to read back, for bytes above 0x7F as
        // well.
        QCOMPARE(cTarnbellIni::ScramblePassword(cTarnbellIni::ScramblePassword(any)), any);
    }
};

// Needs no display, as it starts only a QCoreApplication. The moc file is included below because
// the Q_OBJECT class is defined in this source, not in a header.
QTEST_GUILESS_MAIN(TestTarnbellIni)
#include "tst_tarnbellini.moc"
