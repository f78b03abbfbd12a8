/*
 * Checks what a check pass does with small browser windows: with Smart on it closes them, and with
 * SafeSmart on as well it first asks through a callback and acts on the reply. Each test opens
 * windows through the helper of an EngineFixture, sets preferences and asker before startEngine so
 * that the first pass already uses them, and then compares the questions, the helper's "close"
 * lines and the engine's log. The engine works while events are processed, so results are waited
 * for. A reply may come long after its question.
 */
#include "enginefixture.h"

namespace {

// One call of the asker, kept so that the test can reply when it likes, for instance after the
// window has gone or changed its title.
struct Question
{
    quint32 handle;
    QString title;
    PopupEngine::SafeSmartReply reply;
};

} // namespace

class TestSmart : public QObject
{
    Q_OBJECT

    // One display with its window manager for every test: a loaded machine takes seconds to
    // start them. Each test's windows go with its own helper process.
    TestDisplay m_display;

    // Waits until a check pass over everything detected so far has ended.
    static bool passDone(PopupEngine &engine)
    {
        // Both conditions are needed, because a pass that waits for an answer has not ended.
        return QTest::qWaitFor([&] { return !engine.CheckPending && !engine.safeSmartOpen(); },
                               20000);
    }

    // An engine with Smart! and Safe Smart! on whose questions wait in the list for an answer.
    static PopupEngine &safeSmartEngine(EngineFixture &f, QList<Question> &questions)
    {
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Smart = true;
        engine.prefs().SafeSmart = true;
        engine.setSafeSmartAsker([&questions](quint32 handle, const QString &title, auto reply) {
            // Storing the reply without calling it leaves the question open, and the pass stays at
            // this window until the test answers.
            questions.append({handle, title, reply});
        });
        return engine;
    }

private slots:
    void initTestCase() { QVERIFY2(m_display.start(), qPrintable(m_display.errorString())); }

    // Mixes windows that Smart! has to close with windows that look similar in size or title and
    // have to stay, all present before the engine starts.
    void closesBySize()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QVERIFY(f.open("tiny", "IEFrame", "Tiny - Browser", "200x100"));
        // 300x400 is too large and 100x50 too small to be closed, while 200x100 and 200x250 lie
        // between them and are closed.
        QVERIFY(f.open("exact", "IEFrame", "Exact - Browser", "300x400"));
        QVERIFY(f.open("floor", "IEFrame", "Floor - Browser", "100x50"));
        QVERIFY(f.open("same", "IEFrame", "Same - Browser", "200x250"));
        QVERIFY(f.open("opera", "Opera Main Window", "Opera", "640x480"));
        // The page is as large as the window "same", which gets closed, but it sits inside a
        // 640x480 frame and has to stay.
        const quint32 page =
            f.helper->child("opera", "page", "BrowserWindowMDI", "xPage", "200x250");
        QVERIFY(page);
        // As small as "tiny", but a dialog, so its size must not get it closed.
        QVERIFY(f.open("alert", "#32770", "Microsoft Internet Explorer", "200x100", "dialog"));
        QVERIFY(f.helper->child("alert", "text", "Static", "Hello"));
        // Makes sure the child really got this size. Otherwise its survival would say nothing
        // about the rule.
        QCOMPARE(f.windows->windowRect(page)->size(), QSize(200, 250));

