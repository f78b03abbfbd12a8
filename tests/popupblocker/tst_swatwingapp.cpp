#include "childprocesses.h"
#include "inifile.h"
#include "testdisplay.h"
#include "testwindowsprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

const QByteArray BlackList = "free*\xff"
                             "1\r\n";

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

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// The settings file's lines but the request key, which every start and poll writes.
QStringList settingsWithoutRequest(const QString &path)
{
    QStringList lines = IniFile(path).lines();
    lines.removeIf(
        [](const QString &line) { return line.startsWith(QLatin1String("ForceShow=")); });
    return lines;
}

} // namespace

// The program as a user runs it, on a private X display with openbox (and, last, trayer).
class TestSwatwingApp : public QObject
{
    Q_OBJECT

private:
    TestDisplay m_display;
    QTemporaryDir m_home;
    QTemporaryDir m_config;
    QString m_output; // the first copy's standard error so far

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = m_display.environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("CORV_SOUND_RECORD"),
                   m_home.filePath(QStringLiteral("sound.txt")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("swatwing.state.debug=true"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        return env;
    }
    // Starts the program on the data folder `home`, under the command `runner` when one is
    // given (setpriv).
    static void launch(QProcess &program, const QProcessEnvironment &env, const QString &home,
                       const QStringList &more = {}, const QStringList &runner = {})
    {
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        const QStringList command =
            runner + QStringList{QStringLiteral(SWATWING_BIN), QStringLiteral("--home"), home} +
            more;
        program.start(command.first(), command.mid(1));
        QVERIFY(program.waitForStarted(30000));
    }
    // `modesApply`: the program runs bound by the files' modes, even when the test runs as
    // root (setpriv takes its capabilities).
    void start(QProcess &program, const QStringList &more = {}, bool modesApply = false)
    {
        const QStringList withoutCapabilities = {QStringLiteral("setpriv"),
                                                 QStringLiteral("--bounding-set=-all"),
                                                 QStringLiteral("--inh-caps=-all")};
        launch(program, environment(), m_home.path(), more,
               modesApply && ::geteuid() == 0 ? withoutCapabilities : QStringList());
    }
    // A start that is to end at once by itself.
    void runToEnd(const QStringList &more)
    {
        QProcess program;
        start(program, more);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
    // Waits for a line of the state log that matches.
    bool waitFor(QProcess &program, const QRegularExpression &line, qsizetype from = 0)
    {
        for (int rounds = 0; rounds < 600; ++rounds) {
            m_output += QString::fromUtf8(program.readAllStandardError());
            if (line.match(m_output.mid(from)).hasMatch())
                return true;
            if (program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(100);
        }
        return false;
    }
    bool waitActive(QProcess &program)
    {
        return waitFor(program,
                       QRegularExpression(QStringLiteral("tray tip \"Swat Wing is: Active\"")));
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
    // Starts the program, and a later start has it show its window.
    void startWithItsWindow(QProcess &program, bool modesApply = false)
    {
        m_output.clear();
        start(program, {}, modesApply);
        QVERIFY2(waitActive(program), qPrintable(m_output));
        const qsizetype seen = m_output.size();
        runToEnd({});
        QVERIFY2(waitFor(program, QRegularExpression(QStringLiteral("window shown \"Swat Wing \"")),
                         seen),
                 qPrintable(m_output.mid(seen)));
    }
    void stopCleanly(QProcess &program, int stop = SIGTERM)
    {
        ::kill(pid_t(program.processId()), stop);
        QVERIFY(program.waitForFinished(60000));
        m_output += QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(m_output.right(4000)));
    }

    // Every name in the data folder.
    QStringList homeEntries() const
    {
        return QDir(m_home.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.start(), qPrintable(m_display.errorString()));
        QFile list(m_home.filePath(QStringLiteral("popups.ini")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(BlackList);
    }

    void withoutDisplayItSaysSoAndEnds()
    {
        QProcess swatwing;
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("DISPLAY"));
        swatwing.setProcessEnvironment(env);
        swatwing.start(QStringLiteral(SWATWING_BIN), {QStringLiteral("--home"), m_home.path()});
        QVERIFY(swatwing.waitForFinished(60000));
        QCOMPARE(swatwing.exitCode(), 1);
        QVERIFY(swatwing.readAllStandardError().contains("needs an X display"));
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("swatwing.ini"))));
    }

    void closesPopUpsAndObeysLaterStarts()
    {
        QProcess swatwing;
        start(swatwing);
        QVERIFY2(waitActive(swatwing), qPrintable(m_output));
        // No tray on this display: the program says how to reach its window.
        QVERIFY(m_output.contains(QStringLiteral("start swatwing again to open its window")));

        TestWindowsProcess helper;
        QVERIFY(helper.start());
        QVERIFY(helper.open(QStringLiteral("weather"), QStringLiteral("IEFrame"),
                            QStringLiteral("Weather - Browser")));
        QElapsedTimer closing;
        closing.start();
        QVERIFY(helper.open(QStringLiteral("gift"), QStringLiteral("IEFrame"),
                            QStringLiteral("Free Gift - Browser")));
        QVERIFY(helper.waitFor(QStringLiteral("close gift"), 30000));
        qInfo("close request after %lld ms", closing.elapsed());
        QVERIFY2(waitFor(swatwing, QRegularExpression(QStringLiteral(
                                       "log row \"Free Gift\" \"Black List\" 1 \"free\\*\""))),
                 qPrintable(m_output));
        QTRY_VERIFY_WITH_TIMEOUT(
            readFile(m_home.filePath(QStringLiteral("sound.txt")))
                .startsWith("play " + m_home.filePath("SOUNDS/THUNDER.WAV").toUtf8() + "\n"),
            30000);
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("SOUNDS/THUNDER.WAV"))));

        // A second start ends at once; the first copy shows its window at its next poll.
        const qsizetype seen = m_output.size();
        QElapsedTimer showing;
        showing.start();
        runToEnd({});
        QVERIFY2(waitFor(swatwing,
                         QRegularExpression(QStringLiteral("window shown \"Swat Wing \"")), seen),
                 qPrintable(m_output.mid(seen)));
        QTRY_VERIFY_WITH_TIMEOUT(windowList().contains(QStringLiteral("Swat Wing ")), 30000);
        qInfo("window shown %lld ms after the second start", showing.elapsed());
        screenshot(QStringLiteral("swatwing-shown-by-second-start"));
        QVERIFY(readFile(m_home.filePath(QStringLiteral("sound.txt"))).endsWith("beep\n"));

        // The quit request ends the first copy without saving.
        const QString ini = m_home.filePath(QStringLiteral("swatwing.ini"));
        const QStringList before = settingsWithoutRequest(ini);
        QElapsedTimer ending;
        ending.start();
        runToEnd({QStringLiteral("/forceclose")});
        QVERIFY(swatwing.waitForFinished(60000));
        qInfo("ended %lld ms after /forceclose", ending.elapsed());
        QCOMPARE(swatwing.exitCode(), 0);
        QCOMPARE(settingsWithoutRequest(ini), before);
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("expopups.ini"))));
        QVERIFY(!helper.lines().contains(QStringLiteral("close weather")));
    }

    void terminationSavesEverything_data()
    {
        QTest::addColumn<int>("stop");
        // From the start's first write after its lock (the request cleared); -1: once active.
        QTest::addColumn<int>("afterStartMs");
        QTest::newRow("SIGTERM") << SIGTERM << -1;
        // The terminal it was started in closed.
        QTest::newRow("SIGHUP") << SIGHUP << -1;
        // In the middle of the start's own saves: the stop waits for them.
        for (const int ms : {0, 20, 50, 100, 200, 300, 400})
            QTest::addRow("SIGTERM %d ms after its start", ms) << SIGTERM << ms;
    }
    void terminationSavesEverything()
    {
        QFETCH(int, stop);
        QFETCH(int, afterStartMs);
        const QString autostartFile =
            m_config.filePath(QStringLiteral("autostart/swatwing.desktop"));
        const QString settingsFile = m_home.filePath(QStringLiteral("swatwing.ini"));
        for (const QString &saved : {m_home.filePath(QStringLiteral("expopups.ini")),
                                     m_home.filePath(QStringLiteral("banned.ini")), autostartFile})
            QFile::remove(saved);
        // A request no start leaves: the start's clearing it shows.
        const auto request = [&settingsFile] {
            return readIniValue(settingsFile, QStringLiteral("Preferences"),
                                QStringLiteral("ForceShow"), QString());
        };
        QVERIFY(writeIniValue(settingsFile, QStringLiteral("Preferences"),
                              QStringLiteral("ForceShow"), QStringLiteral("7")));
        QProcess swatwing;
        m_output.clear();
        start(swatwing);
        if (afterStartMs < 0) {
            QVERIFY2(waitActive(swatwing), qPrintable(m_output));
        } else {
            const QDeadlineTimer deadline(60000);
            while (request() != QLatin1String("0") && !deadline.hasExpired())
                QThread::usleep(500);
            QCOMPARE(request(), QStringLiteral("0"));
            QThread::msleep(afterStartMs);
        }
        stopCleanly(swatwing, stop);
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("swatwing.lock"))));
        // Nothing left beside the files it keeps, the lock of its saves and the test's record of
        // its sounds.
        const QStringList kept = {"swatwing.ini", "popups.ini", "expopups.ini", "banned.ini",
                                  "SOUNDS",       "help",       ".saves.lock",  "sound.txt"};
        QStringList left = homeEntries();
        left.removeIf([&kept](const QString &name) { return kept.contains(name); });
        QCOMPARE(left, QStringList());

        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("expopups.ini"))));
        QCOMPARE(QFileInfo(m_home.filePath(QStringLiteral("banned.ini"))).size(), 0);
        QCOMPARE(readFile(m_home.filePath(QStringLiteral("popups.ini"))), BlackList);
        const IniFile ini(m_home.filePath(QStringLiteral("swatwing.ini")));
        const QString prefs = QStringLiteral("Preferences");
        for (const char *key : {"AutoStart", "ShowInTray", "ShowTabsText", "Sound"})
            QCOMPARE(ini.value(prefs, QString::fromLatin1(key)), QStringLiteral("True"));
        for (const char *key : {"JumpToHomePage", "Flash", "ScrambleText", "Smart", "SafeSmart",
                                "LimitMode", "Bcul", "UseCustomIETitle", "DisableSCK", "DisableWC"})
            QCOMPARE(ini.value(prefs, QString::fromLatin1(key)), QStringLiteral("False"));
        QCOMPARE(ini.value(prefs, QStringLiteral("SmartSens")), QStringLiteral("120000"));
        QCOMPARE(ini.value(prefs, QStringLiteral("LimitWindows")), QStringLiteral("3"));
        QCOMPARE(ini.value(QStringLiteral("AppEvents"), QStringLiteral("Scheme")),
                 QStringLiteral("Swat Wing"));
        QCOMPARE(ini.value(QStringLiteral("AppEvents"), QStringLiteral("PopUpAnihilation")),
                 m_home.filePath(QStringLiteral("SOUNDS/THUNDER.WAV")));
        const QByteArray autostart = readFile(autostartFile);
        QVERIFY(autostart.contains("Exec=\"" + QByteArray(SWATWING_BIN) + "\" --home \"" +
                                   m_home.path().toUtf8() + "\""));
    }

    void laterStartKeepsEverySave_data()
    {
        // The running copy's save: Proxy Setup's OK, else its exit save.
        QTest::addColumn<bool>("proxySetup");
        QTest::newRow("the exit save, the later start held 25 s at its rename") << false;
        QTest::newRow("Proxy Setup's OK, the later start stopped in its save and continued")
            << true;
    }
    // A later start leaves its request in the settings file while the first copy saves there: the
    // later start is held up in its save, past the first copy's wait for it. The first copy's
    // window goes on answering while its save waits, a stop ends the wait and the copy with its
    // exit save, and once the later start goes on, the file holds what each of them saved.
    void laterStartKeepsEverySave()
    {
        QFETCH(bool, proxySetup);
        const QString ini = m_home.filePath(QStringLiteral("swatwing.ini"));
        const QString autostartFile =
            m_config.filePath(QStringLiteral("autostart/swatwing.desktop"));
        // The settings as they were for the later rows and tests, whatever this row came to.
        const auto settingsBack = qScopeGuard([&ini] {
            changeIniFile(ini, [](IniFile &file) {
                file.setValue(QStringLiteral("Preferences"), QStringLiteral("DisableSCK"),
                              QStringLiteral("False"));
                for (const char *key : {"Use", "Address", "Port"})
                    file.remove(QStringLiteral("Proxy"), QString::fromLatin1(key));
                return true;
            });
        });
        QProcess swatwing;
        startWithItsWindow(swatwing);
        QVERIFY(readIniValue(ini, QStringLiteral("Preferences"), QStringLiteral("DisableSCK"),
                             {}) != QStringLiteral("True"));
        if (!proxySetup) {
            // Options, Preferences... from the keyboard; then Disable Shortcut Keys, the third in
            // the General tab's tab order, ticked and OK'd.
            QVERIFY(activate(QStringLiteral("Swat Wing ")));
            const qsizetype seen = m_output.size();
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt")}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Down"),
                             QStringLiteral("p")}));
            QVERIFY2(waitFor(swatwing,
                             QRegularExpression(QStringLiteral("window shown \"Preferences\"")),
                             seen),
                     qPrintable(m_output.mid(seen)));
            QVERIFY(activate(QStringLiteral("Preferences")));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                             QStringLiteral("Tab"), QStringLiteral("space"),
                             QStringLiteral("Return")}));
            QTRY_VERIFY_WITH_TIMEOUT(!windowList().contains(QStringLiteral(" Preferences")), 30000);
        }

        // strace holds the later start up: 25 s at its rename of its new file over the old, or 3
        // s at its sync of that file, during which it is stopped (SIGSTOP, taken as that call
        // returns) until the test lets it go on.
        const QString heldCall =
            proxySetup ? QStringLiteral("fsync") : QStringLiteral("rename,renameat,renameat2");
        const QStringList heldUp = {QStringLiteral("strace"),
                                    QStringLiteral("-qq"),
                                    QStringLiteral("-o"),
                                    QStringLiteral("/dev/null"),
                                    QStringLiteral("-e"),
                                    QStringLiteral("trace=") + heldCall,
                                    QStringLiteral("-e"),
                                    QStringLiteral("inject=%1:delay_enter=%2:when=1")
                                        .arg(heldCall)
                                        .arg(proxySetup ? 3000000 : 25000000)};
        // LeakSanitizer cannot look into a traced process.
        QProcessEnvironment traced = environment();
        traced.insert(QStringLiteral("ASAN_OPTIONS"), traced.value(QStringLiteral("ASAN_OPTIONS")) +
                                                          QStringLiteral(":detect_leaks=0"));
        // Its beep goes to a record there already, since the start that showed the window.
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("sound.txt"))));
        const QStringList before = homeEntries();
        QProcess later;
        const auto laterGoes = qScopeGuard([&later] {
            for (const qint64 child : childrenOf(later.processId()))
                ::kill(pid_t(child), SIGCONT);
            later.kill();
            later.waitForFinished();
        });
        launch(later, traced, m_home.path(), {}, heldUp);
        // The start is in its save while its new file stays there; a file of the first copy's
        // own saves (its window's placement) comes and goes at once.
        const auto heldUpFile = [&] {
            for (const QString &name : homeEntries()) {
                if (before.contains(name))
                    continue;
                QThread::msleep(500);
                return QFile::exists(m_home.filePath(name));
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heldUpFile(), 60000);
        const QList<qint64> laterStart = childrenOf(later.processId());
        QCOMPARE(laterStart.size(), 1);
        if (proxySetup) {
            QCOMPARE(::kill(pid_t(laterStart.first()), SIGSTOP), 0);
            QVERIFY(activate(QStringLiteral("Swat Wing ")));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F12")}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+p")}));
            QVERIFY(activate(QStringLiteral("Proxy Setup")));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("proxy.test")}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("3128")}));
            const qsizetype seen = m_output.size();
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            QVERIFY2(waitFor(swatwing,
                             QRegularExpression(QStringLiteral("waiting for another process")),
                             seen),
                     qPrintable(m_output.mid(seen)));
            // Its Cancel, clicked while the OK'd values wait to be saved: the box goes.
            const QStringList box = visibleWindowsNamed(QStringLiteral("Proxy Setup"));
            QCOMPARE(box.size(), 1);
            // The button, 81 by 25 pixels, stands at the box's lower right corner, within the
            // margins of its layout.
            const QRect inside = geometryOf(box.first());
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(inside.right() - 52),
                             QString::number(inside.bottom() - 24), QStringLiteral("click"),
                             QStringLiteral("1")}));
            QElapsedTimer clicked;
            clicked.start();
            QTRY_VERIFY_WITH_TIMEOUT(visibleWindowsNamed(QStringLiteral("Proxy Setup")).isEmpty(),
                                     30000);
            qInfo("the box went %lld ms after the click", clicked.elapsed());
            QVERIFY2(clicked.elapsed() < 1000, qPrintable(QString::number(clicked.elapsed())));
        }
        QFile::remove(autostartFile);
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(swatwing.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(autostartFile), 30000);
        const qint64 exitSaveMs = stopping.elapsed();
        qInfo("its exit save was made %lld ms after SIGTERM", exitSaveMs);
        QVERIFY2(exitSaveMs < 2000, qPrintable(QString::number(exitSaveMs)));
        // It may have ended while the test waited for its save.
        QVERIFY(swatwing.state() == QProcess::NotRunning || swatwing.waitForFinished(60000));
        QCOMPARE(swatwing.exitStatus(), QProcess::NormalExit);
        QCOMPARE(swatwing.exitCode(), 0);
        if (proxySetup)
            QCOMPARE(::kill(pid_t(laterStart.first()), SIGCONT), 0);
        QVERIFY(later.waitForFinished(60000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);

        const IniFile saved(ini);
        const QString prefs = QStringLiteral("Preferences");
        QCOMPARE(saved.value(prefs, QStringLiteral("ForceShow")), QStringLiteral("1"));
        for (const char *key :
             {"AutoStart", "JumpToHomePage", "Flash", "ShowInTray", "ShowTabsText", "ScrambleText",
              "Sound", "Smart", "SafeSmart", "SmartSens", "LimitMode", "LimitWindows", "Bcul",
              "UseCustomIETitle", "DisableSCK", "DisableWC"})
            QVERIFY2(saved.value(prefs, QString::fromLatin1(key)), key);
        QCOMPARE(saved.value(prefs, QStringLiteral("DisableSCK")),
                 QString::fromLatin1(proxySetup ? "False" : "True"));
        const QString proxy = QStringLiteral("Proxy");
        QStringList proxyValues;
        for (const char *key : {"Use", "Address", "Port"})
            proxyValues << saved.value(proxy, QString::fromLatin1(key), QStringLiteral("<none>"));
        const QStringList proxyWritten = proxySetup ? QStringList{"1", "proxy.test", "3128"}
                                                    : QStringList{"<none>", "<none>", "<none>"};
        QCOMPARE(proxyValues, proxyWritten);
    }

    // The list in memory of a file that cannot be read is empty: the file is named at start
    // and never saved over.
    void unreadableListIsNamedAndKept()
    {
        const QString banned = m_home.filePath(QStringLiteral("banned.ini"));
        const QByteArray kept = "Kept*\r\n";
        {
            QFile file(banned);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        }
        // Write-only: a save could still replace it.
        QVERIFY(QFile::setPermissions(banned, QFile::WriteOwner));
        const auto remove = qScopeGuard([&] { QFile::remove(banned); });
        QProcess swatwing;
        m_output.clear();
        start(swatwing, {}, true);
        QVERIFY2(waitActive(swatwing), qPrintable(m_output));
        QVERIFY2(m_output.contains(QStringLiteral("cannot read ") + banned +
                                   QStringLiteral(": Permission denied")),
                 qPrintable(m_output));
        stopCleanly(swatwing);
        QCOMPARE(readFile(banned), kept);
    }

    // Settings that cannot be read any more while it runs are never saved over: neither by a
    // change (the window resized) nor by the stop. It says so once.
    void unreadableSettingsAreKept()
    {
        // The program runs without root's capabilities, while the test reads what the mode
        // closes to it: what it holds at the moment the mode changes.
        if (::geteuid() != 0)
            QSKIP("the test reads the file as root");
        const QString ini = m_home.filePath(QStringLiteral("swatwing.ini"));
        QProcess swatwing;
        // The window shown can then be resized.
        startWithItsWindow(swatwing, true);
        QTRY_VERIFY_WITH_TIMEOUT(windowList().contains(QStringLiteral("Swat Wing ")), 30000);

        // Write-only: a save could still replace it.
        QVERIFY(QFile::setPermissions(ini, QFile::WriteOwner));
        const auto readable =
            qScopeGuard([&] { QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner); });
        const QByteArray kept = readFile(ini);
        QVERIFY(kept.contains("[Preferences]"));
        const qsizetype seen = m_output.size();
        QProcess resize;
        resize.setProcessEnvironment(m_display.environment());
        resize.start(QStringLiteral("wmctrl"),
                     {QStringLiteral("-r"), QStringLiteral("Swat Wing "), QStringLiteral("-e"),
                      QStringLiteral("0,-1,-1,420,480")});
        QVERIFY(resize.waitForFinished(30000));
        const QString told =
            QStringLiteral("cannot save %1: cannot read it: Permission denied").arg(ini);
        QVERIFY2(waitFor(swatwing, QRegularExpression(QRegularExpression::escape(told)), seen),
                 qPrintable(m_output.mid(seen)));
        stopCleanly(swatwing);
        QCOMPARE(readFile(ini), kept);
        QCOMPARE(m_output.count(told), 1);
    }

    // The autostart entry goes only where the running user owns the folder it is in: root's run
    // with a user's HOME (sudo keeping the user's environment) writes, makes and removes nothing
    // under that user's ~/.config, also where the user's link at ~/.config/autostart leads to a
    // folder of root's. The user's own link there leads the user's run on.
    void autostartOnlyInTheUsersOwnFolder_data()
    {
        QTest::addColumn<bool>("usersRun");     // else root's, on a folder of root's
        QTest::addColumn<QString>("autostart"); // "none", "folder" (the user's) or "link"
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<QString>("entryAfter"); // the entry where the link or folder leads
        QTest::newRow("root's run, Auto Start on") << false << "none" << true << "<missing>";
        QTest::newRow("root's run, Auto Start off, the user's entry")
            << false << "folder" << false << "the user's entry\n";
        QTest::newRow("root's run, Auto Start on, through the user's link to root's folder")
            << false << "link" << true << "root's entry\n";
        QTest::newRow("root's run, Auto Start off, through the user's link to root's folder")
            << false << "link" << false << "root's entry\n";
        QTest::newRow("the user's run, Auto Start on, through the user's own link")
            << true << "link" << true << "written";
    }
    void autostartOnlyInTheUsersOwnFolder()
    {
        QFETCH(bool, usersRun);
        QFETCH(QString, autostart);
        QFETCH(bool, autoStart);
        QFETCH(QString, entryAfter);
        if (::geteuid() != 0)
            QSKIP("the user's folders and root's are made as root");
        constexpr uint User = 65534;
        QTemporaryDir dir;
        QVERIFY(
            QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
        const QString userHome = dir.filePath(QStringLiteral("user"));
        const QString config = userHome + QStringLiteral("/.config");
        // Where the link leads: root's own folder, or for the user's run one of the user's.
        const QString elsewhere =
            dir.filePath(usersRun ? QStringLiteral("user/elsewhere") : QStringLiteral("root-only"));
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(config) && QDir().mkpath(elsewhere) && QDir().mkpath(data));
        QVERIFY(writeIniValue(data + QStringLiteral("/swatwing.ini"), QStringLiteral("Preferences"),
                              QStringLiteral("AutoStart"),
                              autoStart ? QStringLiteral("True") : QStringLiteral("False")));
        const QString entryName = QStringLiteral("/swatwing.desktop");
        QString entryFolder;
        if (autostart == QLatin1String("folder")) {
            entryFolder = config + QStringLiteral("/autostart");
            QVERIFY(QDir().mkpath(entryFolder));
            writeFile(entryFolder + entryName, "the user's entry\n");
        } else if (autostart == QLatin1String("link")) {
            entryFolder = elsewhere;
            if (!usersRun)
                writeFile(entryFolder + entryName, "root's entry\n");
            QVERIFY(QFile::link(elsewhere, config + QStringLiteral("/autostart")));
        }
        QStringList owned = {userHome, config, config + QStringLiteral("/autostart")};
        if (autostart == QLatin1String("folder"))
            owned << entryFolder + entryName;
        if (usersRun)
            owned << elsewhere << data << data + QStringLiteral("/swatwing.ini");
        for (const QString &path : std::as_const(owned)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                QCOMPARE(::lchown(QFile::encodeName(path).constData(), User, User), 0);
        }
        if (!usersRun)
            QVERIFY(QFile::setPermissions(elsewhere,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const auto configNames = [&] {
            QStringList names;
            QDirIterator it(config, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                names << it.next();
            return names;
        };
        const QStringList configBefore = configNames();

        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("HOME"), userHome);
        env.insert(QStringLiteral("CORV_SOUND_RECORD"), data + QStringLiteral("/sound.txt"));
        QString binary = QStringLiteral(SWATWING_BIN);
        QStringList runner;
        if (usersRun) {
            // A checkout can lie in a folder only root may enter.
            binary = dir.filePath(QStringLiteral("swatwing"));
            QVERIFY(QFile::copy(QStringLiteral(SWATWING_BIN), binary));
            runner = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                      QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        }
        QProcess swatwing;
        swatwing.setProcessEnvironment(env);
        const QStringList command = runner + QStringList{binary, QStringLiteral("--home"), data};
        swatwing.start(command.first(), command.mid(1));
        QVERIFY(swatwing.waitForStarted(30000));
        m_output.clear();
        QVERIFY2(waitActive(swatwing), qPrintable(m_output));
        stopCleanly(swatwing);

        const QByteArray entry = readFile(entryFolder + entryName);
        if (entryAfter == QLatin1String("written"))
            QVERIFY2(entry.contains("Exec="), entry.constData());
        else if (!entryFolder.isEmpty())
            QCOMPARE(entry, entryAfter.toUtf8());
        if (!usersRun)
            QCOMPARE(configNames(), configBefore);
    }

    // With the real sound player, which the other starts replace by a record: the effect of
    // the kill sound must be gone before Qt Multimedia's own globals at exit.
    void endsCleanlyAfterItsSound()
    {
        QProcess swatwing;
        m_output.clear();
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("CORV_SOUND_RECORD"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("swatwing.state.debug=true;sound.state.debug=true"));
        swatwing.setProcessEnvironment(env);
        swatwing.start(QStringLiteral(SWATWING_BIN), {QStringLiteral("--home"), m_home.path()});
        QVERIFY(swatwing.waitForStarted(30000));
        QVERIFY2(waitActive(swatwing), qPrintable(m_output));

        TestWindowsProcess helper;
        QVERIFY(helper.start());
        QVERIFY(helper.open(QStringLiteral("prize"), QStringLiteral("IEFrame"),
                            QStringLiteral("Free Prize - Browser")));
        QVERIFY(helper.waitFor(QStringLiteral("close prize"), 30000));
        // Loaded, or failed on a machine without sound: either way Qt Multimedia holds it.
        QVERIFY2(waitFor(swatwing, QRegularExpression(
                                       QStringLiteral("sound (loaded|failed) \".*THUNDER.WAV\""))),
                 qPrintable(m_output));
        stopCleanly(swatwing);
    }

    void trayIconUnderTrayer()
    {
        m_display.stop();
        TestDisplay::Options options;
        options.tray = true;
        QVERIFY2(m_display.start(options), qPrintable(m_display.errorString()));
        QProcess swatwing;
        m_output.clear();
        start(swatwing);
        QVERIFY2(waitActive(swatwing), qPrintable(m_output));
        QVERIFY(!m_output.contains(QStringLiteral("no system tray")));
        // The icon is the one window of ours on screen while the main window stays hidden.
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 30000);
        const QString icon = visibleWindows().constFirst();
        QVERIFY(!windowList().contains(QStringLiteral("Swat Wing ")));
        screenshot(QStringLiteral("swatwing-tray-icon"));

        // A left double-click opens the window; its close button hides it again.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon,
                         QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("80"), QStringLiteral("1")}));
        QTRY_VERIFY_WITH_TIMEOUT(windowList().contains(QStringLiteral("Swat Wing ")), 30000);
        QVERIFY(
            xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")}));
        QProcess close;
        close.setProcessEnvironment(m_display.environment());
        close.start(QStringLiteral("wmctrl"), {QStringLiteral("-c"), QStringLiteral("Swat Wing ")});
        QVERIFY(close.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!windowList().contains(QStringLiteral("Swat Wing ")), 30000);
        QCOMPARE(swatwing.state(), QProcess::Running);

        // A right click while it is hidden pops the Options menu up at the icon; a click a
        // loaded display lost is given again.
        const auto rightClickIcon = [&] {
            return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon,
                            QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("click"),
                            QStringLiteral("3")});
        };
        QVERIFY(rightClickIcon());
        if (!QTest::qWaitFor([&] { return visibleWindows().size() == 2; }, 10000))
            QVERIFY(rightClickIcon());
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 30000);
        screenshot(QStringLiteral("swatwing-tray-menu"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 30000);
        stopCleanly(swatwing);
    }

