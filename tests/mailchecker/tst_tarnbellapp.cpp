#include "ctarnbellini.h"
#include "dovecotserver.h"
#include "inifile.h"
#include "testdisplay.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <QTest>
#include <algorithm>
#include <csignal>
#include <unistd.h>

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

// A tray icon's window as trayer holds it: its X id and its place on the screen.
struct TrayWindow
{
    qulonglong id = 0;
    QPoint position;
};

} // namespace

// The program as a user runs it: under Xvfb with openbox and trayer, on a private dovecot.
class TestTarnbellApp : public QObject
{
    Q_OBJECT

private:
    DovecotServer m_server;
    TestDisplay m_display;
    QString m_output; // the running program's standard error so far

    // Every interval at a quarter: a minute lasts 15 s, while 15 s of silence (3.75 s here)
    // still leave a loaded machine's dovecot time to answer.
    QProcessEnvironment environment(const QString &home) const
    {
        QProcessEnvironment env = m_display.environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("CORV_SOUND_RECORD"), home + QStringLiteral("/sound.txt"));
        env.insert(QStringLiteral("CORV_TIME_SCALE"), QStringLiteral("0.25"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarnbell.state.debug=true"));
        return env;
    }
    enum class RunAs
    {
        Caller,
        BoundByModes, // even as root, the files' modes apply: setpriv takes its capabilities
        User          // root's test runs it as the user 65534, from a copy beside the folder
    };
    void start(QProcess &program, const QString &home, RunAs as = RunAs::Caller)
    {
        m_output.clear();
        program.setProcessEnvironment(environment(home));
        program.setProcessChannelMode(QProcess::SeparateChannels);
        QString binary = QStringLiteral(TARNBELL_BIN);
        QStringList setpriv;
        if (as == RunAs::BoundByModes && ::geteuid() == 0)
            setpriv = {QStringLiteral("--bounding-set=-all"), QStringLiteral("--inh-caps=-all")};
        if (as == RunAs::User) {
            // A checkout can lie in a folder only root may enter.
            binary = QFileInfo(home).absolutePath() + QStringLiteral("/tarnbell");
            QVERIFY(QFile::exists(binary) || QFile::copy(QStringLiteral(TARNBELL_BIN), binary));
            setpriv = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups")};
        }
        const QStringList command = {binary, QStringLiteral("--home"), home};
        if (setpriv.isEmpty())
            program.start(command.first(), command.mid(1));
        else
            program.start(QStringLiteral("setpriv"), setpriv + command);
        QVERIFY(program.waitForStarted(30000));
    }
    void stop(QProcess &program, int signal = SIGTERM)
    {
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(30000));
        m_output += QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(m_output.right(4000)));
    }
    // Waits until the state log from `from` on satisfies `done`.
    template <typename Done> bool waitUntil(QProcess &program, Done done, qsizetype from = 0)
    {
        for (const QDeadlineTimer deadline(180000); !deadline.hasExpired();) {
            m_output += QString::fromUtf8(program.readAllStandardError());
            if (done(QStringView(m_output).mid(from)))
                return true;
            if (program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(100);
        }
        return false;
    }
    // Waits for a line of the state log that matches; the offset just past it, or -1.
    qsizetype waitFor(QProcess &program, const QRegularExpression &line, qsizetype from = 0)
    {
        QRegularExpressionMatch match;
        const bool found = waitUntil(
            program,
            [&](QStringView log) {
                match = line.match(log);
                return match.hasMatch();
            },
            from);
        return found ? from + match.capturedEnd() : -1;
    }
    // The icons slot `slot` was given, in order, from `from` on.
    QList<int> slotIcons(int slot, qsizetype from = 0) const
    {
        const QRegularExpression line(
            QStringLiteral("slot %1 shown (?:true|false) icon (\\d+) ").arg(slot));
        QList<int> icons;
        for (auto it = line.globalMatch(QStringView(m_output).mid(from)); it.hasNext();)
            icons.append(it.next().captured(1).toInt());
        return icons;
    }
    QString run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(m_display.environment());
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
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
    // Tarnbell's icons that trayer holds, in the order their windows were made.
    QList<TrayWindow> trayWindows() const
    {
        static const QRegularExpression line(
            QStringLiteral("^\\s*(0x[0-9a-f]+) \"tarnbell\": \\(\"tarnbell\" "
                           "\"tarnbell\"\\)\\s+(\\d+)x(\\d+)\\S*"
                           "\\s+\\+(-?\\d+)\\+(-?\\d+)"),
            QRegularExpression::MultilineOption);
        QList<TrayWindow> windows;
        const QString tree =
            run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        for (auto it = line.globalMatch(tree); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QPoint at(m.captured(4).toInt(), m.captured(5).toInt());
            // Small and docked in the panel along the bottom edge.
            if (m.captured(2).toInt() <= 48 && m.captured(3).toInt() <= 48 && at.y() > 0)
                windows.append({m.captured(1).toULongLong(nullptr, 16), at});
        }
        std::sort(windows.begin(), windows.end(),
                  [](const TrayWindow &a, const TrayWindow &b) { return a.id < b.id; });
        return windows;
    }
    // Tarnbell's windows on screen: its tray icons, and its menu while that is up.
    qsizetype visibleWindows() const
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--class"), QStringLiteral("tarnbell")})
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    }
    // Opens the Configuration from the tray menu, as its user does, and closes it by its close
    // box, which stores the mailbox it shows and the general settings.
    void configure(QProcess &program)
    {
        QList<TrayWindow> icons;
        QTRY_VERIFY_WITH_TIMEOUT(!(icons = trayWindows()).isEmpty(), 30000);
        const QPoint at = icons.first().position + QPoint(8, 8);
        const qsizetype windows = visibleWindows();
        // A click a loaded display lost is given again.
        const auto rightClick = [&] {
            run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("3")});
        };
        rightClick();
        if (!QTest::qWaitFor([&] { return visibleWindows() > windows; }, 10000))
            rightClick();
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows() > windows, 30000);
        // Check Mail, Run Mail Reader, Show Status, Configuration: the mail server's entry is
        // hidden.
        const qsizetype from = m_output.size();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
             QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QVERIFY2(waitFor(program,
                         QRegularExpression(QStringLiteral("window shown Configuration\n")),
                         from) >= 0,
                 qPrintable(m_output.mid(from)));
        const auto shown = [this] {
            return run(QStringLiteral("wmctrl"), {QStringLiteral("-l")})
                .contains(QStringLiteral(" Configuration"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 30000);
        run(QStringLiteral("wmctrl"), {QStringLiteral("-c"), QStringLiteral("Configuration")});
        QTRY_VERIFY_WITH_TIMEOUT(!shown(), 30000);
    }
    // A data folder for the two mailboxes on dovecot, with the given [General] values.
    void writeSettings(const QString &home, const QList<QPair<QString, QString>> &general)
    {
        IniFile ini(home + QStringLiteral("/Tarnbell.ini"));
        const QStringList users = {QStringLiteral("two"), QStringLiteral("three")};
        for (int i = 0; i < 2; ++i) {
            const QString section = cTarnbellIni::sectionName(i);
            ini.setValue(section, QStringLiteral("Name"), QStringLiteral("Box %1").arg(i));
            ini.setValue(section, QStringLiteral("RemoteHost"), m_server.host());
            ini.setValue(section, QStringLiteral("RemotePort"), QString::number(m_server.port()));
            ini.setValue(section, QStringLiteral("User"), users[i]);
            ini.setValue(section, QStringLiteral("Enabled"), QStringLiteral("1"));
            QVERIFY(cTarnbellIni(home).WritePassword(i, QStringLiteral("pw%1").arg(i + 2)));
        }
        for (const auto &[key, value] : general)
            ini.setValue(QStringLiteral("General"), key, value);
        QVERIFY(ini.save());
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
    }

    void firstCycleTellsOfFiveMessages()
    {
        QTemporaryDir home;
        writeSettings(home.path(), {{QStringLiteral("TrayType"), QStringLiteral("0")},
                                    {QStringLiteral("NotifyType"), QStringLiteral("3")},
                                    {QStringLiteral("Interval"), QStringLiteral("0")}});
        QProcess tarnbell;
        start(tarnbell, home.path());
        const QRegularExpression newMail(QStringLiteral(
            "slot 0 shown true icon 108 tip \"[^\"]* - There are 5 new messages!\""));
        const QRegularExpression cycleEnded(QStringLiteral("cycle ended\n"));
        const QRegularExpression statusShown(QStringLiteral("window shown Status\n"));
        const qsizetype told = waitFor(tarnbell, newMail);
        QVERIFY2(told >= 0, qPrintable(m_output));
        const qsizetype firstEnd = waitFor(tarnbell, cycleEnded, told);
        QVERIFY2(firstEnd >= 0, qPrintable(m_output));
        // Each notification played the sound once and showed the window (once in all,
        // unless a loaded machine let the first cycle's dovecot time out).
        const QString sound = home.filePath(QStringLiteral("sound.txt"));
        const QByteArray played =
            "play " + home.filePath(QStringLiteral("NewMail.wav")).toUtf8() + "\n";
        const qsizetype notified = QStringView(m_output).left(firstEnd).count(statusShown);
        QVERIFY(notified >= 1);
        QCOMPARE(readFile(sound), played.repeated(notified));
        QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")})
                                     .contains(QStringLiteral(" Status")),
                                 30000);
        // The status window has no taskbar button.
        QVERIFY(run(QStringLiteral("xprop"), {QStringLiteral("-name"), QStringLiteral("Status"),
                                              QStringLiteral("_NET_WM_STATE")})
                    .contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        screenshot(QStringLiteral("tarnbell-tray-and-status"));

        // A second start with the same data folder ends at once, with status 0, however long
        // the first has held its lock.
        QFile lock(home.path() + QStringLiteral("/tarnbell.lock"));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        lock.close();
        QProcess second;
        second.setProcessEnvironment(environment(home.path()));
        second.start(QStringLiteral(TARNBELL_BIN), {QStringLiteral("--home"), home.path()});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The next cycle (a minute is 15 s here) finds nothing new: no sound again.
        const qsizetype nextEnd = waitFor(tarnbell, cycleEnded, firstEnd);
        QVERIFY2(nextEnd >= 0, qPrintable(m_output.mid(firstEnd)));
        QVERIFY(newMail.match(m_output.mid(firstEnd)).hasMatch());
        QCOMPARE(readFile(sound), played.repeated(notified));
        stop(tarnbell);
    }

    void perMailboxIconsAndAcknowledgement()
    {
        QTemporaryDir home;
        writeSettings(home.path(), {{QStringLiteral("TrayType"), QStringLiteral("1")},
                                    {QStringLiteral("NotifyType"), QStringLiteral("0")}});
        QProcess tarnbell;
        start(tarnbell, home.path());
        // Each slot alternates between its count and its mailbox's own icon.
        const auto alternating = [this](int slot, int count, int own) {
            const QList<int> wanted = {count, own, count, own};
            const QList<int> icons = slotIcons(slot);
            return std::search(icons.begin(), icons.end(), wanted.begin(), wanted.end()) !=
                   icons.end();
        };
        QVERIFY2(waitUntil(tarnbell,
                           [&](QStringView) {
                               return alternating(0, 105, 124) && alternating(1, 106, 125);
                           }),
                 qPrintable(m_output));
        // Slot 0 stayed up from the start, so its window is the older of the two.
        const qsizetype shown = m_output.indexOf(QStringLiteral("slot 0 shown true"));
        QVERIFY(shown >= 0);
        QVERIFY(m_output.indexOf(QStringLiteral("slot 0 shown false"), shown) < 0);
        QList<TrayWindow> windows;
        QTRY_COMPARE_WITH_TIMEOUT((windows = trayWindows()).size(), 2, 30000);
        screenshot(QStringLiteral("tarnbell-tray-per-mailbox"));

        // A click on slot 1 acknowledges mailbox 1 only.
        const qsizetype clicked = m_output.size();
        const QPoint target = windows[1].position + QPoint(8, 8);
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
             QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QStringLiteral("slot 1 shown false")),
                         clicked) >= 0,
                 qPrintable(m_output.mid(clicked)));
        const QString ini = home.filePath(QStringLiteral("Tarnbell.ini"));
        const QStringList uids = m_server.uidls(QStringLiteral("three"), QStringLiteral("pw3"));
        QCOMPARE(uids.size(), 3);
        QCOMPARE(IniFile(ini).value(QStringLiteral("MailBox1"), QStringLiteral("UIDL")),
                 std::optional<QString>(uids.last()));
        QCOMPARE(IniFile(ini).value(QStringLiteral("MailBox0"), QStringLiteral("UIDL")),
                 std::optional<QString>());
        // Mailbox 0 still blinks.
        const qsizetype afterClick = m_output.size();
        QVERIFY2(waitUntil(
                     tarnbell,
                     [&](QStringView) {
                         const QList<int> icons = slotIcons(0, afterClick);
                         return icons.contains(105) && icons.contains(124);
                     },
                     afterClick),
                 qPrintable(m_output.mid(afterClick)));
        stop(tarnbell);

        // A wrong password: mailbox 1's icon is the red envelope, its tip says why.
        QVERIFY(cTarnbellIni(home.path()).WritePassword(1, QStringLiteral("wrong")));
        start(tarnbell, home.path());
        QVERIFY2(
            waitFor(tarnbell, QRegularExpression(QStringLiteral(
                                  "slot 1 shown true icon 103 tip \"[^\"]* - Box 1: Password is "
                                  "wrong!\"\n"))) >= 0,
            qPrintable(m_output));
        // The terminal it was started in closed: it ends as when asked to, its lock given back.
        stop(tarnbell, SIGHUP);
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("tarnbell.lock"))));
    }

    // A stop while start-up moves older scrambled passwords out of Tarnbell.ini waits for the
    // move: the program then ends in order, and every password is in secrets.ini or, byte for
    // byte, still in Tarnbell.ini.
    void stopWhilePasswordsMove()
    {
        QTemporaryDir home;
        const QString ini = home.filePath(QStringLiteral("Tarnbell.ini"));
        const QString secrets = home.filePath(QStringLiteral("secrets.ini"));
        // "pwS" is stored as 0xAD 0x89 0x90.
        const QList<QByteArray> passwords = {"pwS", "abc", "n0pe", "four", "Geheim", "x y"};
        QByteArray settings = "[General]\r\nTrayType=0\r\n";
        for (qsizetype i = 0; i < passwords.size(); ++i)
            settings += "[MailBox" + QByteArray::number(i) + "]\r\nName=Box " +
                        QByteArray::number(i) +
                        "\r\nPassword=" + cTarnbellIni::ScramblePassword(passwords[i]) + "\r\n";
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
        }
        const auto everyPasswordKept = [&] {
            const IniFile left(ini);
            const IniFile moved(secrets);
            for (qsizetype i = 0; i < passwords.size(); ++i) {
                const QString section = cTarnbellIni::sectionName(int(i));
                const QString password = QString::fromLatin1(passwords[i]);
                if (moved.value(section, QStringLiteral("Password")) != password &&
                    left.rawValue(section, QStringLiteral("Password")) !=
                        cTarnbellIni::ScramblePassword(passwords[i]))
                    return false;
            }
            return true;
        };

        // The move's first step makes secrets.ini: the stop comes then.
        QProcess tarnbell;
        start(tarnbell, home.path());
        for (const QDeadlineTimer deadline(60000); !QFile::exists(secrets); QThread::usleep(200))
            QVERIFY2(!deadline.hasExpired(), "secrets.ini was not made");
        stop(tarnbell);
        QVERIFY(everyPasswordKept());
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("tarnbell.lock"))));
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*.ini.*")}, QDir::Files),
                 QStringList());

        // The next start has each of them in secrets.ini alone.
        start(tarnbell, home.path());
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QStringLiteral("cycle ended\n"))) >= 0,
                 qPrintable(m_output));
        stop(tarnbell);
        QVERIFY(everyPasswordKept());
        QVERIFY(!IniFile(ini).lines().join(u'\n').contains(QStringLiteral("Password")));
    }

    // A settings file that cannot be read any more while the program runs is never saved over:
    // the Configuration's change to it is lost, told once on standard error and in a box. A
    // secrets.ini that became a link to nothing is such a file: no file of passwords is made
    // where it leads, nor anywhere else others could read it.
    void unreadableSettingsFileIsKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("linkToNothing"); // else made write-only
        QTest::newRow("Tarnbell.ini") << QStringLiteral("Tarnbell.ini") << false;
        QTest::newRow("secrets.ini") << QStringLiteral("secrets.ini") << false;
        QTest::newRow("secrets.ini, a link made to lead nowhere")
            << QStringLiteral("secrets.ini") << true;
    }
    void unreadableSettingsFileIsKept()
    {
        QFETCH(QString, file);
        QFETCH(bool, linkToNothing);
        QTemporaryDir home;
        IniFile settings(home.filePath(QStringLiteral("Tarnbell.ini")));
        settings.setValue(QStringLiteral("MailBox0"), QStringLiteral("Name"),
                          QStringLiteral("Home"));
        settings.setValue(QStringLiteral("General"), QStringLiteral("TrayType"),
                          QStringLiteral("0"));
        QVERIFY(settings.save());
        QVERIFY(cTarnbellIni(home.path()).WritePassword(0, QStringLiteral("secret")));
        const QString path = home.filePath(file);
        const QByteArray before = readFile(path);
        // The user's own link, as a dotfile manager makes, to the file in a folder beside.
        QTemporaryDir outside;
        const QString target = outside.filePath(file);
        if (linkToNothing)
            QVERIFY(QFile::rename(path, target) && QFile::link(target, path));

        QProcess tarnbell;
        start(tarnbell, home.path(), RunAs::BoundByModes);
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QStringLiteral("cycle ended\n"))) >= 0,
                 qPrintable(m_output));
        // Write-only: a save could still replace it.
        if (linkToNothing)
            QVERIFY(QFile::rename(target, target + QStringLiteral(".moved")));
        else
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        configure(tarnbell);
        const QString told =
            QStringLiteral("cannot save %1: cannot read it: %2")
                .arg(path, linkToNothing ? QStringLiteral("No such file or directory")
                                         : QStringLiteral("Permission denied"));
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QRegularExpression::escape(told))) >= 0,
                 qPrintable(m_output));
        QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")})
                                     .contains(QStringLiteral(" Error")),
                                 30000);
        screenshot(QStringLiteral("tarnbell-unsaved-") + QTest::currentDataTag());
        stop(tarnbell);
        if (linkToNothing) {
            QVERIFY(!QFile::exists(target));
            QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList{file + QStringLiteral(".moved")});
            QCOMPARE(QDir(home.path())
                         .entryList({QStringLiteral("*.ini*")}, QDir::AllEntries | QDir::System),
                     (QStringList{file, QStringLiteral("Tarnbell.ini")}));
            QVERIFY(QFile::rename(target + QStringLiteral(".moved"), target));
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(m_output.count(QStringLiteral("cannot save ")), 1);
    }

    // A data folder given by a link root made to the user's own folder is that folder, whoever
    // made the link: the program makes and writes its files there as in the folder named
    // directly, the receive log, the sound and the language files among them.
    void folderThroughRootsLink()
    {
        if (::geteuid() != 0)
            QSKIP("root's link and the user's run are made as root");
        QTemporaryDir dir;
        QVERIFY(
            QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
        const QString folder = dir.filePath(QStringLiteral("mine"));
        QVERIFY(QDir().mkpath(folder));
        writeSettings(folder, {{QStringLiteral("TrayType"), QStringLiteral("0")},
                               {QStringLiteral("ReceiveLog"), QStringLiteral("1")}});
        for (const QString &name :
             QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QCOMPARE(::chown(QFile::encodeName(folder + u'/' + name).constData(), 65534, 65534), 0);
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(folder, link));

        QProcess tarnbell;
        start(tarnbell, link, RunAs::User);
        QVERIFY2(waitFor(tarnbell, QRegularExpression(QStringLiteral("cycle ended\n"))) >= 0,
                 qPrintable(m_output));
        stop(tarnbell);
        QVERIFY2(!m_output.contains(QLatin1String("cannot ")), qPrintable(m_output));
        QVERIFY(readFile(folder + QStringLiteral("/receive.log")).contains("USER two"));
        QVERIFY(QFileInfo(folder + QStringLiteral("/NewMail.wav")).size() > 0);
        QVERIFY(!QDir(folder + QStringLiteral("/languages")).isEmpty());
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A secrets.ini that cannot be opened (here a link to nothing) is not taken for one without
    // passwords: the start ends naming it, and no login is tried.
    void secretsThatCannotBeOpenedEndTheStart()
    {
        QTemporaryDir home;
        writeSettings(home.path(), {{QStringLiteral("TrayType"), QStringLiteral("0")}});
        const QString secrets = home.filePath(QStringLiteral("secrets.ini"));
        QVERIFY(QFile::remove(secrets));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("gone.ini")), secrets));
        const QString serverLog = m_server.folder() + QStringLiteral("/dovecot.log");
        const qsizetype logBefore = readFile(serverLog).size();

        QProcess tarnbell;
        start(tarnbell, home.path());
        const QString told = secrets + QStringLiteral(": No such file or directory");
        QVERIFY2(waitUntil(tarnbell, [&](QStringView said) { return said.contains(told); }),
                 qPrintable(m_output));
        // The box that says so waits for its answer; a stop ends the start as refused.
        QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")})
                                     .contains(QStringLiteral(" Tarnbell")),
                                 30000);
        ::kill(pid_t(tarnbell.processId()), SIGTERM);
        QVERIFY(tarnbell.waitForFinished(30000));
        QCOMPARE(tarnbell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarnbell.exitCode(), 1);
        QVERIFY(QFileInfo(secrets).isSymLink());
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("gone.ini"))));
        // A while for a login's lines to reach the server's log.
        QTest::qWait(1000);
        QVERIFY2(!readFile(serverLog).mid(logBefore).contains("pop3-login"),
                 readFile(serverLog).mid(logBefore).constData());
    }
};

QTEST_GUILESS_MAIN(TestTarnbellApp)
#include "tst_tarnbellapp.moc"
