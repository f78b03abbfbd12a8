/*
 * Checks which title-list entry MatchInList picks for a window title and how the pick shows as the
 * list's selection. The table rows each run against a fresh two-entry list, with the row's entry
 * second; the other tests cover entry order, a miss after a hit, and a list that pays no heed to
 * check marks.
 */
#include "matchinlist.h"
#include "titlelist.h"

#include <QTest>

class TestMatchInList : public QObject
{
    Q_OBJECT

private slots:
    void oneEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("wildcards");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hit");

        // Streams the values in the order of the addColumn calls above. Decoding entry and title
        // as UTF-8 lets the ÄRGER row test case folding on real letters, not bytes.
        const auto row = [](const char *name, const char *entry, bool checked, bool wildcards,
                            const char *title, bool hit) {
            QTest::newRow(name) << QString::fromUtf8(entry) << checked << wildcards
                                << QString::fromUtf8(title) << hit;
        };
        row("trailing star, same", "abc*", true, true, "ABC", true);
        row("trailing star, longer", "abc*", true, true, "abcdef", true);
        row("trailing star, start differs", "abc*", true, true, "xabc", false);
        row("leading star, same", "*abc", true, true, "abc", true);
        row("leading star, case", "*abc", true, true, "xxABC", true);
        row("leading star, end not anchored", "*abc", true, true, "xabcx", true);
        row("pieces in order", "a*b*c", true, true, "a-b-c", true);
        row("pieces with letters", "a*b*c", true, true, "axbyc", true);
        row("must start with the first piece", "a*b*c", true, true, "bac", false);
        row("pieces out of order", "a*b*c", true, true, "acb", false);
        row("empty last piece", "ab*", true, true, "ab", true);
        // One trailing star accepts nothing after it ("ab*" hits "ab"), but a second star demands
        // a character.
        row("two stars need one more character", "abc**", true, true, "abc", false);
        row("two stars, one more character", "abc**", true, true, "abcd", true);
        row("lone star", "*", true, true, "anything", true);
        row("lone star, empty title", "*", true, true, "", false);
        row("plain, case", "News", true, true, "news", true);
        row("plain, upper case", "News", true, true, "NEWS", true);
        row("plain, longer title", "News", true, true, "Newsflash", false);
        row("unchecked skipped", "News", false, true, "News", false);
        // Check marks count only in wildcard mode; comparing whole titles ignores them.
        row("unchecked, whole-title mode", "News", false, false, "News", true);
        row("whole-title star is a letter", "ab*", true, false, "ab*", true);
        row("whole-title no pattern", "ab*", true, false, "abc", false);
        row("middle piece later", "free*gift", true, true, "free x gift card", true);
        // "ab" uses up the first two letters of "aba", and the "a" left over cannot hold "ba".
        row("pieces do not overlap", "ab*ba", true, true, "aba", false);
        row("non-ascii case", "ÄRGER*", true, true, "ärger und mehr", true);
    }
    void oneEntry()
    {
        QFETCH(QString, entry);
        QFETCH(bool, checked);
        QFETCH(bool, wildcards);
        QFETCH(QString, title);
        QFETCH(bool, hit);
        TitleList list(true);
        list.append(QStringLiteral("unrelated"), true);
        list.append(entry, checked);
        QCOMPARE(MatchInList(list, title, wildcards), hit);
        // The entry sits at index 1, behind "unrelated"; a miss leaves a fresh list at -1.
        QCOMPARE(list.selected(), hit ? 1 : -1);
    }

    void firstHitWinsAndMissKeepsSelection()
    {
        TitleList list(true);
        list.append(QStringLiteral("free*"), true);
        list.append(QStringLiteral("free gift"), true);
        QVERIFY(MatchInList(list, QStringLiteral("Free Gift"), true));
        QCOMPARE(list.selectedText(), QStringLiteral("free*"));
        // A miss does not clear the selection, so selected() tells of this call only when it
        // returned true.
        QVERIFY(!MatchInList(list, QStringLiteral("Weather"), true));
        QCOMPARE(list.selected(), 0);
    }

    void exclusionAndBannedIgnoreChecks()
    {
        TitleList exclusions; // entries there are never checked
        exclusions.append(QStringLiteral("News*"), false);
        QVERIFY(MatchInList(exclusions, QStringLiteral("news today"), true));
    }
};

QTEST_GUILESS_MAIN(TestMatchInList)
#include "tst_matchinlist.moc"
