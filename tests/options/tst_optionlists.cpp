// The lists the options dialog edits, without the dialog: host, block and spam lists over
// their stores, the ignored extensions, and the shared folder and extension converters.
#include "clibrary.h"
#include "cnetworkengine.h"
#include "globals.h"
#include "hostlists.h"
#include "prompt.h"
#include "sharedlists.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using List = HostLists::List;

// "+text" adds, "-text" removes, "clear" clears.
void run(HostLists &lists, List list, const QStringList &steps)
{
    // Steps run in order and the results of the calls are dropped, so a case is judged by the list
    // left at the end. A bare "+" adds an empty text, and a step in none of the three forms is
    // skipped without a failure.
    for (const QString &step : steps) {
        if (step == QLatin1String("clear"))
            lists.ClearIP(list);
        else if (step.startsWith(QLatin1Char('+')))
            lists.AddNewIP(list, step.mid(1));
        else if (step.startsWith(QLatin1Char('-')))
            lists.RemoveIP(list, step.mid(1));
    }
}

} // namespace

// Most tests come in pairs: a _data slot fills a table, and QTest runs the slot of the same name
// once per row. Rows state what the list or setting must hold afterwards, so a new case is
// normally a new row and no new code.
class tst_OptionLists : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() before every test and again before every data row. HostLists keeps its
    // entries in the globals, so without the reset one row's hosts would still be there for the
    // next.
    void init() { resetGlobals(); }

    void hostLists_data();
    void hostLists();
    void blockedEntryIsWhatTheFilterSees();
    void savedHostsTellTheConnectBox();
    void typedSavedHosts_data();
    void typedSavedHosts();
    void spamList_data();
    void spamList();
    void ignoredExtensions_data();
    void ignoredExtensions();
    void sharedSettingsRoundTrip_data();
    void sharedSettingsRoundTrip();
    void sharedListEdits();
    void sharedFoldersRefused_data();
    void sharedFoldersRefused();
};

void tst_OptionLists::hostLists_data()
{
    // The list travels as an int and is cast back to HostLists::List in hostLists(), which spares
    // the enum a place in the table's column types.
    QTest::addColumn<int>("list");
    QTest::addColumn<QStringList>("before"); // the connect box at the start
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");

    const QStringList none;
    // Blocked and AlwaysAllow follow the same rules, so the nine rows of this loop are made for
    // both. The prefix in the row name tells which list failed.
    for (int list : {int(HostLists::Blocked), int(HostLists::AlwaysAllow)}) {
        const QByteArray name = list == HostLists::Blocked ? "blocked: " : "always allow: ";
        QTest::newRow((name + "host name loses its port").constData())
            << list << none << QStringList{"+peer.example:6346"} << QStringList{"peer.example"};
        // A port is cut from a host name, as in the row above, but the same port after a numeric
        // address makes the whole entry invalid and leaves the list empty.
        QTest::newRow((name + "address with a port is refused").constData())
            << list << none << QStringList{"+1.2.3.4:6346"} << none;
        QTest::newRow((name + "same address twice").constData())
            << list << none << QStringList{"+1.2.3.4", "+1.2.3.4"} << QStringList{"1.2.3.4"};
        // As every address comparison reads it: 127.0.1.40 is held, not 127.0.1.32 (octal).
        QTest::newRow((name + "leading zeros read as decimal").constData())
            << list << none << QStringList{"+127.000.001.040"} << QStringList{"127.0.1.40"};
        // The comparison ignores letter case, yet the entry is held as first typed: the second
        // spelling is refused and does not replace the first.
        QTest::newRow((name + "same name in other letters").constData())
            << list << none << QStringList{"+Peer.Example", "+peer.example"}
            << QStringList{"Peer.Example"};
        // Four refusals in one row: an empty text, digits alone, an address part above 255, and a
        // port with no host before it. One of them getting in would show as an extra entry.
        QTest::newRow((name + "empty, number, bad address").constData())
            << list << none << QStringList{"+", "+12345", "+1.2.3.256", "+:6346"} << none;
        // For these two lists a remove ignores letter case, just as the add does. The saved hosts
        // below differ in this.
        QTest::newRow((name + "remove in other letters").constData())
            << list << none << QStringList{"+Peer.Example", "+1.2.3.4", "-peer.example"}
            << QStringList{"1.2.3.4"};
        QTest::newRow((name + "remove what is not there").constData())
            << list << none << QStringList{"+1.2.3.4", "-5.6.7.8"} << QStringList{"1.2.3.4"};
        QTest::newRow((name + "clear").constData())
            << list << none << QStringList{"+1.2.3.4", "+a.example", "clear"} << none;
    }
    // The saved hosts have rules of their own: the port stays, and adding and removing compare
    // differently. These are also the rows that give the connect box something to start with.
    const int saved = HostLists::Saved;
    QTest::newRow("saved: keeps its port")
        << saved << none << QStringList{"+peer.example:6346"} << QStringList{"peer.example:6346"};
    QTest::newRow("saved: held in other letters is refused")
        << saved << QStringList{"Peer.Example:6346"} << QStringList{"+peer.example:6346"}
        << QStringList{"Peer.Example:6346"};
    // Adding refuses a repeat, so the repeats here are put straight into the store through the
    // "before" column. Both copies of a.example go in one call and b.example stays.
    QTest::newRow("saved: one remove takes every exact repeat")
        << saved << QStringList{"a.example", "a.example", "b.example"} << QStringList{"-a.example"}
        << QStringList{"b.example"};
    // Adding ignores letter case but removing wants the exact text, so of two entries differing in
    // one letter's case just the one named is taken out.
    QTest::newRow("saved: remove is case-sensitive")
        << saved << QStringList{"A.example", "a.example"} << QStringList{"-a.example"}
        << QStringList{"A.example"};
    QTest::newRow("saved: clear empties the connect box")
        << saved << QStringList{"a.example", "b.example"} << QStringList{"clear"} << none;
}

