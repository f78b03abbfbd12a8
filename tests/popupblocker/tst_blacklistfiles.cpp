/*
 * The menu commands run here against real list files, with the user's answers scripted and no
 * windows behind the engine. init fills a program folder with three known lists and builds the
 * engine, the commands and the prompts, and cleanup takes them down. Each test then places files
 * in a second folder, scripts the answers and paths, and runs one command. It compares the prompts
 * shown, the lists in memory and the bytes on disk, since a command can get one of these right and
 * another wrong. BlackListChanged and CheckPending are watched too: the first marks a black list
 * still to be saved, the second a check still to be made.
 */
#include "blacklistfilecommands.h"
#include "nowindows.h"
#include "popupengine.h"
#include "scriptedprompts.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using Prompt::Answer;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening truncates an existing file, and the bytes are flushed when the file object goes out
    // of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What stands at a chosen folder's name: "-" nothing, "<fifo>" a FIFO, "<folder>" a folder,
// else a file of these bytes.
void place(const QString &path, const QByteArray &bytes)
{
    // mkfifo and mkdir fail on a name already taken, so the path must be free when place is
    // called.
    if (bytes == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (bytes == "<folder>")
        QVERIFY(QDir().mkdir(path));
    else if (bytes != "-")
        writeFile(path, bytes);
}

// A file of these bytes, reached through a link that another user (65533) made at `path`, as
// an administrator's shared list is.
void placeOthersLink(const QString &path, const QByteArray &bytes)
{
    // The file itself stays with the user running the test. Only the link gets another owner, so
    // the link is the one thing that sets this case apart.
    const QString target = path + QStringLiteral(".real");
    writeFile(target, bytes);
    QVERIFY(QFile::link(target, path));
    // lchown acts on the link without following it. Giving it away needs root, which is why the
    // tests that call this skip otherwise.
    QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65533, 65533), 0);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A folder at the path cannot be opened either and gives the same marker as a missing file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// "title digit" of each entry, "|" between them.
QString shown(const TitleList &list)
{
    QStringList entries;
    // An entry "free*" that is checked gives "free* 1". The tests compare these texts, so both the
    // order and the checks of a list are covered.
    for (const TitleEntry &entry : list.entries())
        entries.append(entry.text + (entry.checked ? QStringLiteral(" 1") : QStringLiteral(" 0")));
    return entries.join(u'|');
}

// The calling thread's effective capabilities dropped while it lives: root's saves are then
// bound by the files' modes, as any user's are.
class ModesApply
{
public:
    ModesApply()
    {
        // The kernel calls are made directly and act on the calling thread alone. If the first one
        // fails, nothing has been changed and m_inForce stays false.
        if (::syscall(SYS_capget, &m_header, m_before) != 0)
            return;
        // Starts as a copy and clears only the effective sets. The permitted sets stay, and they
        // are what allows the destructor to raise the capabilities again.
        __user_cap_data_struct none[2] = {m_before[0], m_before[1]};
        none[0].effective = none[1].effective = 0;
        m_inForce = ::syscall(SYS_capset, &m_header, none) == 0;
    }
    ~ModesApply()
    {
        // Restores only what the constructor really dropped.
        if (m_inForce)
            ::syscall(SYS_capset, &m_header, m_before);
    }
    bool inForce() const { return m_inForce; }

private:
    // This version of the interface spreads the capabilities over two data structures, hence the
    // arrays of two. The 0 selects the calling thread.
    __user_cap_header_struct m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_before[2] = {};
    bool m_inForce = false;
};

// The byte 0xff parts a title from its check digit. The literals are split after it because a hex
// escape takes in all the hex digits that follow, so "\xff1" would not be the byte and then a "1".
const QByteArray OwnBlack = "free*\xff"
                            "1\r\nGreat Offer\xff"
                            "0\r\n";
const QByteArray OwnExcluded = "bank*\xff"
                               "0\r\n";
// Banned titles stand alone on their lines, without the mark and the digit.
const QByteArray OwnBanned = "virus*\r\n";

} // namespace

// The Black List menu's Load, Merge, Save As and Wipe on real folders.
class TestBlackListFiles : public QObject
{
    Q_OBJECT

