/*
 * Checks, row by row, how start arguments become a command line, what SingleInstance decides and
 * stores for it, and what its poll does with a stored request. The cases work on one temporary
 * folder, and the request number in its settings file is what a start leaves for a later poll to
 * find. Beeps go to a recording player, so a case can compare them as a list of strings.
 */
#include "enginefixture.h"
#include "singleinstance.h"
#include "swatwingcommandline.h"
#include "swatwingsettings.h"

#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

// The command line, the single-instance protocol and the request poll.
class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The installed player holds this list's address, so the player has to be gone before the test
    // object is.
    QStringList m_heard;

    // Each call makes a new object over the same folder and executable path, so separate objects
    // still meet in the same stored request and lock.
    SwatwingSettings settings() const
    {
        return SwatwingSettings(m_dir.path(), QStringLiteral("/opt/swatwing/swatwing"));
    }

private slots:
    // Qt Test calls this before every data row as well as every plain test, so no row sees the
    // request or the beeps of the one before.
    void init()
    {
        QFile::remove(settings().settingsFile());
        m_heard.clear();
        Sound::setPlayer(std::make_unique<HeardSounds>(&m_heard));
    }
    void cleanupTestCase() { Sound::setPlayer({}); }

    // The last three columns follow from the joined text, not from single arguments: /forceclose
    // has to be the whole text, while /debug and /adm count anywhere in it, and all three are
    // case-sensitive.
    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("forceClose");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("admin");
        const QString home = QStringLiteral("--home");
        QTest::newRow("none") << QStringList{home, "/tmp/x"} << "" << false << false << false;
        QTest::newRow("forceclose alone") << QStringList{home, "/tmp/x", "/forceclose"}
                                          << "/forceclose" << true << false << false;
        // Both spellings of the home option leave the text, so "/forceclose" alone remains and
        // still counts as the whole line.
        QTest::newRow("forceclose before home") << QStringList{"/forceclose", "--home=/tmp/x"}
                                                << "/forceclose" << true << false << false;
        QTest::newRow("forceclose with more") << QStringList{"/forceclose", "/debug"}
                                              << "/forceclose /debug" << false << true << false;
        QTest::newRow("forceclose in capitals")
            << QStringList{"/FORCECLOSE"} << "/FORCECLOSE" << false << false << false;
        QTest::newRow("debug inside a word")
            << QStringList{"x/debugging"} << "x/debugging" << false << true << false;
        QTest::newRow("debug in capitals")
            << QStringList{"/DEBUG"} << "/DEBUG" << false << false << false;
        QTest::newRow("admin run together")
            << QStringList{"foo/admbar", "z"} << "foo/admbar z" << false << false << true;
        QTest::newRow("admin in capitals")
            << QStringList{"/ADM"} << "/ADM" << false << false << false;
        // The option and its value go from the middle: a, --home, /h, b becomes "a b", with a
        // single blank at the gap.
        QTest::newRow("blank-joined arguments")
            << QStringList{"a", home, "/h", "b"} << "a b" << false << false << false;
    }
    void switches()
    {
        QFETCH(QStringList, arguments);
        const SwatwingCommandLine line = SwatwingCommandLine::fromArguments(arguments);
        QTEST(line.text(), "line");
        QTEST(line.isForceClose(), "forceClose");
        QTEST(line.isDebug(), "debug");
        QTEST(line.isAdministrator(), "admin");
    }

    // The stored request ends as 0 for a first start, 1 for a second start and 2 for a force
    // close; only the second start beeps.
    void start_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("forceShow");
        QTest::addColumn<bool>("beep");
        using S = SingleInstance::Start;
        QTest::newRow("first start") << "" << false << int(S::Run) << 0 << false;
        QTest::newRow("second start") << "" << true << int(S::SecondStart) << 1 << true;
        QTest::newRow("forceclose, copy running")
            << "/forceclose" << true << int(S::ForceClose) << 2 << false;
        // A force close does not depend on the lock: it stores 2 even when no copy is there to
        // read it.
        QTest::newRow("forceclose, none running")
            << "/forceclose" << false << int(S::ForceClose) << 2 << false;
        // With an extra word the line is no longer a force close, so the lock alone decides, as
        // for an empty line.
        QTest::newRow("forceclose with more, copy running")
            << "/forceclose x" << true << int(S::SecondStart) << 1 << true;
        QTest::newRow("forceclose with more, none running")
            << "/forceclose x" << false << int(S::Run) << 0 << false;
        QTest::newRow("capital forceclose, copy running")
            << "/Forceclose" << true << int(S::SecondStart) << 1 << true;
    }
    void start()
    {
        QFETCH(QString, line);
        QFETCH(bool, running);
        const SwatwingSettings store = settings();
        // No row expects 7, so a start that left the request untouched would fail.
        store.writeForceShow(7); // stands for whatever an earlier start left
        QLockFile other(store.lockFile());
        // The lock held here plays the running copy until the function returns; a second lock
        // object is refused even within one process.
        if (running)
            QVERIFY(other.tryLock(0));
        SingleInstance instance(store);
        QTEST(int(instance.begin(SwatwingCommandLine(line))), "start");
        QTEST(int(store.readForceShow()), "forceShow");
        QFETCH(bool, beep);
        QCOMPARE(m_heard, beep ? QStringList{"<beep>"} : QStringList{});
    }

    void lockIsReleasedAtEnd()
    {
        const SwatwingSettings store = settings();
        {
            // The lock lives as long as the object that took it: the inner block's end frees it,
            // and only then can a third instance run.
            SingleInstance first(store);
            QCOMPARE(first.begin(SwatwingCommandLine()), SingleInstance::Start::Run);
            SingleInstance second(store);
            QCOMPARE(second.begin(SwatwingCommandLine()), SingleInstance::Start::SecondStart);
        }
        SingleInstance again(store);
        QCOMPARE(again.begin(SwatwingCommandLine()), SingleInstance::Start::Run);
    }

    void renamedExecutableRunsBeside()
    {
        SingleInstance first(settings());
        QCOMPARE(first.begin(SwatwingCommandLine()), SingleInstance::Start::Run);
        // Only the executable path differs, and that is enough for a separate lock, so both copies
        // get Run.
        const SwatwingSettings renamed(m_dir.path(), QStringLiteral("/opt/swatwing/other"));
        SingleInstance second(renamed);
        QCOMPARE(second.begin(SwatwingCommandLine()), SingleInstance::Start::Run);
    }

    // While the tray is shown a request stays stored and unreported. Without it, 1 and 2 are
    // reported once and reset to 0, whereas 3 matches neither and is kept.
    void poll_data()
    {
        QTest::addColumn<bool>("trayShown");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("end");
        QTest::addColumn<int>("left");
        QTest::newRow("tray shown: show waits") << true << 1 << false << false << 1;
        QTest::newRow("tray shown: end waits") << true << 2 << false << false << 2;
        QTest::newRow("no tray: nothing") << false << 0 << false << false << 0;
        QTest::newRow("no tray: show") << false << 1 << true << false << 0;
        QTest::newRow("no tray: end") << false << 2 << false << true << 0;
        QTest::newRow("no tray: unknown request stays") << false << 3 << false << false << 3;
    }
    void poll()
    {
        QFETCH(bool, trayShown);
        QFETCH(int, stored);
        const SwatwingSettings store = settings();
        store.writeForceShow(qint16(stored));
        const SingleInstance::Requests requests = SingleInstance::poll(store, trayShown);
        QTEST(requests.show, "show");
        QTEST(requests.end, "end");
        // Read after the poll, this tells a consumed request from a waiting one.
        QTEST(int(store.readForceShow()), "left");
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
