/*
 * Checks how settings travel between the INI file and the globals, in both directions. A test
 * usually writes a file by hand or starts without one, loads it with Get_Ini_File(), and then
 * looks at globals() or reads the file again with the helpers. Loading has two stages:
 * Get_Ini_File() fills the plain values, then Load_Perm_Bans() and LoadSavedIPS() turn the
 * semicolon-separated strings into lists, which is what a full write stores. A program restart is
 * imitated by resetGlobals() followed by another load. The rest covers the setup wizard's partial
 * write and files that are damaged, foreign or unreadable.
 */
#include "cinifile.h"
#include "globals.h"
#include "inifile.h"
#include "modmain.h"
#include "settingskeys.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

class TestCIniFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Assigned anew in init(), so a test starts with a newly built store pointed at its own
    // temporary folder.
    cIniFile m_store;

    QString path() const { return m_store.Ini_File; }

    // Replaces the whole file. It is closed on return, so the bytes are on disk before the store
    // loads them.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Blank lines are dropped, so comparisons do not depend on spacing between sections. A file
    // that cannot be opened gives an empty list.
    QStringList fileLines() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The file's key names, each with its section: "Hosts/MaximumHosts".
    QStringList fileKeys() const
    {
        QStringList keys;
        QString section;
        for (const QString &line : fileLines()) {
            // For "[Hosts]" the bracket is at index 6, so mid(1, 5) gives "Hosts". A following
            // "MaximumHosts=3" then becomes "Hosts/MaximumHosts". Lines with neither a bracket in
            // front nor an equals sign are skipped.
            if (line.startsWith(u'['))
                section = line.mid(1, line.indexOf(u']') - 1);
            else if (line.contains(u'='))
                keys.append(section + u'/' + line.left(line.indexOf(u'=')));
        }
        return keys;
    }

    // Parses the file afresh, so it shows what reached the disk and not what the store holds. The
    // "<absent>" text keeps a missing key apart from one with an empty value.
    QString stored(const QString &section, const QString &key) const
    {
        return IniFile(path()).value(section, key).value_or("<absent>");
    }

    // Gives the value in the text form of the settings table. The key has to be in that table, as
    // the result of the search is dereferenced unchecked.
    QString global(const QString &key) const
    {
        return settingText(*findSettingsKey(key), globals());
    }

    // A file of this program version holding the given lines under their sections.
    QByteArray sameVersionFile(const QByteArray &more) const
    {
        // The text ends inside [General GUI], so added lines without a header of their own belong
        // to that section. Callers use this for StartPosition.
        return "[General GUI]\nVersion=1.0.5\n" + more;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        resetGlobals();
        // The default skin and temporary folders are built from this path, so it has to be set
        // before a load.
        globals().ProgramFolder = m_dir->path();
        m_store = cIniFile();
        m_store.Ini_File = cIniFile::iniPathFor(m_dir->path());
        // Host names resolve to this fixed answer instead of going to the network. The forced
        // address test counts on it meaning that a name was not found.
        modMain::setHostResolver([](const QString &) { return QStringLiteral("255.255.255.255"); });
    }
    void cleanup() { modMain::setHostResolver({}); }

    void noFileGivesEveryDefault()
    {
        m_store.Get_Ini_File();
        Globals &g = globals();
        QVERIFY(!QFile::exists(path())); // the load writes nothing
        QCOMPARE(g.Version, "1.0.5");
        // The wizard is due when the file does not carry the current version, and a missing file
        // is such a case.
        QVERIFY(g.RunSetupWizard);
        // The identifier is held as 16 raw bytes; in the file it is 32 hex digits.
        QCOMPARE(g.ClientID.size(), 16);
        QCOMPARE(g.MaximumHosts, 3);
        QCOMPARE(g.TTL, qint16(7));
        QCOMPARE(g.Port, 6346);
        QCOMPARE(g.ConnectString, "GNUTELLA CONNECT/0.4");
        QCOMPARE(g.Skinning, true);
        QCOMPARE(g.StartPosition, "8415;0;0;8130");
        QCOMPARE(g.HostsWidths, "111;0;90;0;0;0;0;0;0;0;80;0;52;59;93;49");
        // Index 3 is the list whose keys start with "Spy" in the file, while Search2Order belongs
        // to index 1.
        QCOMPARE(g.SearchOrder[3], "4;5;7;6;0;1;2;3");
        QCOMPARE(g.LibraryOrder, "1;0;2;3;4");
        QCOMPARE(g.MonitorWidths, "3500;1100");
        QCOMPARE(g.HostCacheSize, 5000);
        QCOMPARE(g.SkinDirectory, m_dir->path() + "/Skins");
        QCOMPARE(g.TempDirectory, m_dir->path() + "/temp");
        QVERIFY(g.DownloadsDirectory.endsWith("/Corvalen Downloads"));
        QVERIFY(g.SavedHosts.contains(defaultSavedHostsDomain()));
        for (const SettingsKey &key : settingsKeys()) {
            // These four are left out of the comparison with the table's defaults. They have
            // checks of their own above: the version and the folders by value, the identifier by
            // size.
            if (key.key == "Version" || key.key == "ClientID" || key.key == "DownloadsDirectory" ||
                key.key == "TempDirectory")
                continue;
            QCOMPARE(settingText(key, g), key.defaultValue(g));
        }

        // Two loads without a file must give different identifiers, so the value is generated and
        // not a constant.
        const QByteArray first = g.ClientID;
        resetGlobals();
        m_store.Get_Ini_File();
        QVERIFY(globals().ClientID != first);
    }

    void otherVersionResetsLayouts()
    {
        const QString oldId = "00112233445566778899AABBCCDDEEFF";
        // The older version mixes layout keys, which must fall back to their defaults, with
        // ordinary ones such as TTL, LastScreen and MaximumHosts, which must be kept.
        writeFile("[General GUI]\nVersion=1.0.4\nStartPosition=min\nLastScreen=3\n"
                  "[Network]\nClientID=" +
                  oldId.toLatin1() +
                  "\nTTL=4\n"
                  "[Hosts]\nMaximumHosts=9\nHostsWidths=1;2\nHostsSortOn=True\n"
                  "[Searches]\nSearch2Order=9;9\nSpySortColumn=3\n"
                  "[Library]\nLibraryWidths=5\n[Monitor]\nMonitorWidths=1;1\n");
        m_store.Get_Ini_File();
        Globals &g = globals();
        QCOMPARE(g.Version, "1.0.5");
        QVERIFY(g.RunSetupWizard);
        // The identifier is renewed with the version, although the one in the file is well formed.
        QVERIFY(g.ClientID != modMain::HexGuidToString(oldId));
        QCOMPARE(g.ClientID.size(), 16);
        QCOMPARE(g.StartPosition, "8415;0;0;8130");
        QCOMPARE(g.HostsWidths, "111;0;90;0;0;0;0;0;0;0;80;0;52;59;93;49");
        QCOMPARE(g.HostsSortOn, false);
        // The file's "9;9" for the second search list is gone and the default order is back.
        QCOMPARE(g.SearchOrder[1], "5;6;7;0;1;2;3;4");
        QCOMPARE(g.SearchSortColumn[3], 0);
        QCOMPARE(g.LibraryWidths, "196;0;71;159;62");
        QCOMPARE(g.MonitorWidths, "3500;1100");
        // Every other key comes from the file.
        QCOMPARE(g.LastScreen, qint16(3));
        QCOMPARE(g.TTL, qint16(4));
        QCOMPARE(g.MaximumHosts, 9);
    }

    void sameVersionKeepsLayoutsAndIdentifier()
    {
        // StartPosition needs no header here because the prepared text is still in [General GUI].
        // The identifier is in lower case on purpose, for the check after the write.
        writeFile(sameVersionFile("StartPosition=max\n"
                                  "[Network]\nClientID=00112233445566778899aabbccddeeff\n"
                                  "[Searches]\nSearch2Order=9;9\nSpySortColumn=3\nSpySortOn=true\n"
                                  "[Monitor]\nMonitorWidths=1;1\n"));
        m_store.Get_Ini_File();
        Globals &g = globals();
        QVERIFY(!g.RunSetupWizard);
        QCOMPARE(g.StartPosition, "max");
        // With a matching version the layout text is taken as it stands, even though it names two
        // columns where the default has eight.
        QCOMPARE(g.SearchOrder[1], "9;9");
        QCOMPARE(g.SearchSortColumn[3], 3);
        QCOMPARE(g.SearchSortOn[3], true);
        QCOMPARE(g.MonitorWidths, "1;1");
        QCOMPARE(g.ClientID, QByteArray::fromHex("00112233445566778899aabbccddeeff"));

        m_store.Write_Ini_File();
        // Writing brings values into one form: hex digits in upper case, and "true" as "True".
        QCOMPARE(stored("Network", "ClientID"), "00112233445566778899AABBCCDDEEFF");
        QCOMPARE(stored("Searches", "SpySortOn"), "True");
    }

    void lineCutShortIsDropped()
    {
        // The file was cut inside a key; the key's whole line follows (a later write).
        writeFile(sameVersionFile("[Shared]\nMaxHitsRet\nMaxHitsReturned=40\n; own note\n"));
        m_store.Get_Ini_File();
        QCOMPARE(globals().MaxHitsReturned, qint16(40));
        // The write removes the fragment, which has no equals sign, but keeps the comment line,
        // which has none either. A user's notes must survive a save.
        m_store.Write_Ini_File();
        const QStringList lines = fileLines();
        QVERIFY(!lines.contains(QStringLiteral("MaxHitsRet")));
        QVERIFY(lines.contains(QStringLiteral("MaxHitsReturned=40")));
        QVERIFY(lines.contains(QStringLiteral("; own note")));
    }

    void unreadableIdentifierIsReplaced()
    {
        // The version matches, so a bad identifier alone is replaced without starting the wizard
        // again.
        writeFile(sameVersionFile("[Network]\nClientID=not hex at all\n"));
        m_store.Get_Ini_File();
        QCOMPARE(globals().ClientID.size(), 16);
        QVERIFY(!globals().RunSetupWizard);
    }

    void fullWriteOrderAndUnknownKeys()
    {
        // A section and a key the program does not know. Both must survive the write with their
        // values.
        writeFile("[Mine]\nown=1\n[Hosts]\nCustom=5\n");
        m_store.Get_Ini_File();
        // The lists have to be loaded before a full write, which takes them from memory. An empty
        // SavedHostsList would leave out the SavedHosts key and spoil the count below.
        m_store.Load_Perm_Bans();
        m_store.LoadSavedIPS();
        m_store.Write_Ini_File();

        QStringList keys = fileKeys();
        // With the two foreign keys taken out, the remaining 118 are the program's own.
        // removeDuplicates() returns how many it removed, so 0 means that no key was written
        // twice.
        QVERIFY(keys.removeOne("Mine/own"));
        QVERIFY(keys.removeOne("Hosts/Custom"));
        QCOMPARE(keys.size(), 118);
        QCOMPARE(keys.removeDuplicates(), 0);

        QStringList sections;
        for (const QString &line : fileLines()) {
            if (line.startsWith(u'['))
                sections.append(line);
        }
        // Sections already in the file keep their place, so [Mine] and [Hosts] stay in front and
        // the missing ones are added behind them.
        QCOMPARE(sections,
                 QStringList({"[Mine]", "[Hosts]", "[General GUI]", "[Network]", "[Shared]",
                              "[Uploads]", "[Downloads]", "[Searches]", "[Library]", "[Monitor]"}));

        // Gives a section's key names in file order. The slash in the prefix makes the section
        // name match as a whole, and for "Hosts/MaximumHosts" mid(6) leaves "MaximumHosts".
        const auto section = [&keys](const QString &name) {
            QStringList inSection;
            for (const QString &key : keys) {
                if (key.startsWith(name + u'/'))
                    inSection.append(key.mid(name.size() + 1));
            }
            return inSection;
        };
        QCOMPARE(section("Hosts"),
                 QStringList({"MaximumHosts", "AutoConnect", "AllowIncoming", "BlockFreeloaders",
                              "HostsWidths", "HostsOrder", "HostsSortColumn", "HostsSortDirection",
                              "HostsSortOn", "SavedHosts", "AlwaysAllowHosts", "HostCacheSize"}));
        QCOMPARE(section("General GUI").mid(0, 4),
                 QStringList({"Version", "Skinning", "StartPosition", "LastScreen"}));
        QCOMPARE(section("General GUI").last(), QStringLiteral("WebSite"));
        const QStringList gui = section("General GUI");
        QCOMPARE(gui.indexOf("ForumSite"), gui.indexOf("NoLegends") + 1);
        QCOMPARE(section("Network").mid(3, 3), QStringList({"TTL", "ClientID", "ForceIP"}));
        QCOMPARE(section("Network").last(), QStringLiteral("UpdateHost"));
        const QStringList searches = section("Searches");
        QCOMPARE(searches.mid(0, 2), QStringList({"Search1Widths", "Search1Order"}));
        // Each search list takes five keys, so three lists fill positions 0 to 14, the Spy list 15
        // to 19, and MinimumSpeed follows at 20.
        QCOMPARE(searches.mid(15, 6),
                 QStringList({"SpyWidths", "SpyOrder", "SpySortColumn", "SpySortDirection",
                              "SpySortOn", "MinimumSpeed"}));
        QCOMPARE(section("Library"),
                 QStringList({"LibraryWidths", "LibraryOrder", "LibrarySortColumn",
                              "LibrarySortDirection", "LibrarySortOn"}));
        QCOMPARE(section("Monitor"),
                 QStringList({"MonitorOn", "MonitorHits", "NumberToShow", "MonitorWidths"}));

        QCOMPARE(stored("Hosts", "Custom"), "5");
        QCOMPARE(stored("Mine", "own"), "1");
        QCOMPARE(stored("Uploads", "LogUploads"), "True");
        QCOMPARE(stored("Network", "Firewalled"), "False");
        QCOMPARE(stored("General GUI", "Version"), "1.0.5");

        // What was written loads back to the same values.
        QStringList before;
        for (const SettingsKey &key : settingsKeys())
            before.append(settingText(key, globals()));
        // Carried over the reset, so that folder defaults built from it would be the same in the
        // second load.
        const QString folder = globals().ProgramFolder;
        resetGlobals();
        globals().ProgramFolder = folder;
        m_store.Get_Ini_File();
        // The file now holds the current version, so the wizard is no longer due.
        QVERIFY(!globals().RunSetupWizard);
        QStringList after;
        for (const SettingsKey &key : settingsKeys())
            after.append(settingText(key, globals()));
        QCOMPARE(after, before);
    }

    void writeSourcesRunFirst()
    {
        m_store.Get_Ini_File();
        auto context = std::make_unique<QObject>();
        int runs = 0;
        // The source runs before the values are written, so the 8 it puts into the globals lands
        // in the same file. It is tied to the context object.
        m_store.addWriteSource(context.get(), [&runs] {
            ++runs;
            globals().MaximumHosts = 8;
        });
        m_store.Write_Ini_File();
        QCOMPARE(stored("Hosts", "MaximumHosts"), "8");
        // Once the context is destroyed its source must not run again. Otherwise it would turn the
        // 2 back into 8 and raise the count above 1.
        context.reset();
        globals().MaximumHosts = 2;
        m_store.Write_Ini_File();
        QCOMPARE(stored("Hosts", "MaximumHosts"), "2");
        QCOMPARE(runs, 1);
    }

    void wizardWritesExactlyItsKeys()
    {
        // A complete file comes first, so the lines before and after the wizard's write can be
        // compared one by one.
        m_store.Get_Ini_File();
        m_store.LoadSavedIPS();
        m_store.Write_Ini_File();
        IniFile file(path());
        // A foreign key is added to show that the partial write leaves it alone too.
        file.setValue("Mine", "own", "1");
        QVERIFY(file.save());
        const QStringList before = fileLines();

        const QStringList wizardKeys = {"Version",
                                        "ConnectionSpeed",
                                        "AllowIncoming",
                                        "Firewalled",
                                        "TryPushes",
                                        "IgnoreFirewall",
                                        "SharedDirectories",
                                        "ShareAllFileTypes",
                                        "SharedExtensions",
                                        "DownloadsDirectory",
                                        "TempDirectory",
                                        "GraphMaximum",
                                        "MaximumHosts",
                                        "MaximumTotalUploads",
                                        "MaximumPerHostUploads",
                                        "MaximumUploadSpeed",
                                        "MaximumTotalDownloads"};
        // Change every key, the wizard's and the others, in memory.
        Globals &g = globals();
        // The new values must differ from those in the file, or a written key would not show as
        // changed: MaximumHosts goes from 3 to 5, for example.
        g.Version = "9.9.9";
        g.ConnectionSpeed = 512;
        g.AllowIncoming = false;
        g.Firewalled = true;
        g.TryPushes = false;
        g.IgnoreFirewall = true;
        g.SharedDirectories = "/music;/films";
        g.ShareAllFileTypes = true;
        g.SharedExtensions = "mp3";
        g.DownloadsDirectory = "/d";
        g.TempDirectory = "/t";
        g.GraphMaximum = 99;
        g.MaximumHosts = 5;
        g.MaximumTotalUploads = 6;
        g.MaximumPerHostUploads = 1;
        g.MaximumUploadSpeed = 40;
        g.MaximumTotalDownloads = 7;
        // These last four are not wizard keys. They change in memory only, and their lines in the
        // file must stay as they were.
        g.TTL = 3;
        g.Port = 1234;
        g.ClientID = modMain::NewGuidString();
        g.HostsWidths = "1;2;3";
        m_store.WriteSetupOptions();

        const QStringList after = fileLines();
        QCOMPARE(after.size(), before.size());
        QStringList changed;
        for (int i = 0; i < before.size(); ++i) {
            // A header line has no equals sign, so indexOf() gives -1 and left(-1) returns the
            // whole line. Headers are thus compared in full, and the order of lines is checked
            // along with the names.
            const QString key = after[i].left(after[i].indexOf(u'='));
            QCOMPARE(key, before[i].left(before[i].indexOf(u'=')));
            if (after[i] != before[i])
                changed.append(key);
        }
        // The changed keys come in file order and the expected ones in the order typed above, so
        // both are sorted first.
        changed.sort();
        QStringList expected = wizardKeys;
        expected.sort();
        QCOMPARE(changed, expected);
        QCOMPARE(stored("Network", "Firewalled"), "True");
        QCOMPARE(stored("Shared", "SharedDirectories"), "/music;/films");

        // Into an empty file it writes those keys and nothing else.
        QFile::remove(path());
        m_store.WriteSetupOptions();
        QStringList keys;
        for (const QString &key : fileKeys())
            keys.append(key.mid(key.indexOf(u'/') + 1));
        // Equal counts together with the search for each name show that the two sets are the same,
        // whatever the order.
        QCOMPARE(keys.size(), wizardKeys.size());
        for (const QString &key : wizardKeys)
            QVERIFY2(keys.contains(key), qPrintable(key));
    }

    // The load of a file that cannot be read runs on defaults; writing those would replace
    // every setting the user kept. A socket stands in for such a file, as file permissions
    // do not stop root.
    void unreadableFileIsNotReplaced()
    {
        // The socket has to stay alive through the whole test, as it occupies the path of the INI
        // file.
        QLocalServer socket;
        QVERIFY(socket.listen(path()));
        m_store.Get_Ini_File();
        QVERIFY(globals().RunSetupWizard);
        m_store.Write_Ini_File();
        m_store.WriteSetupOptions();
        // A write that went through would have left a regular file here in place of the socket.
        QVERIFY(!QFileInfo(path()).isFile());
    }

    void badValuesFallBack_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The expected text is in the form settingText() gives, so flags read "True" or "False".
        // "<program>" stands for the temporary folder, which is not known when the rows are built.
        QTest::addColumn<QString>("loaded");
        QTest::newRow("letters") << "Hosts"
                                 << "MaximumHosts"
                                 << "abc"
                                 << "3";
        QTest::newRow("empty number") << "Searches"
                                      << "MinimumSpeed"
                                      << ""
                                      << "0";
        // 99999 does not fit a signed 16-bit value, whose top is 32767. The default 7 is used; the
        // number is neither cut off nor limited to the range.
        QTest::newRow("beyond 16 bits") << "Network"
                                        << "TTL"
                                        << "99999"
                                        << "7";
        QTest::newRow("beyond 32 bits") << "Network"
                                        << "Port"
                                        << "99999999999"
                                        << "6346";
        // A fraction is rounded and not truncated: 12.6 gives 13, not 12.
        QTest::newRow("fraction rounds") << "Network"
                                         << "Port"
                                         << "12.6"
                                         << "13";
        // A negative number is accepted as it is, since no lower bound applies to this key.
        QTest::newRow("negative") << "General GUI"
                                  << "GraphMaximum"
                                  << "-5"
                                  << "-5";
        QTest::newRow("number with blanks") << "Hosts"
                                            << "MaximumHosts"
                                            << " 7 "
                                            << "7";
        QTest::newRow("not a number") << "Network"
                                      << "Port"
                                      << "nan"
                                      << "6346";
        QTest::newRow("flag any case") << "Network"
                                       << "Firewalled"
                                       << "tRUE"
                                       << "True";
        QTest::newRow("flag as number") << "Network"
                                        << "Firewalled"
                                        << "1"
                                        << "True";
        QTest::newRow("flag zero") << "General GUI"
                                   << "Skinning"
                                   << "0"
                                   << "False";
        // "yes" is neither a true/false word nor a number, so the default applies, which for this
        // key is True.
        QTest::newRow("flag garbled") << "General GUI"
                                      << "Skinning"
                                      << "yes"
                                      << "True";
        // This key has a lower bound: 100 and 499 are raised to 500, and 500 itself stays.
        QTest::newRow("cache below 500") << "Hosts"
                                         << "HostCacheSize"
                                         << "100"
                                         << "500";
        QTest::newRow("cache 499") << "Hosts"
                                   << "HostCacheSize"
                                   << "499"
                                   << "500";
        QTest::newRow("cache 500") << "Hosts"
                                   << "HostCacheSize"
                                   << "500"
                                   << "500";
        // Text that is no number leads to the default of 5000, not to the lower bound.
        QTest::newRow("cache garbled") << "Hosts"
                                       << "HostCacheSize"
                                       << "x"
                                       << "5000";
        // Empty values are treated key by key. An empty skin folder is kept, while an empty
        // temporary folder is replaced by its default.
        QTest::newRow("empty skin folder stays") << "General GUI"
                                                 << "SkinDirectory"
                                                 << ""
                                                 << "";
        QTest::newRow("empty temp folder") << "Downloads"
                                           << "TempDirectory"
                                           << ""
                                           << "<program>/temp";
        // This stored address is replaced by the present default, while another one, as in the
        // next row, is the user's choice and stays.
        QTest::newRow("old host cache") << "Network"
                                        << "DefaultHostCache"
                                        << "x.OldHostCache.example" << defaultHostCache();
        QTest::newRow("other host cache") << "Network"
                                          << "DefaultHostCache"
                                          << "mine.example"
                                          << "mine.example";
    }
    void badValuesFallBack()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, loaded);
        const QString line = key + u'=' + value + u'\n';
        // A key of [General GUI] goes right behind the version line, where that section is still
        // open. Other keys bring their own header.
        writeFile(section == "General GUI"
                      ? sameVersionFile(line.toUtf8())
                      : sameVersionFile(QString(u'[' + section + "]\n" + line).toUtf8()));
        m_store.Get_Ini_File();
        QCOMPARE(global(key), QString(loaded).replace("<program>", m_dir->path()));
    }

    void emptyDownloadsFolderIsOnTheDesktop()
    {
        writeFile(sameVersionFile("[Downloads]\nDownloadsDirectory=\n"));
        m_store.Get_Ini_File();
        QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The slash is added only if it is missing, so a desktop path that already ends in one
        // does not get two.
        if (!desktop.endsWith(u'/'))
            desktop += u'/';
        QCOMPARE(globals().DownloadsDirectory, desktop + "Corvalen Downloads");
    }

    void savedHostsGetTheDefaultsInFront()
    {
        writeFile(sameVersionFile("[Hosts]\nSavedHosts=my.host.example\n"));
        m_store.Get_Ini_File();
        const QStringList hosts = globals().SavedHosts.split(u';');
        // Four default hosts are put in front of the user's single entry, which stays last.
        QCOMPARE(hosts.size(), 5);
        QCOMPARE(hosts.first(), defaultSavedHosts().split(u';').first());
        QCOMPARE(hosts.last(), "my.host.example");

        // One entry under the default domain is enough to keep the list as it is, even as a
        // subdomain and behind another host. Without this rule the defaults would be added again
        // with every load.
        const QString withDomain = "a.example;x." + defaultSavedHostsDomain();
        writeFile(sameVersionFile("[Hosts]\nSavedHosts=" + withDomain.toUtf8() + "\n"));
        m_store.Get_Ini_File();
        QCOMPARE(globals().SavedHosts, withDomain);
    }

    void failingForcedAddressSwitchesForceIPOff_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<bool>("forceIP");
        QTest::newRow("public address") << "11.2.3.4" << true;
        QTest::newRow("private address") << "192.168.1.2" << false;
        QTest::newRow("unresolvable name") << "nowhere.example" << false;
    }
    void failingForcedAddressSwitchesForceIPOff()
    {
        QFETCH(QString, forced);
        QFETCH(bool, forceIP);
        writeFile(sameVersionFile("[Network]\nForceIP=True\nForcedIP=" + forced.toUtf8() + "\n"));
        m_store.Get_Ini_File();
        QCOMPARE(globals().ForceIP, forceIP);
        // The typed address is kept even when forcing is switched off, so the user can correct it.
        // Only the resolved form is left empty.
        QCOMPARE(globals().ForcedIP, forced);
        QCOMPARE(globals().ForcedIPResolved, forceIP ? forced : QString());
    }

    void savedListsRoundTrip()
    {
        const QString longBan = "long " + QString(600, u'q');
        // Bans are told apart by their first ten characters, ignoring case. "FirstBanXX one" and
        // "firstbanxx TWO" share that key, so the second is dropped. The 605-character entry must
        // come through uncut.
        const QString spam = "FirstBanXX one;" + longBan + ";firstbanxx TWO;short;last one";
        // Hosts here are compared as a whole, ignoring case: "A.EXAMPLE" repeats "a.example", and
        // the first spelling wins.
        const QString allow = "a.example;B.example;A.EXAMPLE;d.example";
        // The empty entry between the two semicolons must survive. The default domain at the end
        // keeps the load from putting the defaults in front.
        const QString saved = "h1.example:6346;;h2.example;" + defaultSavedHostsDomain();
        writeFile(sameVersionFile(("[Searches]\nPermanentSpam=" + spam + "\n[Hosts]\nSavedHosts=" +
                                   saved + "\nAlwaysAllowHosts=" + allow + "\n")
                                      .toUtf8()));
        m_store.Get_Ini_File();
        m_store.Load_Perm_Bans();
        m_store.LoadSavedIPS();
        Globals &g = globals();
        QCOMPARE(g.PermBanList.items(),
                 QStringList({"FirstBanXX one", longBan, "short", "last one"}));
        QVERIFY(g.PermBanList.contains("FIRSTBANXX"));
        QVERIFY(g.PermBanList.contains("short"));
        QCOMPARE(g.AlwaysAllowList.items(), QStringList({"a.example", "B.example", "d.example"}));
        QCOMPARE(g.SavedHostsList,
                 QStringList({"h1.example:6346", "", "h2.example", defaultSavedHostsDomain()}));

        m_store.Write_Ini_File();
        // The file gets the list without its duplicate, so the stored text is shorter than the one
        // loaded.
        QCOMPARE(stored("Searches", "PermanentSpam"),
                 "FirstBanXX one;" + longBan + ";short;last one");
        QCOMPARE(stored("Hosts", "AlwaysAllowHosts"), "a.example;B.example;d.example");
        QCOMPARE(stored("Hosts", "SavedHosts"), saved);

        // And once more: nothing is lost on the second round.
        const QString folder = g.ProgramFolder;
        // The globals are emptied, so what the second load finds can only come from the file just
        // written.
        resetGlobals();
        globals().ProgramFolder = folder;
        m_store.Get_Ini_File();
        m_store.Load_Perm_Bans();
        m_store.LoadSavedIPS();
        QCOMPARE(globals().PermBanList.items(),
                 QStringList({"FirstBanXX one", longBan, "short", "last one"}));
        QCOMPARE(globals().SavedHostsList.size(), 4);
    }

    void listEntriesCannotBreakTheFile()
    {
        m_store.Get_Ini_File();
        m_store.LoadSavedIPS();
        Globals &g = globals();
        // A ban whose key holds a line break lasts for this run; one whose text does beyond
        // its key is saved with blanks; one holding ";" by its key.
        const QString query = QString("evil\r\n[Network]\r\nPort=1") + QChar(0) + "x";
        QVERIFY(g.PermBanList.add(query, permBanKey(query)));
        // Here the ten digits fill the key and the break comes after it. CR, LF and the zero
        // character each become one blank, which gives the two double blanks and the single one
        // expected below.
        const QString later = QString("0123456789\r\n[Network]\r\nPort=1") + QChar(0) + "x";
        QVERIFY(g.PermBanList.add(later, permBanKey(later)));
        // A semicolon separates entries in the file, so saving this text whole would split it in
        // two. Its key, "abcdefghij", is saved instead.
        QVERIFY(g.PermBanList.add("abcdefghij;k", "abcdefghij"));
        g.AlwaysAllowList.add("host\nPort=2");
        m_store.Write_Ini_File();
        // The count is that of an ordinary full write, so no entry has managed to add a line that
        // reads as a key. The port is still the default.
        QCOMPARE(fileKeys().size(), 118);
        QCOMPARE(stored("Network", "Port"), "6346");
        QCOMPARE(stored("Searches", "PermanentSpam"), "0123456789  [Network]  Port=1 x;abcdefghij");
    }

    void emptyListsAndEmptyConnectBox()
    {
        m_store.Get_Ini_File();
        m_store.LoadSavedIPS();
        QCOMPARE(globals().SavedHostsList, defaultSavedHosts().split(u';'));
        // With the list emptied the write leaves the key out altogether. The other two lists are
        // written as empty values, since for them empty is a normal state.
        globals().SavedHostsList.clear();
        m_store.Write_Ini_File();
        QCOMPARE(stored("Hosts", "SavedHosts"), "<absent>");
        QCOMPARE(stored("Hosts", "AlwaysAllowHosts"), "");
        QCOMPARE(stored("Searches", "PermanentSpam"), "");

        resetGlobals();
        m_store.Get_Ini_File();
        m_store.Load_Perm_Bans();
        m_store.LoadSavedIPS();
        QVERIFY(globals().PermBanList.isEmpty());
        QVERIFY(globals().AlwaysAllowList.isEmpty());
        // The missing key brings the default hosts back on the next load, while the bans and the
        // allowed hosts stay empty.
        QCOMPARE(globals().SavedHostsList, defaultSavedHosts().split(u';'));
    }
};

QTEST_MAIN(TestCIniFile)
#include "tst_cinifile.moc"