    NoWindows m_windows;
    // Only the program folder can lie on the small disk. The other folder is made elsewhere, so
    // copies still succeed when the disk is full.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_other;
    std::unique_ptr<PopupEngine> m_engine;
    std::unique_ptr<BlackListFileCommands> m_commands;
    std::unique_ptr<ScriptedPrompts> m_prompts;

    QString home(const QString &name) const { return m_home->filePath(name); }
    QString other(const QString &name) const { return m_other->filePath(name); }
    // The program folder's three list files, as bytes.
    QList<QByteArray> homeFiles() const
    {
        // The order matches the lists {OwnBlack, OwnExcluded, OwnBanned} that the tests compare
        // with.
        return {readFile(home("popups.ini")), readFile(home("expopups.ini")),
                readFile(home("banned.ini"))};
    }

private slots:
    void init()
    {
        // On the small disk when a test runs there.
        const QString disk = SmallDisk::folder();
        // The Xs are a template that QTemporaryDir replaces with random letters, so each test gets
        // a fresh folder on the disk.
        m_home = disk.isEmpty()
                     ? std::make_unique<QTemporaryDir>()
                     : std::make_unique<QTemporaryDir>(disk + QStringLiteral("/home-XXXXXX"));
        m_other = std::make_unique<QTemporaryDir>();
        // The files must be there before the loads below, which bring their entries into memory.
        writeFile(home("popups.ini"), OwnBlack);
        writeFile(home("expopups.ini"), OwnExcluded);
        writeFile(home("banned.ini"), OwnBanned);
        m_engine = std::make_unique<PopupEngine>(m_windows, m_home->path(), home("swatwing.ini"));
        m_engine->LoadBlackList();
        m_engine->LoadExclusions();
        // Cleared after the loads, so that a true value later in a test can come only from the
        // command under test.
        m_engine->CheckPending = false;
        m_commands = std::make_unique<BlackListFileCommands>(*m_engine);
        // From here on questions and dialogs are answered by the script. With nothing scripted, a
        // file dialog counts as cancelled.
        m_prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init: the commands hold the engine they were built
        // on, so they go before it.
        m_prompts.reset();
        m_commands.reset();
        m_engine.reset();
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("black");    // the chosen folder's popups.ini
        QTest::addColumn<QByteArray>("excluded"); // and expopups.ini, as place() makes them
        QTest::addColumn<bool>("othersLinks");    // each file reached through another's link
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QString>("message"); // the message after the dialog
        QTest::addColumn<bool>("loaded");

        // Two entries, one checked and one not, so that a load that loses the digit shows.
        const QByteArray black = "Casino*\xff"
                                 "1\r\nCheap Pills\xff"
                                 "0\r\n";
        const QByteArray excluded = "Login\xff"
                                    "1\r\n";
        const QList<Answer> yes{Answer::Yes};
        QTest::newRow("the pair") << black << excluded << false << "popups.ini" << yes << ""
                                  << true;
        // No mine.ini is ever made. The picked name only tells the folder, and the pair is read
        // from there.
        QTest::newRow("any file of the folder")
            << black << excluded << false << "mine.ini" << yes << "" << true;
        QTest::newRow("empty files")
            << QByteArray() << QByteArray() << false << "popups.ini" << yes << "" << true;
        // The user's choice is read as the user may read it, whoever made the links.
        QTest::newRow("another user's links to the pair")
            << black << excluded << true << "popups.ini" << yes << "" << true;
        // One missing half is enough to refuse the whole load. %1 becomes the path of the other
        // folder when the message is compared.
        QTest::newRow("no expopups.ini")
            << black << QByteArray("-") << false << "popups.ini" << yes
            << "Load Black List: The Black List was not loaded:\n%1/expopups.ini: No such file "
               "or directory"
            << false;
        QTest::newRow("no popups.ini")
            << QByteArray("-") << excluded << false << "expopups.ini" << yes
            << "Load Black List: The Black List was not loaded:\n%1/popups.ini: No such file or "
               "directory"
            << false;
        // Never waited on for a writer.
        QTest::newRow("a FIFO in popups.ini's place, no expopups.ini")
            << QByteArray("<fifo>") << QByteArray("-") << false << "mine.ini" << yes
            << "Load Black List: The Black List was not loaded:\n%1/popups.ini: not a regular "
               "file\n%1/expopups.ini: No such file or directory"
            << false;
        QTest::newRow("a folder in expopups.ini's place")
            << black << QByteArray("<folder>") << false << "popups.ini" << yes
            << "Load Black List: The Black List was not loaded:\n%1/expopups.ini: not a regular "
               "file"
            << false;
        // The empty name means that no path is scripted, as the dialog should not even open after
        // a No.
        QTest::newRow("answered No")
            << black << excluded << false << "" << QList<Answer>{Answer::No} << "" << false;
        // "-" leaves the path script empty as well, but here the dialog opens and is cancelled.
        QTest::newRow("dialog cancelled")
            << black << excluded << false << "-" << yes << "" << false;
    }
    void load()
    {
        QFETCH(QByteArray, black);
        QFETCH(QByteArray, excluded);
        QFETCH(bool, othersLinks);
        QFETCH(QString, picked);
        QFETCH(bool, loaded);
        if (othersLinks && ::geteuid() != 0)
            QSKIP("making another user's link needs root");
        for (const auto &[name, bytes] :
             {std::pair("popups.ini", black), std::pair("expopups.ini", excluded)}) {
            if (othersLinks)
                placeOthersLink(other(QString::fromLatin1(name)), bytes);
            else
                place(other(QString::fromLatin1(name)), bytes);
        }
        QFETCH(QList<Answer>, answers);
        m_prompts->answers = answers;
        // A scripted path is set only for a real name. The two special values leave the list
        // empty, which gives a cancelled dialog if one is shown.
        if (!picked.isEmpty() && picked != QLatin1String("-"))
            m_prompts->paths = {other(picked)};
        const QString blackBefore = shown(m_engine->blackList());
        const QString excludedBefore = shown(m_engine->exclusionList());
        // Set by hand so that both outcomes can be seen: a finished load clears the mark, a
        // refused one leaves it.
        m_engine->BlackListChanged = true;

        m_commands->load();

        QCOMPARE(m_prompts->asked.first().title, QStringLiteral("Confirm Overwrite"));
        QCOMPARE(m_prompts->asked.first().text,
                 QStringLiteral("Loading a Black List will overwrite your current list of "
                                "popups.\r\nAre you sure you want to continue?"));
        QCOMPARE(m_prompts->asked.first().icon, Prompt::Icon::Question);
        QCOMPARE(m_prompts->asked.first().buttons, Prompt::Buttons::YesNo);
        // A No must end the command before the file dialog, so a dialog is expected only after a
        // Yes.
        QCOMPARE(m_prompts->pathsAsked.size(), answers.first() == Answer::Yes ? 1 : 0);
        if (!m_prompts->pathsAsked.isEmpty()) {
            QCOMPARE(m_prompts->pathsAsked.first().title, QStringLiteral("Load Black List"));
            QCOMPARE(m_prompts->pathsAsked.first().kind, Prompt::PathQuestion::Kind::OpenFile);
            QCOMPARE(m_prompts->pathsAsked.first().filters,
                     QStringList{QStringLiteral("Black List (*.ini)")});
        }
        QFETCH(QString, message);
        // The first message is the confirmation checked above. What remains is a report of failure
        // or nothing.
        const QStringList messages = m_prompts->messages().mid(1);
        QCOMPARE(messages,
                 message.isEmpty() ? QStringList() : QStringList{message.arg(m_other->path())});

        if (loaded) {
            // The program folder's files must equal the chosen ones byte for byte.
            QCOMPARE(readFile(home("popups.ini")), black);
            QCOMPARE(readFile(home("expopups.ini")), excluded);
            // Each line is one entry, so the line feeds give the expected count: 2 for the filled
            // file and 0 for the empty one.
            QCOMPARE(m_engine->blackList().count(), black.count('\n'));
            if (!black.isEmpty()) {
                QCOMPARE(shown(m_engine->blackList()), QStringLiteral("Casino* 1|Cheap Pills 0"));
                // Exclusion entries carry no check.
                QCOMPARE(shown(m_engine->exclusionList()), QStringLiteral("Login 0"));
            }
            QVERIFY(!m_engine->BlackListChanged);
        } else {
            // Memory and files as they were.
            QCOMPARE(homeFiles(), (QList<QByteArray>{OwnBlack, OwnExcluded, OwnBanned}));
            QCOMPARE(shown(m_engine->blackList()), blackBefore);
            QCOMPARE(shown(m_engine->exclusionList()), excludedBefore);
            QVERIFY(m_engine->BlackListChanged);
        }
        QCOMPARE(readFile(home("banned.ini")), OwnBanned);
        // A check is due after a load and after a No. A cancelled dialog or a failed load leaves
        // it as init set it, at false.
        QCOMPARE(m_engine->CheckPending, loaded || answers.first() == Answer::No);
    }