private:
    // Swatwing's mapped windows.
    QStringList visibleWindows() const
    {
        QProcess search;
        search.setProcessEnvironment(m_display.environment());
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--class"), QStringLiteral("swatwing")});
        search.waitForFinished(30000);
        return QString::fromUtf8(search.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Gives the keyboard to the window of that title, once it is on screen.
    bool activate(const QString &title) const
    {
        const QDeadlineTimer deadline(30000);
        QStringList found;
        while (found.isEmpty() && !deadline.hasExpired()) {
            QProcess search;
            search.setProcessEnvironment(m_display.environment());
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"),
                          u'^' + QRegularExpression::escape(title) + u'$'});
            search.waitForFinished(30000);
            found = QString::fromUtf8(search.readAllStandardOutput())
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (found.isEmpty())
                QThread::msleep(100);
        }
        return found.size() == 1 && m_display.activate(found.first().toUInt(), 30000);
    }
    // The program's windows of that title on screen.
    QStringList visibleWindowsNamed(const QString &title) const
    {
        QProcess search;
        search.setProcessEnvironment(m_display.environment());
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), u'^' + QRegularExpression::escape(title) + u'$'});
        search.waitForFinished(30000);
        return QString::fromUtf8(search.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Where the window is on the screen, without its frame (xdotool's geometry is off by the
    // frame's title bar).
    QRect geometryOf(const QString &window) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_display.environment());
        tool.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        tool.waitForFinished(30000);
        QMap<QString, int> values;
        for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n'))
            values.insert(line.section(u':', 0, 0).trimmed(), line.section(u':', 1).toInt());
        return QRect(values.value(QStringLiteral("Absolute upper-left X")),
                     values.value(QStringLiteral("Absolute upper-left Y")),
                     values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
    }
    bool xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_display.environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(30000) && tool.exitCode() == 0;
    }
};

QTEST_GUILESS_MAIN(TestSwatwingApp)
#include "tst_swatwingapp.moc"