        PopupEngine &engine = f.makeEngine();
        engine.prefs().Smart = true;
        QVERIFY(f.startEngine());
        // "close" reports that the request reached the window, "closed" that the window has gone.
        QVERIFY(f.helper->waitFor("close tiny"));
        QVERIFY(f.helper->waitFor("close same"));
        QVERIFY(f.helper->waitFor("closed same"));
        // Only after the pass has ended does a missing "close" line or log row mean that a window
        // was spared and not just that its turn had not come.
        QVERIFY(passDone(engine));
        QStringList closed;
        for (const PopupLogRow &row : engine.log().rows()) {
            QCOMPARE(row.engine, QStringLiteral("Smart!"));
            // Smart! goes by size, so there is no black list entry to name.
            QCOMPARE(row.blackListEntry, QString());
            closed.append(row.title);
        }
        QCOMPARE(closed, (QStringList{"Tiny", "Same"}));
        QVERIFY(engine.BlackListChanged);
        for (const char *kept : {"exact", "floor", "opera", "alert"})
            QVERIFY(f.helper->linesStartingWith(QStringLiteral("close ") + kept).isEmpty());
        // No window may have been closed by sending keys to it.
        QVERIFY(f.helper->linesStartingWith("key").isEmpty());
    }

    void smartOffClosesNothing()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QVERIFY(f.open("tiny", "IEFrame", "Tiny - Browser", "200x100"));
        PopupEngine &engine = f.makeEngine();
        bool asked = false;
        // Safe Smart! refines Smart! and does nothing alone: with Smart off the window is neither
        // closed nor asked about.
        engine.prefs().SafeSmart = true;
        engine.setSafeSmartAsker([&](quint32, const QString &, auto) { asked = true; });
        QVERIFY(f.startEngine());
        // passDone can also be true before the first scan has found anything, so the test waits
        // for the detection first.
        QVERIFY(f.detected("Tiny"));
        QVERIFY(passDone(engine));
        QVERIFY(!asked);
        QCOMPARE(engine.log().count(), 0);
    }

    // A title with a safe text protects all windows while it is shown, so "tiny" stays open
    // although its size alone would get it closed.
    void safeTextBlocksEveryWindow()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QVERIFY(f.open("search", "IEFrame", "Google Search - Browser", "800x600"));
        QVERIFY(f.open("tiny", "IEFrame", "Tiny - Browser", "200x100"));
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Smart = true;
        QVERIFY(f.startEngine());
        QVERIFY(f.detected("Tiny"));
        QVERIFY(passDone(engine));
        QCOMPARE(engine.log().count(), 0);
        // Once the safe site has gone, the small window is closed.
        f.helper->destroy("search");
        QVERIFY(f.helper->waitFor("close tiny"));
    }

    // The answer is passed to the reply as a plain number. 3 closes the window as 1 does and also
    // adds the title to the black list; 4 ignores the title as 2 does and also adds it to the
    // ignore list. 0 is none of the choices and must change nothing.
    void safeSmartAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("ignored");
        QTest::addColumn<bool>("blackListed");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("close it") << 1 << true << false << false << false;
        QTest::newRow("ignore it") << 2 << false << true << false << false;
        QTest::newRow("add to black list") << 3 << true << false << true << false;
        QTest::newRow("add to ignore list") << 4 << false << true << false << true;
        QTest::newRow("dialog closed otherwise") << 0 << false << false << false << false;
    }
    void safeSmartAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, ignored);
        QFETCH(bool, blackListed);
        QFETCH(bool, excluded);

        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        const quint32 tiny = f.open("tiny", "IEFrame", "Tiny - Browser", "200x100");
        QVERIFY(tiny);
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Smart = true;
        engine.prefs().SafeSmart = true;
        QList<Question> questions;
        // Once set, the asker replies at once and stores nothing. The last pass can then run to
        // its end, even in the row with answer 0, where "Tiny" comes up again.
        bool ignoreTheRest = false;
        engine.setSafeSmartAsker([&](quint32 handle, const QString &title, auto reply) {
            if (ignoreTheRest)
                reply(PopupEngine::IgnoreIt);
            else
                questions.append({handle, title, reply});
        });
        QVERIFY(f.startEngine());
        // The question arrives during a pass, so the test waits for it; the engine then stays in
        // the open state until the reply.
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 20000);
        QCOMPARE(questions[0].handle, tiny);
        QCOMPARE(questions[0].title, QStringLiteral("Tiny"));
        QVERIFY(engine.safeSmartOpen());

        // Scans go on while the question is open; no second question comes.
        QVERIFY(f.open("other", "IEFrame", "Other - Browser", "200x100"));
        QVERIFY(f.detected("Other"));
        QCOMPARE(questions.size(), 1);

        questions[0].reply(answer);
        // The pass goes on with the next entry and asks about it.
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 2, 20000);
        QCOMPARE(questions[1].title, QStringLiteral("Other"));
        if (closed)
            QVERIFY(f.helper->waitFor("close tiny"));
        else
            QVERIFY(f.helper->linesStartingWith("close tiny").isEmpty());
        // The second question shows that the first answer has been dealt with, so log and lists
        // can be read without further waiting.
        QCOMPARE(engine.log().count(), closed ? 1 : 0);
        if (closed)
            QCOMPARE(engine.log().at(0).engine, QStringLiteral("Smart!"));
        QCOMPARE(engine.ignoredTitles().contains("Tiny"), ignored);
        QCOMPARE(engine.blackList().count(), blackListed ? 1 : 0);
        if (blackListed)
            QVERIFY(engine.blackList().at(0).checked);
        QCOMPARE(engine.exclusionList().count(), excluded ? 1 : 0);
        // Expected after every answer, also after those that add nothing to the black list.
        QVERIFY(engine.BlackListChanged);
        // Without an answer the window is asked about again at the next pass.
        ignoreTheRest = true;
        // This question is still open and would hold up the pass that passDone waits for.
        questions[1].reply(PopupEngine::IgnoreIt);
        QVERIFY(passDone(engine));
    }

    void answerGoesOnlyToTheWindowAskedAbout()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QVERIFY(f.open("first", "IEFrame", "Tiny - Browser", "200x100"));
        QList<Question> questions;
        PopupEngine &engine = safeSmartEngine(f, questions);
        QVERIFY(f.startEngine());
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 20000);

        // While the question is open the window goes and another shows the same title.
        f.helper->destroy("first");
        QVERIFY(f.helper->waitFor("closed first"));
        // Same title and size as the first window, so only the handle tells the two apart.
        const quint32 second = f.open("second", "IEFrame", "Tiny - Browser", "200x100");
        QVERIFY(second);
        QTRY_COMPARE_WITH_TIMEOUT(engine.detected().count(), 1, 20000);
        // The entry for this title stays and its tag moves to the new window. Waiting for that
        // makes the late answer meet the case it could go wrong in: the entry now points to a
        // window nobody was asked about.
        QTRY_COMPARE_WITH_TIMEOUT(engine.detected().at(0).tag, second, 20000);
        // The answer belongs to the handle in the question. Acting on the title or on the entry
        // would close the second window.
        questions[0].reply(PopupEngine::CloseIt);
        QVERIFY(f.helper->linesStartingWith("close second").isEmpty());
        QCOMPARE(engine.log().count(), 0);
        // A new entry sets a new pass going (a tag that moved to another window does not).
        QVERIFY(f.open("big", "IEFrame", "Big - Browser", "800x600"));

        // The new window is asked about in its own right.
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 2, 20000);
        QCOMPARE(questions[1].handle, second);
        questions[1].reply(PopupEngine::CloseIt);
        QVERIFY(f.helper->waitFor("close second"));
    }

    // A browser shows "Untitled" for a moment before the page's title: the question follows
    // the window, and the answer takes the title it shows then.
    void answerFollowsTheWindowsNewTitle()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QList<Question> questions;
        PopupEngine &engine = safeSmartEngine(f, questions);
        // As the dialog's text does.
        QObject::connect(&engine, &PopupEngine::safeSmartRetitled,
                         [&questions](const QString &title) { questions.last().title = title; });
        // The engine runs before the window exists, so the title is sure to be seen in its first
        // form and the change comes while the question is open.
        QVERIFY(f.startEngine());
        QVERIFY(f.open("page", "Chromium", "Untitled - Chromium", "200x100"));
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 20000);
        QCOMPARE(questions[0].title, QStringLiteral("Untitled"));

        f.helper->send({QStringLiteral("title"), QStringLiteral("page"),
                        QStringLiteral("Cheap Flights - Chromium")});
        // The signal has to change the stored question itself; a second question for the new title
        // would be wrong, and the count further down rules it out.
        QTRY_COMPARE_WITH_TIMEOUT(questions[0].title, QStringLiteral("Cheap Flights"), 20000);
        QCOMPARE(engine.safeSmartTitle(), QStringLiteral("Cheap Flights"));
        // The title is taken at the moment of the answer, so black list and log both have to hold
        // "Cheap Flights" and not "Untitled".
        questions[0].reply(PopupEngine::AddToBlackListAndClose);

        QVERIFY(f.helper->waitFor("close page"));
        QCOMPARE(engine.blackList().count(), 1);
        QCOMPARE(engine.blackList().at(0).text, QStringLiteral("Cheap Flights"));
        QCOMPARE(engine.tray().countText(), QStringLiteral("1 PopUps"));
        QVERIFY(f.helper->waitFor("closed page"));
        // The questions are counted only after the entry has gone and the pass has ended, when a
        // second one would already have come.
        QTRY_VERIFY_WITH_TIMEOUT(engine.detected().isEmpty(), 20000);
        QVERIFY(passDone(engine));
        QCOMPARE(questions.size(), 1);
        QCOMPARE(engine.log().count(), 1);
        QCOMPARE(engine.log().at(0).title, QStringLiteral("Cheap Flights"));
    }

    // The passes that run while the window is still closing leave it alone.
    void windowClosedByTheAnswerIsAskedAboutOnce()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QVERIFY(f.open("blank", "IEFrame", "Blank - Browser", "300x200"));
        // Makes the window slow to close, so that scans and passes can run between its "close" and
        // "closed" lines. It is sent before the engine starts and so applies to the first request.
        f.helper->send({QStringLiteral("delay"), QStringLiteral("blank"), QStringLiteral("1500")});
        QList<Question> questions;
        PopupEngine &engine = safeSmartEngine(f, questions);
        QVERIFY(f.startEngine());
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 20000);
        questions[0].reply(PopupEngine::CloseIt);
        QVERIFY(f.helper->waitFor("close blank"));
        QVERIFY(f.helper->waitFor("closed blank"));
        QTRY_VERIFY_WITH_TIMEOUT(engine.detected().isEmpty(), 20000);
        QCOMPARE(questions.size(), 1);
        // One request and a log count of "1" show that the later passes neither closed the window
        // again nor counted it twice.
        QCOMPARE(f.helper->linesStartingWith("close blank").size(), 1);
        QCOMPARE(engine.log().count(), 1);
        QCOMPARE(engine.log().at(0).count, QStringLiteral("1"));
    }

    void ignoredTitleIsNotAskedAgain()
    {
        EngineFixture f;
        QVERIFY(f.startDisplayHelpers());
        QVERIFY(f.open("tiny", "IEFrame", "Tiny - Browser", "200x100"));
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Smart = true;
        engine.prefs().SafeSmart = true;
        QStringList asked;
        engine.setSafeSmartAsker([&](quint32, const QString &title, auto reply) {
            asked.append(title);
            // The reply is called before the asker has returned, so the engine has to cope with an
            // answer that arrives inside its own call.
            reply(PopupEngine::IgnoreIt); // answered at once
        });
        QVERIFY(f.startEngine());
        QTRY_COMPARE_WITH_TIMEOUT(asked, QStringList{"Tiny"}, 20000);
        // A new window sets a new pass going: only its own title is asked about.
        QVERIFY(f.open("other", "IEFrame", "Other - Browser", "200x100"));
        QTRY_COMPARE_WITH_TIMEOUT(asked, (QStringList{"Tiny", "Other"}), 20000);
        // Waiting for the end of the second pass gives a repeated question about "Tiny" the time
        // to show up before the count is checked.
        QVERIFY(passDone(engine));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(engine.log().count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSmart)
#include "tst_smart.moc"