void tst_OptionLists::hostLists()
{
    QFETCH(int, list);
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    // Fills the store behind the Saved list directly, past the checks of AddNewIP(). For the other
    // two lists the column is empty.
    globals().SavedHostsList = before;
    HostLists lists;
    run(lists, List(list), steps);
    // entries() is static: it reads the shared store and not the lists object, so this checks what
    // the rest of the program would find there.
    QCOMPARE(HostLists::entries(List(list)), after);
}

void tst_OptionLists::blockedEntryIsWhatTheFilterSees()
{
    HostLists lists;
    // The spy has to be connected before the first add, because it records just the signals sent
    // after its creation.
    QSignalSpy changed(&lists, &HostLists::hostsChanged);
    QVERIFY(lists.AddNewIP(HostLists::Blocked, QStringLiteral("127.0.0.3")));
    // Two rules at once: the port is dropped on the way in, and the lookup two lines down finds
    // the name although it asks in lower case.
    QVERIFY(lists.AddNewIP(HostLists::AlwaysAllow, QStringLiteral("Friend.Example:6346")));
    QVERIFY(globals().BlockedIPList.contains(QStringLiteral("127.0.0.3")));
    QVERIFY(globals().AlwaysAllowList.contains(QStringLiteral("friend.example")));
    // An entry goes to the list it was added to and no other: the blocked address must not turn up
    // among the allowed ones.
    QVERIFY(!globals().AlwaysAllowList.contains(QStringLiteral("127.0.0.3")));
    // A refused entry tells nobody.
    QVERIFY(!lists.AddNewIP(HostLists::Blocked, QStringLiteral("127.0.0.3")));
    // Three adds were made but the third was a repeat, so two signals are expected. The first
    // one's argument names the list that changed.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).value<HostLists::List>(), HostLists::Blocked);
}

