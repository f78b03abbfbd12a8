#include "ctarnbellini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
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
        QVERIFY(!QFile::exists(ini.iniPath()));
    }

    void valuesAreRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enabled 2") << QByteArray("Enabled=2") << "Enabled"
                                   << "1";
        QTest::newRow("enabled -1") << QByteArray("Enabled=-1") << "Enabled"
                                    << "1";
        QTest::newRow("enabled letters") << QByteArray("Enabled=yes") << "Enabled"
                                         << "0";
        QTest::newRow("port with letters") << QByteArray("RemotePort=995abc") << "RemotePort"
                                           << "995";
        QTest::newRow("empty port") << QByteArray("RemotePort=") << "RemotePort"
                                    << "0";
        QTest::newRow("port half to even") << QByteArray("RemotePort=110.5") << "RemotePort"
                                           << "110";
        QTest::newRow("300 characters")
            << "Name=" + QByteArray(300, 'n') << "Name" << QString(255, u'n');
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
        QCOMPARE(general.Interval, qint16(32767));
        QCOMPARE(general.NotifyType, qint16(4));
        QCOMPARE(general.TrayType, qint16(0));
        QVERIFY(general.ReceiveLog);
        QVERIFY(!general.ReplaySound);
    }

    void writesKeepOtherLinesAndPasswordsStayOut()
    {
        QTemporaryDir dir;
        cTarnbellIni ini(dir.path());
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
        for (const char *kept : {"; my notes", "UIDL=kept", "Extra=1", "ReceiveLog=1", "x=y",
                                 "Enabled=1", "LastMail=0", "RemotePort=995", "Interval=5"})
            QVERIFY2(written.contains(kept), kept);
        QCOMPARE(QFile::permissions(ini.secretsPath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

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

    void scrambleIsItsOwnInverse()
    {
        QCOMPARE(cTarnbellIni::ScramblePassword("abc"), QByteArray("\x9d\x9e\x9f"));
        QCOMPARE(cTarnbellIni::ScramblePassword("\x80"), QByteArray("\x80"));
        QCOMPARE(cTarnbellIni::ScramblePassword({}), QByteArray());
        const QByteArray any = "p\xe4ss w0rd";
        QCOMPARE(cTarnbellIni::ScramblePassword(cTarnbellIni::ScramblePassword(any)), any);
    }
};

QTEST_APPLESS_MAIN(TestTarnbellIni)
#include "tst_tarnbellini.moc"