    void merge_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("othersLink"); // the file reached through another user's link

        // Entries are added at the end in the order of the file, each with its own check.
        QTest::newRow("new titles keep their checks")
            << QByteArray("Win a Car\xff"
                          "1\r\nCheap Flights\xff"
                          "0\r\n")
            << "free* 1|Great Offer 0|Win a Car 1|Cheap Flights 0" << false;
        QTest::newRow("another user's link to the file")
            << QByteArray("Win a Car\xff"
                          "1\r\n")
            << "free* 1|Great Offer 0|Win a Car 1" << true;
        // "Free Gift" falls under free* of the black list, "Bank Login" under bank* of the
        // exclusions and "Virus found" under virus* of the banned titles. Only "great offer" and
        // "Lottery" are left to add.
        QTest::newRow("titles the lists cover are skipped")
            << QByteArray("Free Gift\xff"
                          "1\r\ngreat offer\xff"
                          "1\r\nBank Login\xff"
                          "1\r\nVirus found\xff"
                          "1\r\nLottery\xff"
                          "1\r\n")
            // An unchecked entry matches nothing: its title goes in again.
            << "free* 1|Great Offer 0|great offer 1|Lottery 1" << false;
        // The digit 7 also counts as checked, so the mark does not have to be exactly 1.
        QTest::newRow("a line without the mark is a checked title")
            << QByteArray("x\r\nLottery\xff"
                          "7\r\n")
            << "free* 1|Great Offer 0|x 1|Lottery 1" << false;
        QTest::newRow("control characters become blanks")
            << QByteArray("Win\tBig\xff"
                          "1\r\n")
            << "free* 1|Great Offer 0|Win Big 1" << false;
        // The line ends in LF alone and is still read as "Free Prize", which free* covers.
        QTest::newRow("nothing new") << QByteArray("Free Prize\xff"
                                                   "1\n")
                                     << "free* 1|Great Offer 0" << false;
    }
    void merge()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QFETCH(bool, othersLink);
        if (othersLink && ::geteuid() != 0)
            QSKIP("making another user's link needs root");
        if (othersLink)
            placeOthersLink(other("theirs.ini"), file);
        else
            writeFile(other("theirs.ini"), file);
        // Lines that end in LF alone: the rewrite shows in CR LF.
        writeFile(home("popups.ini"), QByteArray(OwnBlack).replace("\r\n", "\n"));
        // The file in the program folder was changed after the engine had loaded its list, so the
        // merge works from the entries in memory.
        m_prompts->paths = {other("theirs.ini")};

        m_commands->merge();

        QCOMPARE(m_prompts->pathsAsked.size(), 1);
        QCOMPARE(m_prompts->pathsAsked.first().title, QStringLiteral("Merge Black List"));
        QCOMPARE(m_prompts->pathsAsked.first().filters,
                 QStringList{QStringLiteral("Black List (*.ini)")});
        // Merging only adds titles, so unlike Load it asks for no confirmation and reports nothing
        // here.
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(shown(m_engine->blackList()), expected);
        // Written at once, even when nothing was added.
        QVERIFY(!m_engine->BlackListChanged);
        QVERIFY(m_engine->CheckPending);
        // Loading again from the disk and comparing once more shows that the file holds the same
        // list as memory did.
        m_engine->LoadBlackList();
        QCOMPARE(shown(m_engine->blackList()), expected);
        QCOMPARE(m_engine->tray().countText(),
                 QString::number(m_engine->blackList().count()) + QStringLiteral(" PopUps"));
    }

    void mergeCancelledChangesNothing()
    {
        // No path is scripted, so the dialog is cancelled. The files and the pending check must
        // then be untouched.
        m_commands->merge();
        QCOMPARE(m_prompts->pathsAsked.size(), 1);
        QCOMPARE(homeFiles(), (QList<QByteArray>{OwnBlack, OwnExcluded, OwnBanned}));
        QVERIFY(!m_engine->CheckPending);
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("where"); // "other" or "home"
        QTest::addColumn<bool>("wipedFirst");
        QTest::addColumn<Answer>("answer"); // to the question about a pair already there
        QTest::newRow("another folder") << "other" << false << Answer::Yes;
        // Saving into the program folder overwrites the lists' own files, which is an ordinary
        // save and needs no question.
        QTest::newRow("the program folder itself") << "home" << false << Answer::Yes;
        QTest::newRow("after Wipe") << "other" << true << Answer::Yes;
        QTest::newRow("another folder, its pair kept") << "other" << false << Answer::No;
    }
    void saveAs()
    {
        QFETCH(QString, where);
        QFETCH(bool, wipedFirst);
        QFETCH(Answer, answer);
        if (wipedFirst) {
            // The wipe takes its own answer from the script. Its question is cleared afterwards,
            // so that the messages checked later belong to Save As alone.
            m_prompts->answers = {Answer::Yes};
            m_commands->wipe();
            QVERIFY(!QFile::exists(home("popups.ini")));
            m_prompts->asked.clear();
        }
        // A change not saved yet and a folder that already has a pair.
        m_engine->AddToBlackList(QStringLiteral("Lottery"), true, false);
        // The unsaved title must reach both the program folder's file and the copy.
        m_engine->BlackListChanged = true;
        // The old pair differs from both lists in use, so a comparison can tell a file that was
        // replaced from one that was kept.
        const QByteArray oldBlack = "old\xff"
                                    "1\r\n";
        const QByteArray oldExcluded = "old\xff"
                                       "0\r\n";
        writeFile(other("popups.ini"), oldBlack);
        writeFile(other("expopups.ini"), oldExcluded);
        const bool own = where == QLatin1String("home");
        const QString folder = own ? m_home->path() : m_other->path();
        // Only the folder of the chosen name counts. The pair keeps its fixed names, and
        // chosen.ini must not appear.
        m_prompts->paths = {folder + QStringLiteral("/chosen.ini")};
        m_prompts->answers = {answer};

        m_commands->saveAs();

        QCOMPARE(m_prompts->pathsAsked.size(), 1);
        const Prompt::PathQuestion &asked = m_prompts->pathsAsked.first();
        QCOMPARE(asked.kind, Prompt::PathQuestion::Kind::SaveFile);
        QCOMPARE(asked.title, QStringLiteral("Save Black List As"));
        QCOMPARE(asked.fileName, QStringLiteral("popups.ini"));
        QCOMPARE(asked.filters, QStringList{QStringLiteral("Black List (*.ini)")});
        // Only another folder's pair is asked about.
        QCOMPARE(m_prompts->messages(),
                 own ? QStringList()
                     : QStringList{QStringLiteral("Confirm Overwrite: The folder ") + folder +
                                   QStringLiteral(" already holds a saved Black List.\r\nDo "
                                                  "you want to replace it?")});
        if (!own) {
            QCOMPARE(m_prompts->asked.first().icon, Prompt::Icon::Question);
            QCOMPARE(m_prompts->asked.first().buttons, Prompt::Buttons::YesNo);
        }
        QVERIFY(!QFile::exists(folder + "/chosen.ini"));
        // After a No the other folder's pair must be as it was, and the checks on written files do
        // not apply.
        if (answer == Answer::No) {
            QCOMPARE(readFile(folder + "/popups.ini"), oldBlack);
            QCOMPARE(readFile(folder + "/expopups.ini"), oldExcluded);
            return;
        }
        // After a wipe the added title is the only entry. Otherwise it follows the two that were
        // loaded.
        const QByteArray black = wipedFirst ? QByteArray("Lottery\xff"
                                                         "1\r\n")
                                            : OwnBlack + "Lottery\xff"
                                                         "1\r\n";
        // Save As also saves the list in the program folder, not just the copy. In the "home" row
        // this line and the next read the same file.
        QCOMPARE(readFile(home("popups.ini")), black);
        QCOMPARE(readFile(folder + "/popups.ini"), black);
        QCOMPARE(readFile(folder + "/expopups.ini"), OwnExcluded);
        QVERIFY(!m_engine->BlackListChanged);
    }

    void saveAsAfterAnUnreadableList_data()
    {
        QTest::addColumn<QString>("where"); // "other" or "home"
        QTest::newRow("another folder") << "other";
        QTest::newRow("the data folder itself") << "home";
    }
    // A list whose file could not be read at its load stands for nothing: Save As neither
    // saves it over that file nor copies it, and its box says so, wherever the pair goes.
    void saveAsAfterAnUnreadableList()
    {
        QFETCH(QString, where);
        QVERIFY(QFile::remove(home("popups.ini")));
        // A folder in the file's place makes reading fail even for root, whom file modes would not
        // stop.
        QVERIFY(QDir().mkdir(home("popups.ini")));
        m_engine->LoadBlackList();
        // A title added after the failed load gives the list some content, which must still not be
        // written anywhere.
        m_engine->AddToBlackList(QStringLiteral("Lottery"), true, false);
        m_engine->BlackListChanged = true;
        const QString folder = where == QLatin1String("home") ? m_home->path() : m_other->path();
        m_prompts->paths = {folder + QStringLiteral("/popups.ini")};

        m_commands->saveAs();

        // The reason is the one its load gave ("Is a directory").
        const QStringList messages = m_prompts->messages();
        // Just the error box: the other folder holds no pair yet, so there is no question about
        // replacing one.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Error: ") + home("popups.ini") +
                                             QStringLiteral(": cannot read it: ")),
                 qPrintable(messages.first()));
        QCOMPARE(m_prompts->asked.last().icon, Prompt::Icon::Critical);
        // The unreadable entry is left alone, not replaced by a new file.
        QVERIFY(QFileInfo(home("popups.ini")).isDir());
        // The exclusion list was read properly, so its half of the pair is saved in spite of the
        // other's failure.
        QCOMPARE(readFile(folder + QStringLiteral("/expopups.ini")), OwnExcluded);
        if (where == QLatin1String("other"))
            QVERIFY(!QFile::exists(other("popups.ini")));
    }

    void wipe_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("yes") << Answer::Yes;
        QTest::newRow("no") << Answer::No;
    }
    void wipe()
    {
        QFETCH(Answer, answer);
        m_prompts->answers = {answer};
        // A wipe has to clear this mark, or the empty list would count as a change still to be
        // saved. After a No it must stay.
        m_engine->BlackListChanged = true;
        m_commands->wipe();
        QCOMPARE(m_prompts->messages(),
                 QStringList{QStringLiteral("Confirm Overwrite: Wiping a Black List will delete "
                                            "your current list of popups.\r\nAre you sure you "
                                            "want to continue?")});
        QCOMPARE(m_prompts->asked.first().icon, Prompt::Icon::Question);
        QCOMPARE(m_prompts->asked.first().buttons, Prompt::Buttons::YesNo);
        const bool wiped = answer == Answer::Yes;
        // OwnBlack holds two entries, so 2 means that the list was left alone.
        QCOMPARE(m_engine->blackList().count(), wiped ? 0 : 2);
        QCOMPARE(QFile::exists(home("popups.ini")), !wiped);
        QCOMPARE(m_engine->BlackListChanged, !wiped);
        // Wiping concerns the black list only. The other two lists must keep their entries in
        // memory and on disk.
        QCOMPARE(m_engine->exclusionList().count(), 1);
        QCOMPARE(m_engine->bannedList().count(), 1);
        QCOMPARE(readFile(home("expopups.ini")), OwnExcluded);
        QCOMPARE(readFile(home("banned.ini")), OwnBanned);
        if (wiped)
            QCOMPARE(m_engine->tray().countText(), QStringLiteral("0 PopUps"));
    }

    void failedSaveIsTold_data()
    {
        QTest::addColumn<QString>("command");
        // What fails the writes: "full disk" (the program folder's), "read-only" (the program
        // folder's popups.ini), or the files made folders, "home/NAME" in the program folder and
        // "other/NAME" in the other folder.
        QTest::addColumn<QStringList>("broken");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("told"); // the files named, in that order
        QTest::addColumn<QString>("inUse");    // the black list | the exclusion list, after
        // The text before " / " is the black list and the text after it the exclusion list, as
        // they stand in memory after the command.
        const QString own = QStringLiteral("free* 1|Great Offer 0|Lottery 1 / bank* 0");
        const QString loaded = QStringLiteral("Casino* 1 / Login 0");
        const QStringList fullDisk{QStringLiteral("full disk")};
        const QStringList homePair{QStringLiteral("home/popups.ini"),
                                   QStringLiteral("home/expopups.ini")};
        const QList<Answer> yes{Answer::Yes};
        // Only the exclusion file fails here. The black list is saved, yet both loaded lists are
        // in use.
        QTest::newRow("Load") << "load" << QStringList{"home/expopups.ini"} << yes
                              << QStringList{"home/expopups.ini"} << loaded;
        // Neither file can be written, and still the program goes on with the loaded lists instead
        // of going back to the old ones.
        QTest::newRow("Load on a full disk keeps the loaded lists")
            << "load" << fullDisk << yes << homePair << loaded;
        // The file merged in is the other folder's popups.ini, whose one title, Casino*, goes
        // after the unsaved Lottery.
        QTest::newRow("Merge") << "merge" << QStringList{"home/popups.ini"} << QList<Answer>()
                               << QStringList{"home/popups.ini"}
                               << "free* 1|Great Offer 0|Lottery 1|Casino* 1 / bank* 0";
        // Made read-only by the user: not replaced all the same.
        QTest::newRow("Merge into a read-only popups.ini")
            << "merge" << QStringList{"read-only"} << QList<Answer>()
            << QStringList{"home/popups.ini"}
            << "free* 1|Great Offer 0|Lottery 1|Casino* 1 / bank* 0";
        // The other folder's pair is there: replacing it is asked first.
        QTest::newRow("Save As") << "saveAs" << QStringList{"other/popups.ini"} << yes
                                 << QStringList{"other/popups.ini"} << own;
        QTest::newRow("Save As, the copy's pair")
            << "saveAs" << QStringList{"other/popups.ini", "other/expopups.ini"} << yes
            << QStringList{"other/popups.ini", "other/expopups.ini"} << own;
        // The program folder's file is named before the copy's, which is the order expected in the
        // error box.
        QTest::newRow("Save As, both popups.ini")
            << "saveAs" << QStringList{"home/popups.ini", "other/popups.ini"} << yes
            << QStringList{"home/popups.ini", "other/popups.ini"} << own;
        // The copy goes to a folder that is not on the full disk, so it must succeed although both
        // saves at home fail.
        QTest::newRow("Save As after a save on a full disk copies the lists in use")
            << "saveAs" << fullDisk << yes << homePair << own;
    }
    // A file that a Black List command cannot write is named with its folder and the reason in
    // the Error box, after what the command asked. The lists the command put in use stay in
    // use, a copy holds them, and the black list is saved later if its save failed.
    void failedSaveIsTold()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, broken);
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, told);
        const bool full = broken == QStringList{QStringLiteral("full disk")};
        const bool readOnly = broken == QStringList{QStringLiteral("read-only")};
        // Without a small disk in this process the row is handed to SmallDisk, and nothing below
        // runs here.
        if (full && SmallDisk::folder().isEmpty())
            return SmallDisk::runTestOnIt();
        // This pair is the source for Load and Merge, and for Save As the older pair to be
        // replaced. Its contents differ from the lists in use, so a copy that was not written
        // would show.
        writeFile(other("popups.ini"), "Casino*\xff"
                                       "1\r\n");
        writeFile(other("expopups.ini"), "Login\xff"
                                         "0\r\n");
        // A title typed in and not saved yet.
        m_engine->AddToBlackList(QStringLiteral("Lottery"), true, false);
        m_engine->BlackListChanged = true;
        // Turns a place from the table into a path: "home/popups.ini" gives popups.ini in the
        // program folder, and another prefix leads to the other folder.
        const auto path = [this](const QString &place) {
            const QString name = place.section(u'/', 1);
            return place.startsWith(QLatin1String("home/")) ? home(name) : other(name);
        };
        const QByteArray blackBefore = readFile(home("popups.ini"));
        // Held as an optional so that the drop can begin after the files are set up and end before
        // they are checked. A check that returns early still restores it through the destructor.
        std::optional<ModesApply> modesApply;
        if (full) {
            // Filled last, because the files written above need room on the same disk.
            QVERIFY(SmallDisk::fill(m_home->path()));
        } else if (readOnly) {
            // The folder itself stays writable, so renaming a new file over this one would work.
            // The save must respect the file's own mode instead.
            QVERIFY(QFile::setPermissions(home("popups.ini"), QFile::ReadOwner | QFile::ReadUser |
                                                                  QFile::ReadGroup |
                                                                  QFile::ReadOther));
            modesApply.emplace();
            // Only root needs the drop, since other users are bound by the modes anyway.
            QVERIFY(::geteuid() != 0 || modesApply->inForce());
        } else {
            for (const QString &place : broken) {
                QVERIFY(QFile::remove(path(place)));
                // The inner folder keeps the outer one from being empty, so it cannot simply be
                // removed to make way for a file.
                QVERIFY(QDir().mkpath(path(place) + QStringLiteral("/inside")));
            }
        }
        m_prompts->answers = answers;
        // All three commands get the same path: Load and Save As use its folder, Merge reads the
        // file.
        m_prompts->paths = {other("popups.ini")};

        if (command == QLatin1String("load"))
            m_commands->load();
        else if (command == QLatin1String("merge"))
            m_commands->merge();
        else
            m_commands->saveAs();

        // Full rights come back before the results are read and the folders removed.
        modesApply.reset();
        // These are the texts that follow the file name in the box, one for each way of breaking
        // the write.
        const QString reason = full       ? QStringLiteral("No space left on device")
                               : readOnly ? QStringLiteral("Permission denied")
                                          : QStringLiteral("Filename refers to a directory");
        QStringList lines;
        for (const QString &place : told)
            lines.append(path(place) + QStringLiteral(": ") + reason);
        const QStringList messages = m_prompts->messages();
        // One message for each scripted answer and then a single error box, however many files
        // failed. A failed Merge therefore shows one message and a failed Load two.
        QCOMPARE(messages.size(), answers.size() + 1);
        QCOMPARE(messages.last(), QStringLiteral("Error: ") + lines.join(u'\n'));
        QCOMPARE(m_prompts->asked.last().icon, Prompt::Icon::Critical);
        // QTEST compares with the "inUse" column of the current row.
        QTEST(shown(m_engine->blackList()) + QStringLiteral(" / ") +
                  shown(m_engine->exclusionList()),
              "inUse");
        // The mark depends on the program folder's popups.ini alone. If just the exclusion file or
        // a copy fails, the black list itself is saved and the mark is cleared.
        QCOMPARE(m_engine->BlackListChanged, told.contains(QStringLiteral("home/popups.ini")));
        if (readOnly)
            QCOMPARE(readFile(home("popups.ini")), blackBefore);
        if (command == QLatin1String("saveAs")) {
            // Each file of the copy that could be written must hold the lists in use, even when
            // its partner failed.
            if (!broken.contains(QStringLiteral("other/popups.ini")))
                QCOMPARE(readFile(other("popups.ini")), OwnBlack + "Lottery\xff"
                                                                   "1\r\n");
            if (!broken.contains(QStringLiteral("other/expopups.ini")))
                QCOMPARE(readFile(other("expopups.ini")), OwnExcluded);
        }
    }

    // What Save As writes, Load takes back.
    void savedPairLoadsAgain()
    {
        // Save As takes the first path and Load the second. The other folder is empty at first, so
        // Save As asks nothing, and the two answers go to Wipe and Load.
        m_prompts->paths = {other("popups.ini"), other("popups.ini")};
        m_prompts->answers = {Answer::Yes, Answer::Yes};
        m_commands->saveAs();
        m_commands->wipe();
        // The exclusions are emptied in memory and on disk, as Wipe leaves them alone. What is
        // there after the load can then come only from the saved pair.
        m_engine->clearTitles(m_engine->exclusionList());
        m_engine->SaveListFile(m_engine->exclusionFile());
        m_commands->load();
        QCOMPARE(shown(m_engine->blackList()), QStringLiteral("free* 1|Great Offer 0"));
        QCOMPARE(shown(m_engine->exclusionList()), QStringLiteral("bank* 0"));
        // The files are back byte for byte, so saving and loading lose neither checks nor line
        // ends.
        QCOMPARE(homeFiles(), (QList<QByteArray>{OwnBlack, OwnExcluded, OwnBanned}));
    }
};

QTEST_MAIN(TestBlackListFiles)
#include "tst_blacklistfiles.moc"