void tst_OptionLists::savedHostsTellTheConnectBox()
{
    HostLists lists;
    QSignalSpy changed(&lists, &HostLists::hostsChanged);
    QVERIFY(lists.AddNewIP(HostLists::Saved, QStringLiteral("peer.example:6346")));
    lists.ClearIP(HostLists::Saved);
    // One signal for the add and one for the clear. Index 1 is therefore the clear, which has to
    // name the Saved list too so that a listener knows what to reload.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<HostLists::List>(), HostLists::Saved);
    QVERIFY(globals().SavedHostsList.isEmpty());
}

// The saved hosts take what the connect box takes: a host name or address with an optional
// port. Anything else is refused with a message and not saved; a repeat is refused silently.
void tst_OptionLists::typedSavedHosts_data()
{
    // "saved" is both the return value of AddNewIP() and whether the text is in the store
    // afterwards; "told" is whether a message was shown. The two are separate because a refusal
    // can be silent.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("told");
    QTest::newRow("address and port") << "1.2.3.4:6346" << true << false;
    QTest::newRow("name") << "localhost" << true << false;
    QTest::newRow("garbage") << "!!!garbage###" << false << true;
    // Both halves are out of range here, the first address parts above 255 and the port above
    // 65535. The next row has a good host, so there the port alone causes the refusal.
    QTest::newRow("address and port out of range") << "999.999.1.1:99999" << false << true;
    QTest::newRow("port not a number") << "localhost:abc" << false << true;
    // typedSavedHosts() starts with the same host in lower case, so this is a repeat under the
    // comparison that ignores case: refused, with no message.
    QTest::newRow("held already") << "Peer.Example:6346" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_OptionLists::typedSavedHosts()
{
    QFETCH(QString, text);
    QFETCH(bool, saved);
    QFETCH(bool, told);
    QStringList questions;
    // Stands in for the message box: the question is recorded and answered at once, so nothing
    // waits for a user.
    Prompt::setAsker([&questions](const Prompt::Question &question, Prompt::Reply reply) {
        questions.append(question.text);
        reply(Prompt::Answer::Ok);
    });
    globals().SavedHostsList = QStringList{"peer.example:6346"};
    HostLists lists;
    QCOMPARE(lists.AddNewIP(HostLists::Saved, text), saved);
    // The asker holds a reference to the local questions list, so it is taken away again before
    // the test ends.
    Prompt::setAsker({});
    // QStringList::contains() is case-sensitive. That is what lets the "held already" row expect
    // false here although the store has the same host in lower case.
    QCOMPARE(globals().SavedHostsList.contains(text), saved);
    // The store began with one host, so a saved text makes two and a refused one leaves one.
    QCOMPARE(globals().SavedHostsList.size(), saved ? 2 : 1);
    QCOMPARE(questions.size(), told ? 1 : 0);
    // The message has to quote the refused text as typed. first() needs a non-empty list, which
    // the size check above has just established for these rows.
    if (told)
        QVERIFY2(questions.first().contains(QLatin1Char('"') + text + QLatin1Char('"')),
                 qPrintable(questions.first()));
}

void tst_OptionLists::spamList_data()
{
    // "after" is what the list shows and "keys" what the filter holds. They differ for long texts,
    // since the filter's key is cut to ten characters while the list keeps the full text.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("keys"); // held by the filter afterwards
    QTest::newRow("one text") << QStringList{"+free music"} << QStringList{"free music"}
                              << QStringList{"free music"};
    // Both texts begin with 0123456789, so they share one key: the second add is refused and the
    // list keeps the first text in full.
    QTest::newRow("same first ten characters")
        << QStringList{"+0123456789abc", "+0123456789xyz"} << QStringList{"0123456789abc"}
        << QStringList{"0123456789"};
    QTest::newRow("same key in other letters")
        << QStringList{"+Free", "+free"} << QStringList{"Free"} << QStringList{"free"};
    QTest::newRow("empty") << QStringList{"+"} << QStringList{} << QStringList{};
    // The entry is held under the key abcdefghij, so the remove must cut its text the same way to
    // find it. The unrelated entry stays in both list and filter.
    QTest::newRow("remove by the first ten characters")
        << QStringList{"+abcdefghijkl", "+other", "-abcdefghijkl"} << QStringList{"other"}
        << QStringList{"other"};
    QTest::newRow("clear") << QStringList{"+one", "+two", "clear"} << QStringList{}
                           << QStringList{};
}

void tst_OptionLists::spamList()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    QFETCH(QStringList, keys);
    HostLists lists;
    for (const QString &step : steps) {
        // The notation of run(), for the spam calls. Here a step that is neither "clear" nor
        // starts with "+" counts as a remove.
        if (step == QLatin1String("clear"))
            lists.ClearSpam();
        else if (step.startsWith(QLatin1Char('+')))
            lists.AddNewSpam(step.mid(1));
        else
            lists.RemoveSpam(step.mid(1));
    }
    QCOMPARE(HostLists::spamEntries(), after);
    for (const QString &key : keys)
        QVERIFY(globals().PermBanList.contains(key));
    // The loop shows that the expected keys are present; the equal count shows that nothing else
    // is, such as a key left behind by a remove or a clear.
    QCOMPARE(globals().PermBanList.count(), keys.size());
}

