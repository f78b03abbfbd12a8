/*
 * Feeds list files, written byte by byte into a temporary folder, to a PopupEngine and checks what
 * it takes in, refuses and writes back. Lines of the black list and the exclusions are a title,
 * the byte 0xFF and a check mark, ended by CR LF; a banned line is bare text. A test writes the
 * files it needs, builds an engine on the folder and calls LoadBlackList(), after which the banned
 * list is filled too; exclusions need LoadExclusions(). The folder is shared by the whole class,
 * so init() has to clear the lists between tests.
 */
#include "inifile.h"
#include "listfiles.h"
#include "nowindows.h"
#include "popupengine.h"
#include "scriptedprompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, which
// bannedLinesAndEmptyFiles() relies on.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY returns from this helper only: the test is marked failed, but its caller goes
// on. The bytes are flushed when f is destroyed, so an engine built after the call finds them.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestListFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    NoWindows m_windows;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // QtTest calls this before each test function and each data row, so no row loads a list that
    // an earlier one saved. Removing a file that is not there just returns false.
    void init()
    {
        for (const char *name : {"popups.ini", "expopups.ini", "banned.ini"})
            QFile::remove(path(name));
    }

    // The literals are broken after \xff because a hex escape swallows every hex digit behind it:
    // "\xff1" would be one escape, too large for a char.
    void blackListLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<bool>>("checks");
        QTest::newRow("checked") << QByteArray("abc\xff"
                                               "1\r\n")
                                 << QStringList{"abc"} << QList<bool>{true};
        QTest::newRow("digit 7") << QByteArray("abc\xff"
                                               "7\r\n")
                                 << QStringList{"abc"} << QList<bool>{true};
        QTest::newRow("letter x") << QByteArray("abc\xff"
                                                "x\r\n")
                                  << QStringList{"abc"} << QList<bool>{false};
        // A lone LF ends a line too, and the last line needs no end at all.
        QTest::newRow("LF only, no end") << QByteArray("a\xff"
                                                       "1\nb\xff"
                                                       "0")
                                         << QStringList{"a", "b"} << QList<bool>{true, false};
        // A line without 0xFF is a title as a whole and counts as checked, so "x" is expected with
        // true. The empty first line gives no entry.
        QTest::newRow("empty lines skipped, a short one whole")
            << QByteArray("\r\nx\r\nab\xff"
                          "1\r\n")
            << QStringList{"x", "ab"} << QList<bool>{true, true};
        // The title ends in U+00FF itself, which UTF-8 stores as C3 BF. Neither byte is 0xFF, so
        // the separator stays unambiguous.
        QTest::newRow("utf-8 with y umlaut")
            << QByteArray("gift \xc3\xbf\xff"
                          "1\r\n")
            << QStringList{QStringLiteral("gift \u00ff")} << QList<bool>{true};
        // E9 with no continuation byte is not valid UTF-8; such a line has to come out as Latin-1.
        QTest::newRow("latin-1 line")
            << QByteArray("caf\xe9\xff"
                          "1\r\n")
            << QStringList{QStringLiteral("caf\u00e9")} << QList<bool>{true};
        QTest::newRow("duplicates kept") << QByteArray("a\xff"
                                                       "1\r\na\xff"
                                                       "1\r\n")
                                         << QStringList{"a", "a"} << QList<bool>{true, true};
    }
    void blackListLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, titles);
        QFETCH(QList<bool>, checks);
        writeAll(path("popups.ini"), file);
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        // The counts are compared first: a mismatch leaves the test here, before at(i) could go
        // past the end.
        QCOMPARE(engine.blackList().count(), titles.size());
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(engine.blackList().at(i).text, titles[i]);
            QCOMPARE(engine.blackList().at(i).checked, checks[i]);
        }
        // The tray counts entries whether checked or not: the row "letter x" has one unchecked
        // title and expects "1 PopUps".
        QCOMPARE(engine.tray().countText(), QString::number(titles.size()) + " PopUps");
    }

    void handWrittenLinesAreKeptWholeAndSavedInTheListForm()
    {
        writeAll(path("popups.ini"), "Casino\r\nFree Stuff\r\nabc\xff"
                                     "0\r\n");
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        QCOMPARE(engine.blackList().count(), 3);
        const QList<TitleEntry> expected{{"Casino", true}, {"Free Stuff", true}, {"abc", false}};
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(engine.blackList().at(i).text, expected[i].text);
            QCOMPARE(engine.blackList().at(i).checked, expected[i].checked);
        }
        // The test leaves BlackListChanged as the load left it and still expects the file to be
        // rewritten.
        engine.SaveListFile(engine.BlackListFile);
        QCOMPARE(readAll(path("popups.ini")), QByteArray("Casino\xff"
                                                         "1\r\n"
                                                         "Free Stuff\xff"
                                                         "1\r\n"
                                                         "abc\xff"
                                                         "0\r\n"));
    }

    // The limit applies to the title without its separator and mark. In popups.ini the first line
    // is one character over and is lost, the second is exactly at the limit and is kept, the third
    // is three times as long and is lost: hence "2 line(s)". In banned.ini only the line with the
    // added "+" is over.
    void longLinesAreSkippedWithOneMessage()
    {
        const QByteArray longest(ListFiles::MaxLineLength, 'y');
        writeAll(path("popups.ini"), longest +
                                         "z\xff"
                                         "1\r\n" +
                                         longest +
                                         "\xff"
                                         "1\r\n" +
                                         QByteArray(3 * ListFiles::MaxLineLength, 'w') + "\r\n");
        writeAll(path("banned.ini"), "ok\r\n" + longest + "+\r\n");
        ScriptedPrompts prompts;
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        QCOMPARE(engine.blackList().count(), 1);
        QCOMPARE(engine.blackList().at(0).text.size(), ListFiles::MaxLineLength);
        QCOMPARE(engine.bannedList().count(), 1);
        // One message per file, naming it and the lines it lost.
        QCOMPARE(prompts.asked.size(), 2);
        // The indexes fix the order as well: the banned list's message comes before the black
        // list's.
        QVERIFY(prompts.asked.at(0).text.contains(path("banned.ini")));
        QVERIFY(prompts.asked.at(0).text.startsWith("1 line(s)"));
        QVERIFY(prompts.asked.at(1).text.contains(path("popups.ini")));
        QVERIFY(prompts.asked.at(1).text.startsWith("2 line(s)"));
    }

    // A title must stay on one line, or it would load as two. CR, LF and tab therefore each become
    // a space, which leaves two spaces in "two  lines and tab".
    void titlesSurviveSaveAndLoad()
    {
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        engine.AddToBlackList(QStringLiteral("abc"), true, true);
        engine.AddToBlackList(QStringLiteral("\u00ff\u00ff inside \u00ff"), false, true);
        engine.AddToBlackList(QStringLiteral("two\r\nlines\tand tab"), true, true);
        engine.BlackListChanged = true;
        engine.SaveListFile(engine.BlackListFile);
        QVERIFY(!engine.BlackListChanged);
        QCOMPARE(readAll(path("popups.ini")), QByteArray("abc\xff"
                                                         "1\r\n"
                                                         "\xc3\xbf\xc3\xbf inside \xc3\xbf\xff"
                                                         "0\r\n"
                                                         "two  lines and tab\xff"
                                                         "1\r\n"));
        // A second engine on the same folder knows only what the first one wrote, so this checks
        // the way back in.
        PopupEngine again(m_windows, m_dir.path(), path("swatwing.ini"));
        again.LoadBlackList();
        QCOMPARE(again.blackList().entries().size(), 3);
        QCOMPARE(again.blackList().at(1).text, QStringLiteral("\u00ff\u00ff inside \u00ff"));
        QCOMPARE(again.blackList().at(2).text, QStringLiteral("two  lines and tab"));
    }

    void unchangedBlackListIsNotRewritten()
    {
        writeAll(path("popups.ini"), "old\xff"
                                     "1\r\n");
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        engine.AddToBlackList(QStringLiteral("new"), true, false);
        // Writing the exclusion list leaves the black list's change pending.
        engine.BlackListChanged = false;
        // With the flag down, "new" is in memory only and the file must keep just "old".
        engine.SaveListFile(engine.BlackListFile);
        QCOMPARE(readAll(path("popups.ini")), QByteArray("old\xff"
                                                         "1\r\n"));
        engine.BlackListChanged = true;
        engine.SaveListFile(engine.exclusionFile());
        QVERIFY(engine.BlackListChanged);
        engine.SaveListFile(engine.BlackListFile);
        QCOMPARE(readAll(path("popups.ini")), QByteArray("old\xff"
                                                         "1\r\nnew\xff"
                                                         "1\r\n"));
    }

    // Exclusions carry no check of their own: the mark 1 in the file is dropped on loading and
    // goes back as 0.
    void exclusionsAreWrittenUnchecked()
    {
        writeAll(path("expopups.ini"), "keep me\xff"
                                       "1\r\n");
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        engine.LoadExclusions();
        QCOMPARE(engine.exclusionList().count(), 1);
        QVERIFY(!engine.exclusionList().at(0).checked);
        engine.SaveListFile(engine.exclusionFile());
        QCOMPARE(readAll(path("expopups.ini")), QByteArray("keep me\xff"
                                                           "0\r\n"));
    }

    // Unlike in the black list, an empty line of the banned list is an entry: three lines give
    // three entries, and saving them restores the file byte for byte.
    void bannedLinesAndEmptyFiles()
    {
        writeAll(path("banned.ini"), "first\r\n\r\nthird\r\n");
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        QCOMPARE(engine.bannedList().count(), 3);
        QCOMPARE(engine.bannedList().at(1).text, QString());
        engine.SaveBannedList();
        QCOMPARE(readAll(path("banned.ini")), QByteArray("first\r\n\r\nthird\r\n"));

        // An empty list is saved as a file of no bytes. expopups.ini did not exist before, so the
        // last comparison also shows that it was created.
        engine.bannedList().clear();
        engine.SaveBannedList();
        engine.SaveListFile(engine.exclusionFile());
        QCOMPARE(readAll(path("banned.ini")), QByteArray());
        QCOMPARE(readAll(path("expopups.ini")), QByteArray());
    }

    void noFileGivesEmptyList()
    {
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        QCOMPARE(engine.blackList().count(), 0);
        QCOMPARE(engine.tray().countText(), QStringLiteral("0 PopUps"));
    }

    void addWithChecksRefusesCoveredTitles()
    {
        writeAll(path("banned.ini"), "casino*\r\n");
        writeAll(path("expopups.ini"), "weather\xff"
                                       "0\r\n");
        writeAll(path("popups.ini"), "Free Gift\xff"
                                     "1\r\n");
        PopupEngine engine(m_windows, m_dir.path(), path("swatwing.ini"));
        engine.LoadBlackList();
        engine.LoadExclusions();
        // Each title is covered by a different list, in other letter case: "FREE GIFT" by the
        // black list, "Weather" by the exclusions, "Casino Royale" by the banned pattern
        // "casino*".
        for (const char *covered : {"FREE GIFT", "Weather", "Casino Royale"})
            engine.AddToBlackList(QString::fromLatin1(covered), true, false);
        QCOMPARE(engine.blackList().count(), 1);
        // A title that no list covers still goes in, so the refusals above are not simply a
        // refusal of everything.
        engine.AddToBlackList(QStringLiteral("Other"), true, false);
        QCOMPARE(engine.blackList().count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestListFiles)
#include "tst_listfiles.moc"
