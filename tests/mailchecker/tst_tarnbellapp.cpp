#include "ctarnbellini.h"
#include "dovecotserver.h"
#include "inifile.h"
#include "testdisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray message(int n)
{
    return "From: sender" + QByteArray::number(n) +
           "@example.org\r\nTo: reader@example.org\r\nSubject: Hello " + QByteArray::number(n) +
           "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0000\r\n\r\nbody\r\n";
}

QString artefacts()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The program as a user runs it: under Xvfb with openbox and trayer, on a private dovecot.
class TestTarnbellApp : public QObject
{
    Q_OBJECT

private:
    DovecotServer m_server;
    TestDisplay m_display;
    QTemporaryDir m_home;
    QString m_output; // the program's standard error so far

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = m_display.environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("CORV_SOUND_RECORD"),
                   m_home.filePath(QStringLiteral("sound.txt")));
        env.insert(QStringLiteral("CORV_TIME_SCALE"), QStringLiteral("0.1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarnbell.state.debug=true"));
        return env;
    }
    void start(QProcess &program)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(TARNBELL_BIN), {QStringLiteral("--home"), m_home.path()});
        QVERIFY(program.waitForStarted(30000));
    }
    // Waits for a line of the state log that matches.
    bool waitFor(QProcess &program, const QRegularExpression &line, qsizetype from = 0)
    {
        for (int rounds = 0; rounds < 1200; ++rounds) {
            m_output += QString::fromUtf8(program.readAllStandardError());
            if (line.match(m_output.mid(from)).hasMatch())
                return true;
            if (program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(100);
        }
        return false;
    }
    QString windowList() const
    {
        QProcess wmctrl;
        wmctrl.setProcessEnvironment(m_display.environment());
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
        wmctrl.waitForFinished(30000);
        return QString::fromUtf8(wmctrl.readAllStandardOutput());
    }
    void screenshot(const QString &name)
    {
        QProcess import;
        import.setProcessEnvironment(m_display.environment());
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-window"), QStringLiteral("root"),
                      artefacts() + u'/' + name + QStringLiteral(".png")});
        QVERIFY(import.waitForFinished(60000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        QVERIFY(m_server.addUser(QStringLiteral("two"), QStringLiteral("pw2")));
        QVERIFY(m_server.addUser(QStringLiteral("three"), QStringLiteral("pw3")));
        for (int n = 1; n <= 2; ++n)
            QVERIFY(m_server.deliver(QStringLiteral("two"), message(n)));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(m_server.deliver(QStringLiteral("three"), message(n)));
        TestDisplay::Options options;
        options.tray = true;
        QVERIFY2(m_display.start(options), qPrintable(m_display.errorString()));

        IniFile ini(m_home.filePath(QStringLiteral("Tarnbell.ini")));
        const QStringList users = {QStringLiteral("two"), QStringLiteral("three")};
        for (int i = 0; i < 2; ++i) {
            const QString section = cTarnbellIni::sectionName(i);
            ini.setValue(section, QStringLiteral("Name"), QStringLiteral("Box %1").arg(i));
            ini.setValue(section, QStringLiteral("RemoteHost"), m_server.host());
            ini.setValue(section, QStringLiteral("RemotePort"), QString::number(m_server.port()));
            ini.setValue(section, QStringLiteral("User"), users[i]);
            ini.setValue(section, QStringLiteral("Enabled"), QStringLiteral("1"));
            QVERIFY(
                cTarnbellIni(m_home.path()).WritePassword(i, QStringLiteral("pw%1").arg(i + 2)));
        }
        ini.setValue(QStringLiteral("General"), QStringLiteral("TrayType"), QStringLiteral("0"));
        ini.setValue(QStringLiteral("General"), QStringLiteral("NotifyType"), QStringLiteral("3"));
        ini.setValue(QStringLiteral("General"), QStringLiteral("Interval"), QStringLiteral("0"));
        QVERIFY(ini.save());
    }

    void firstCycleTellsOfFiveMessages()
    {
        QProcess tarnbell;
        start(tarnbell);
        const QRegularExpression newMail(QStringLiteral(
            "slot 0 shown true icon 108 tip \"[^\"]* - There are 5 new messages!\""));
        QVERIFY2(waitFor(tarnbell, newMail), qPrintable(m_output));
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QStringLiteral("window shown Status"))),
                 qPrintable(m_output));
        QTRY_VERIFY_WITH_TIMEOUT(windowList().contains(QStringLiteral(" Status")), 30000);
        const QString sound = m_home.filePath(QStringLiteral("sound.txt"));
        const QByteArray played =
            "play " + m_home.filePath(QStringLiteral("NewMail.wav")).toUtf8() + "\n";
        QTRY_COMPARE_WITH_TIMEOUT(readFile(sound), played, 30000);
        screenshot(QStringLiteral("tarnbell-tray-and-status"));

        // A second start with the same data folder ends at once, with status 0.
        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The next cycle (a minute is 6 s here) finds nothing new: no sound again.
        const qsizetype seen = m_output.size();
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QStringLiteral("icon 13[4-7]")), seen),
                 qPrintable(m_output.mid(seen)));
        const qsizetype polling = m_output.size();
        QVERIFY2(waitFor(tarnbell, newMail, polling), qPrintable(m_output.mid(polling)));
        QCOMPARE(readFile(sound), played);

        tarnbell.terminate();
        QVERIFY(tarnbell.waitForFinished(30000));
        m_output += QString::fromUtf8(tarnbell.readAllStandardError());
        QVERIFY2(tarnbell.exitStatus() == QProcess::NormalExit && tarnbell.exitCode() == 0,
                 qPrintable(m_output.right(4000)));
    }
};

QTEST_GUILESS_MAIN(TestTarnbellApp)
#include "tst_tarnbellapp.moc"