void tst_OptionLists::ignoredExtensions_data()
{
    // removeRow is a row index counted from 0, and -1 means that the case removes nothing.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("add");
    QTest::addColumn<int>("removeRow");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("made");
    QTest::newRow("default") << "vbs" << QStringList{} << -1 << QStringList{"vbs"} << "vbs";
    QTest::newRow("two entries") << "" << QStringList{"exe", "vbs"} << -1
                                 << QStringList{"exe", "vbs"} << "exe;vbs";
    QTest::newRow("empty list") << "" << QStringList{} << -1 << QStringList{} << "";
    // vbs is already there from the setting, so it and the empty text are refused. VBS gets in:
    // unlike the host lists, this one tells letter case apart.
    QTest::newRow("empty and repeated refused")
        << "vbs" << QStringList{"", "vbs", "VBS"} << -1 << QStringList{"vbs", "VBS"} << "vbs;VBS";
    QTest::newRow("remove a row") << "exe;vbs;com" << QStringList{} << 1
                                  << QStringList{"exe", "com"} << "exe;com";
    // Row 5 does not exist in a list of one entry; the call must leave the list as it is.
    QTest::newRow("remove outside the list")
        << "exe" << QStringList{} << 5 << QStringList{"exe"} << "exe";
}

void tst_OptionLists::ignoredExtensions()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, add);
    QFETCH(int, removeRow);
    QFETCH(QStringList, entries);
    QFETCH(QString, made);
    // Has to be set before the HostLists below is made, because its construction fills
    // lstIgnoreExtensions from this setting. The rows that add nothing depend on that.
    globals().IgnoredExtensions = setting;
    HostLists lists;
    for (const QString &text : add)
        lists.AddIgnoreExtension(text);
    if (removeRow >= 0)
        lists.RemoveIgnoreExtension(removeRow);
    QCOMPARE(lists.lstIgnoreExtensions, entries);
    QCOMPARE(lists.MakeIgnoredExtensionsString(), made);
    // Only an apply changes the setting the search filter reads.
    QCOMPARE(globals().IgnoredExtensions, setting);
}

void tst_OptionLists::sharedSettingsRoundTrip_data()
{
    // The way back is not exact: splitting keeps blank entries, and joining drops them except in
    // first place. Hence "made" can differ from "setting".
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("made");
    QTest::newRow("empty") << "" << QStringList{} << "";
    // Splits into three entries with an empty one in the middle; joining skips it and gives two.
    QTest::newRow("blank in the middle") << "/a;;/b" << QStringList{"/a", "", "/b"} << "/a;/b";
    QTest::newRow("blank first entry survives") << ";/b" << QStringList{"", "/b"} << ";/b";
    // Splitting does not trim, so the two spaces come out as an entry. Joining treats that entry
    // as blank and leaves it out.
    QTest::newRow("spaces only are blank")
        << "/a;  ;/b" << QStringList{"/a", "  ", "/b"} << "/a;/b";
    QTest::newRow("entries kept as typed")
        << ".MP3;mp3; ogg" << QStringList{".MP3", "mp3", " ogg"} << ".MP3;mp3; ogg";
}

