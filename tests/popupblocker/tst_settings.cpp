/*
 * Checks how SwatwingSettings turns an ini file into Preferences and back, and what it writes
 * beside them: the sound scheme and the autostart entry. The tests put raw text into the file with
 * writeIniValue and read it with readIniValue, so the stored form is checked apart from load.
 * Settings live in one temporary folder and the autostart entry in another. The ini files are
 * removed before each test, so a test begins with no stored settings.
 */
#include "inifile.h"
#include "swatwingsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Becomes the configuration folder of this process, which keeps the autostart entry out of the
    // user's real one.
    QTemporaryDir m_config;

    // The blank in the folder name puts the quoting of the autostart command to the test, and the
    // last part of the path decides the name of the ini file.
    QString exe(const char *name = "swatwing") const
    {
        return QStringLiteral("/opt/swat wing/") + QString::fromLatin1(name);
    }

private slots:
    // QTest runs this before any other slot, so the variable is set before the first autostart
    // path is worked out.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    // Runs before each test function and each data row. A file that does not exist just makes
    // remove return false, which is ignored.
    void init()
    {
        QFile::remove(m_dir.filePath("swatwing.ini"));
        QFile::remove(m_dir.filePath("renamed.ini"));
    }

    void firstStartDefaults()
    {
        // The screen rectangle is passed in, so the expected position does not depend on the
        // machine that runs the test.
        const Preferences p = SwatwingSettings(m_dir.path(), exe()).load(QRect(0, 0, 1280, 800));
        QCOMPARE(p.Left, 6400.0f);
        QCOMPARE(p.Top, 4000.0f);
        QCOMPARE(p.Width, 5085.0f);
        QCOMPARE(p.Height, 5580.0f);
        QVERIFY(p.AutoStart && p.ShowInTray && p.ShowTabsText && p.Sound);
        QVERIFY(!p.Smart && !p.SafeSmart && !p.LimitMode && !p.Flash && !p.ScrambleText);
        QCOMPARE(p.SmartSens, 120000);
        // QCOMPARE wants the same type on both sides, hence the cast.
        QCOMPARE(p.LimitWindows, qint16(3));
        QCOMPARE(p.HomePage, QString());
        QVERIFY(!p.UseCustomIETitle);
    }

    // Each row stores one raw text and names what load should make of it: "on" or "off" for a
    // flag, the decimal digits for a number.
    void storedForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("flag as 1") << "Sound"
                                   << "1"
                                   << "on";
        QTest::newRow("flag as 0") << "Sound"
                                   << "0"
                                   << "off";
        QTest::newRow("flag as True") << "Smart"
                                      << "True"
                                      << "on";
        QTest::newRow("flag as False") << "ShowInTray"
                                       << "False"
                                       << "off";
        // An unreadable flag falls back to its default. ShowInTray is on by default, so "on" here
        // does not come from reading "maybe".
        QTest::newRow("flag unreadable") << "ShowInTray"
                                         << "maybe"
                                         << "on";
        QTest::newRow("number") << "SmartSens"
                                << "200000"
                                << "200000";
        QTest::newRow("number unreadable") << "SmartSens"
                                           << "lots"
                                           << "120000";
        // 40000 is above 32767, the largest qint16. The default 3 has to come back and not the
        // wrapped value 40000 - 65536 = -25536.
        QTest::newRow("limit too large") << "LimitWindows"
                                         << "40000"
                                         << "3";
        // The flag counts only together with a title, so alone it reads as off;
        // customTitleKeptWithText checks the other half.
        QTest::newRow("custom title without text") << "UseCustomIETitle"
                                                   << "True"
                                                   << "off";
    }
    void storedForms()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, read);
        SwatwingSettings settings(m_dir.path(), exe());
        QVERIFY(writeIniValue(settings.settingsFile(), "Preferences", key, stored));
        const Preferences p = settings.load(QRect(0, 0, 1280, 800));
        // Every value is turned into text and the row's key picks one. A new row for another key
        // needs an entry here too, or it compares against an empty string.
        const QHash<QString, QString> values{
            {"Sound", p.Sound ? "on" : "off"},
            {"Smart", p.Smart ? "on" : "off"},
            {"ShowInTray", p.ShowInTray ? "on" : "off"},
            {"SmartSens", QString::number(p.SmartSens)},
            {"LimitWindows", QString::number(p.LimitWindows)},
            {"UseCustomIETitle", p.UseCustomIETitle ? "on" : "off"}};
        QCOMPARE(values.value(key), read);
    }

    void customTitleKeptWithText()
    {
        SwatwingSettings settings(m_dir.path(), exe());
        writeIniValue(settings.settingsFile(), "Preferences", "UseCustomIETitle", "True");
        writeIniValue(settings.settingsFile(), "Preferences", "CustomIETitle", "My Browser");
        const Preferences p = settings.load(QRect(0, 0, 1280, 800));
        QVERIFY(p.UseCustomIETitle);
        QCOMPARE(p.CustomIETitle, QStringLiteral("My Browser"));
    }

    // The scheme name marks the registration as done. The first call writes both keys, the second
    // finds the name and leaves the sound alone, and the third finds a different name and writes
    // the default sound again.
    void soundSchemeRegisteredOnce()
    {
        SwatwingSettings settings(m_dir.path(), exe());
        settings.registerSoundScheme();
        const QString file = settings.settingsFile();
        QCOMPARE(readIniValue(file, "AppEvents", "Scheme", {}), QStringLiteral("Swat Wing"));
        QCOMPARE(readIniValue(file, "AppEvents", "PopUpAnihilation", {}),
                 m_dir.path() + "/SOUNDS/THUNDER.WAV");
        // The user's own sound survives later starts.
        writeIniValue(file, "AppEvents", "PopUpAnihilation", "/home/me/boom.wav");
        settings.registerSoundScheme();
        QCOMPARE(readIniValue(file, "AppEvents", "PopUpAnihilation", {}),
                 QStringLiteral("/home/me/boom.wav"));
        // Another scheme name is replaced.
        writeIniValue(file, "AppEvents", "Scheme", "swat wing");
        // "swat wing" differs from the registered name only in letter case. That is enough to
        // register anew, so the name is compared exactly, and the user's sound goes with it.
        settings.registerSoundScheme();
        QCOMPARE(readIniValue(file, "AppEvents", "PopUpAnihilation", {}),
                 m_dir.path() + "/SOUNDS/THUNDER.WAV");
    }

    void saveWritesFlagsAndAutostart()
    {
        SwatwingSettings settings(m_dir.path(), exe(), "/data/100% mine");
        Preferences p;
        p.Smart = true;
        p.SmartSens = 90000;
        QVERIFY(settings.save(p));
        const QString file = settings.settingsFile();
        QCOMPARE(readIniValue(file, "Preferences", "Smart", {}), QStringLiteral("True"));
        // Sound and Flash were not set above, so these two lines show the defaults of a plain
        // Preferences object in their stored form.
        QCOMPARE(readIniValue(file, "Preferences", "Sound", {}), QStringLiteral("True"));
        QCOMPARE(readIniValue(file, "Preferences", "Flash", {}), QStringLiteral("False"));
        QCOMPARE(readIniValue(file, "Preferences", "SmartSens", {}), QStringLiteral("90000"));
        QCOMPARE(settings.autostartFile(), m_config.path() + "/autostart/swatwing.desktop");
        QFile entry(settings.autostartFile());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // A percent sign starts a field code in the Exec line of a desktop entry, so a literal one
        // is written twice: "100% mine" becomes "100%% mine". The quotes keep each path with a
        // blank together as one argument.
        QVERIFY(entry.readAll().contains(
            "Exec=\"/opt/swat wing/swatwing\" --home \"/data/100%% mine\"\n"));
        entry.close();

        const Preferences loaded = settings.load(QRect(0, 0, 1280, 800));
        QVERIFY(loaded.Smart);
        QCOMPARE(loaded.SmartSens, 90000);

        // Saving with the flag off has to delete the entry that the first save created; merely not
        // writing it would leave the program starting at login.
        p.AutoStart = false;
        QVERIFY(settings.save(p));
        QVERIFY(!QFile::exists(settings.autostartFile()));
    }

    // The ini file is named after the executable, so saving as "swatwing" must not create
    // "renamed.ini".
    void renamedExecutableHasItsOwnFile()
    {
        SwatwingSettings(m_dir.path(), exe()).save(Preferences{});
        SwatwingSettings renamed(m_dir.path(), exe("renamed"));
        QCOMPARE(renamed.settingsFile(), m_dir.filePath("renamed.ini"));
        QVERIFY(!QFile::exists(renamed.settingsFile()));
        // Checks that saving default Preferences wrote an autostart entry, and at the same time
        // removes it from the shared configuration folder.
        QVERIFY(QFile::remove(SwatwingSettings(m_dir.path(), exe()).autostartFile()));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