void tst_OptionLists::sharedSettingsRoundTrip()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, entries);
    QFETCH(QString, made);
    // The two directions are checked apart: joinSetting() gets the expected entries and not the
    // result of the split, so a fault in one cannot hide a fault in the other.
    QCOMPARE(cLibrary::splitSetting(setting), entries);
    QCOMPARE(cLibrary::joinSetting(entries), made);
}

void tst_OptionLists::sharedListEdits()
{
    // The first pick is expected to open here, as no folder has been browsed yet.
    globals().ProgramFolder = QStringLiteral("/program");
    cNetworkEngine engine;
    // The library is given the engine's pool, so the engine is declared first and is destroyed
    // after it.
    cLibrary library(engine.pool());
    const QString sharedBefore = globals().SharedDirectories;
    library.lstShare.clear();
    library.lstExt.clear();

    // Folders: exact text, case-sensitive; the picker starts where the last one was chosen.
    QStringList asked;
    // The path asker captures this by reference, so assigning a new value sets what the next pick
    // answers. std::nullopt stands for a cancelled picker.
    std::optional<QString> answer = QStringLiteral("/Music");
    Prompt::setPathAsker([&](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
        QCOMPARE(question.kind, Prompt::PathQuestion::Kind::Folder);
        QCOMPARE(question.title, QStringLiteral("Select a folder:"));
        asked << question.folder;
        reply(answer);
    });
    int done = 0;
    SharedLists::pickFolder(library, [&] { ++done; });
    answer = QStringLiteral("/music");
    SharedLists::pickFolder(library, [&] { ++done; });
    answer = QStringLiteral("/Music");
    SharedLists::pickFolder(library, [&] { ++done; });
    // The settings join the folders with ";": one whose name holds it is refused, and told.
    QList<Prompt::Question> told;
    // This asker records the message and does not reply. The refused pick must still finish, or
    // the count of done below would stop short of five.
    Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply) { told << question; });
    answer = QStringLiteral("/s2/pub;lic");
    SharedLists::pickFolder(library, [&] { ++done; });
    answer = std::nullopt;
    SharedLists::pickFolder(library, [&] { ++done; });
    Prompt::setPathAsker({});
    Prompt::setAsker({});
    // The callback runs once per pick whatever came of it: added, added in other letters,
    // repeated, refused and cancelled.
    QCOMPARE(done, 5);
    // From the second pick on, the start folder is the previous answer. Even the refused folder is
    // remembered as browsed, since the last pick opens there.
    QCOMPARE(asked, (QStringList{"/program", "/Music", "/music", "/Music", "/s2/pub;lic"}));
    QCOMPARE(library.lstShare, (QStringList{"/Music", "/music"}));
    QCOMPARE(globals().LastBrowsedFolder, QStringLiteral("/s2/pub;lic"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().title, QStringLiteral("Invalid Folder"));
    QVERIFY2(told.first().text.startsWith(QStringLiteral("\"/s2/pub;lic\" cannot be shared")),
             qPrintable(told.first().text));

    // Extensions without the spaces around them: the dot and the letters stay, only a blank
    // text and an exact repeat (once trimmed) are refused.
    for (const char *text : {"", "   ", ".mp3", "mp3", ".mp3", "MP3", " mp3 ", "ogg  "})
        SharedLists::addExtension(library, QString::fromLatin1(text));
    // Of eight texts four stay: the two blank ones go, the second .mp3 is a repeat, and " mp3 "
    // becomes one once trimmed. "ogg  " is held without its spaces.
    QCOMPARE(library.lstExt, (QStringList{".mp3", "mp3", "MP3", "ogg"}));
    QVERIFY(SharedLists::inListbox(library.lstExt, QStringLiteral("MP3")));
    QVERIFY(!SharedLists::inListbox(library.lstExt, QStringLiteral("Mp3")));

    // Row 0 takes out ".mp3". The next two calls name rows past the end and below zero, which must
    // change nothing.
    SharedLists::removeRow(library.lstExt, 0);
    SharedLists::removeRow(library.lstExt, 7);
    SharedLists::removeRow(library.lstShare, -1);
    QCOMPARE(library.lstExt, (QStringList{"mp3", "MP3", "ogg"}));
    QCOMPARE(library.lstShare.size(), 2);
    // Only a rescan or an apply joins the lists into the settings.
    QCOMPARE(globals().SharedDirectories, sharedBefore);
}

void tst_OptionLists::sharedFoldersRefused_data()
{
    // Bytes and not a QString, because a QString could not carry the name that is not UTF-8
    // unchanged.
    QTest::addColumn<QByteArray>("name"); // as the filesystem holds it
    QTest::addColumn<QString>("reason");  // empty: shared

    QTest::newRow("line break") << QByteArray("new\nline") << "its name holds a line break";
    QTest::newRow("tab") << QByteArray("new\tline") << "its name holds a tab";
    // In UTF-8 the byte E9 opens a sequence of three bytes. Nothing follows it here, so the name
    // cannot be decoded.
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9") << "its name is not valid UTF-8";
    // What a name that is not UTF-8 turns into, held by a folder truly so named.
    QTest::newRow("named with U+FFFD") << QByteArray("caf\xEF\xBF\xBD") << "";
}

// The settings would bring such a folder back as another, or as none: it is refused as the
// picker gives it (decoded, as Qt decodes every file name), told once, and nothing changes.
void tst_OptionLists::sharedFoldersRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The path is put together as bytes and handed to mkdir() directly; a detour through QString
    // would replace the invalid byte and create a different folder.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name;
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    // Removed by hand: Qt's recursive removal does not see a name that is not UTF-8.
    const auto removeFolder = qScopeGuard([&] { ::rmdir(folder.constData()); });
    // What a picker would hand over. For the name that is not UTF-8 this text no longer leads back
    // to the folder on disk.
    const QString chosen = QFile::decodeName(folder);

    cNetworkEngine engine;
    cLibrary library(engine.pool());
    library.lstShare = QStringList{"/Music"};
    const QString sharedBefore = globals().SharedDirectories;
    QList<Prompt::Question> told;
    Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply) { told << question; });
    Prompt::setPathAsker(
        [&](const Prompt::PathQuestion &, Prompt::PathReply reply) { reply(chosen); });
    // A guard, so that the askers are dropped on a failed check or the early return as well. It is
    // declared after told and chosen, which the askers refer to, and so runs before those are
    // destroyed.
    const auto forgetAskers = qScopeGuard([] {
        Prompt::setAsker({});
        Prompt::setPathAsker({});
    });
    SharedLists::pickFolder(library);

    // The accepted case ends here, because the checks below read told.first() and need a message
    // to be there.
    if (reason.isEmpty()) {
        QCOMPARE(told.size(), 0);
        QCOMPARE(library.lstShare, (QStringList{"/Music", chosen}));
        return;
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().title, QStringLiteral("Invalid Folder"));
    QCOMPARE(told.first().icon, Prompt::Icon::Warning);
    QVERIFY2(told.first().text.contains("\" cannot be shared: " + reason + ", "),
             qPrintable(told.first().text));
    // Shown on one line.
    QVERIFY2(!told.first().text.contains(u'\n'), qPrintable(told.first().text));
    // The folder listed beforehand is still the single entry, so the refusal neither added the new
    // one nor disturbed the old.
    QCOMPARE(library.lstShare, QStringList{"/Music"});
    QCOMPARE(globals().SharedDirectories, sharedBefore);
}

// Runs on a QCoreApplication without a GUI: messages and folder picks go to the askers set in the
// tests. The .moc is included below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_OptionLists)
#include "tst_optionlists.moc"
