/*
 * Runs the pop-up engine against windows on a test display and checks which ones it closes, by
 * black list, window limit or dialog key, and which it leaves alone. A helper opens the windows
 * and reports what reaches them: "close" for a request, "closed" once the window has gone. Each
 * test starts the display first, and writes its list files and sets its preferences before
 * startEngine. Checks that a window was left alone come after waiting for another window's close,
 * so that the engine has had its chance to act.
 */
#include "enginefixture.h"
#include "scriptedprompts.h"
#include "timescale.h"

#include <QElapsedTimer>

namespace {

// A list line is a pattern, the 0xFF mark, a digit (1 for ticked) and CRLF. The literal is split
// because "\xff1" would be read as a single, too large hex escape.
const QByteArray FreeStar("free*\xff"
                          "1\r\n");

// Title, engine and black-list entry of a log row. Its count is checked apart: a window that
// takes a while to close is closed and counted again by later passes until it has gone, so on
// a loaded machine the count may pass 1.
QStringList logRow(const PopupLog &log, qsizetype i)
{
    const PopupLogRow &row = log.at(i);
    return {row.title, row.engine, row.blackListEntry};
}

} // namespace

class TestClosing : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so the 0.3 set by one test does not carry over
    // into the next.
    void init() { TimeScale::setFactor(1); }

    void blackListHitIsClosedFlashedHeardAndLogged()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        f.writeFile("popups.ini", FreeStar);
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Flash = true;
        QVERIFY(f.startEngine());

        QList<int> icons;
        connect(&engine.tray(), &TrayStateModel::iconShown, [&](int icon) { icons.append(icon); });
        // This window matches no pattern. It is there to show that the engine picks its targets
        // and that an untouched window stays listed as detected.
        QVERIFY(f.open("weather", "IEFrame", "Weather - Browser"));
        QElapsedTimer shown;
        shown.start();
        QVERIFY(f.open("gift", "IEFrame", "Free Gift - Browser"));
        QVERIFY(f.helper->waitFor("close gift"));
        qInfo("close request %lld ms after the window was mapped", shown.elapsed());
        QVERIFY(f.helper->waitFor("closed gift"));

        // Every close restarts the flash; its last run shows the nine steps.
        const QList<int> flash{102, 106, 102, 106, 102, 106, 102, 106, 102};
        // Only the last nine icons are compared, since a restart leaves part of a run before them:
        // a flash cut off after three steps gives 3 + 9 = 12 icons.
        QTRY_VERIFY_WITH_TIMEOUT(icons.size() >= 9 && icons.mid(icons.size() - 9) == flash, 20000);
        QCOMPARE(engine.log().count(), 1);
        // The logged title has lost its " - Browser" ending, and the lower-case pattern free*
        // still matches "Free Gift".
        QCOMPARE(logRow(engine.log(), 0), (QStringList{"Free Gift", "Black List", "free*"}));
        const int closes = engine.log().at(0).count.toInt();
        QVERIFY(closes >= 1);
        QVERIFY(!engine.log().at(0).time.isEmpty());
        // One sound is expected for each counted close, so a row that reached 3 needs three
        // sounds. This keeps the check exact even when a slow window is closed more than once.
        QCOMPARE(f.heard, QStringList(closes, QString::fromLatin1(EngineFixture::KillSound)));
        QVERIFY(f.helper->linesStartingWith("close weather").isEmpty());
        QVERIFY(f.shows("Weather"));
        // The gone window's entry leaves at a later scan.
        QTRY_VERIFY_WITH_TIMEOUT(!f.shows("Free Gift"), 20000);
    }

    void exclusionAndBannedEntriesWin()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        f.writeFile("popups.ini", FreeStar);
        // The capitals show that exclusions ignore letter case. "Free Gift" matches both this line
        // and free*, and the exclusion has to win.
        f.writeFile("expopups.ini", "FREE GIFT\xff"
                                    "1\r\n");
        // A banned line is a bare pattern, without mark or digit.
        f.writeFile("banned.ini", "*prize\r\n");
        f.makeEngine().prefs().Sound = false;
        QVERIFY(f.startEngine());
        QVERIFY(f.open("gift", "IEFrame", "Free Gift - Browser"));
        QVERIFY(f.open("prize", "IEFrame", "Free Prize - Browser"));
        QVERIFY(f.detected("Free Prize"));
        // Opened last as the marker: once its close request arrives, a pass has run with the other
        // two windows already open, so the missing requests for them mean something.
        QVERIFY(f.open("stuff", "IEFrame", "Free Stuff - Browser"));
        QVERIFY(f.helper->waitFor("close stuff"));
        QVERIFY(f.helper->linesStartingWith("close gift").isEmpty());
        QVERIFY(f.helper->linesStartingWith("close prize").isEmpty());
        // Sound is off, so even the close of "stuff" must be silent.
        QVERIFY(f.heard.isEmpty());
    }

    void limitModeClosesPastTheLimit()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        // All three windows are open before the engine exists, so it meets them together and not
        // one by one.
        for (const char *id : {"w1", "w2", "w3"}) {
            const QString name = QString::fromLatin1(id);
            QVERIFY(f.open(name, "IEFrame", name + " - Browser"));
            // The address in the Edit child gives the window a second entry beside its title, so
            // three windows make six entries.
            QVERIFY(f.helper->child(name, name + "url", "Edit", "http://" + name + ".example/"));
            // Both entries of a window are closed in one pass: keep it until then.
            f.helper->send({"delay", name, "500"});
        }
        PopupEngine &engine = f.makeEngine();
        engine.prefs().LimitMode = true;
        engine.prefs().LimitWindows = 1;
        QVERIFY(f.startEngine());
        QVERIFY(f.helper->waitFor("close w3"));
        QVERIFY(f.helper->waitFor("close w2"));
        QVERIFY(f.helper->waitFor("closed w3"));
        QVERIFY(f.helper->waitFor("closed w2"));
        QStringList titles;
        for (const PopupLogRow &row : engine.log().rows()) {
            QCOMPARE(row.engine, QStringLiteral("Limit Mode"));
            titles.append(row.title);
        }
        // The limit counts windows: both entries of each window past the first go.
        QCOMPARE(titles, (QStringList{"http://w3.example/", "w3", "http://w2.example/", "w2"}));

        // A fourth window past the limit is closed; the first one never is.
        QVERIFY(f.open("w4", "IEFrame", "w4 - Browser"));
        QVERIFY(f.helper->child("w4", "w4url", "Edit", "http://w4.example/"));
        QVERIFY(f.helper->waitFor("close w4"));
        QVERIFY(f.helper->linesStartingWith("close w1").isEmpty());
    }

    void overlongListLineIsSkippedAndTheRestWorks()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        // 20 << 20 is 20,971,520 bytes of x in one line, followed by an ordinary entry that must
        // survive.
        f.writeFile("popups.ini", QByteArray(20 << 20, 'x') +
                                      "\xff"
                                      "1\r\n" +
                                      FreeStar);
        // Created before the engine so that it is in place to record the message about the skipped
        // line.
        ScriptedPrompts prompts;
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Sound = false;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(f.startEngine());
        qInfo("a list with a 20 MiB line loaded and checking in %lld ms", clock.elapsed());
        // Such a line once held the engine up for 45 s; the room above a second is for a
        // sanitizer build on a loaded machine.
        QVERIFY(clock.elapsed() < 20000);
        // One message covers the file and names it. The single black-list entry left is free*,
        // which the close below then proves to work.
        QCOMPARE(prompts.asked.size(), 1);
        QVERIFY(prompts.asked.at(0).text.contains(f.dir.filePath("popups.ini")));
        QVERIFY(prompts.asked.at(0).text.startsWith("1 line(s)"));
        QCOMPARE(engine.blackList().count(), 1);

        QVERIFY(f.open("gift", "IEFrame", "Free Gift - Browser"));
        clock.restart();
        QVERIFY(f.helper->waitFor("close gift"));
        qInfo("closed %lld ms after it was mapped", clock.elapsed());
    }

    void limitKeepsTheFirstWindowsOpenedInTurn()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Sound = false;
        engine.prefs().LimitMode = true;
        engine.prefs().LimitWindows = 1;
        QVERIFY(f.startEngine());
        for (const char *id : {"first", "second", "third"}) {
            const QString name = QString::fromLatin1(id);
            QVERIFY(f.open(name, "IEFrame", name + " - Browser"));
            // A window may be closed before this line looks for it, so either a detected entry or
            // a close request counts as seen. Waiting for one of them before opening the next
            // window fixes the order of arrival.
            QVERIFY(f.detected(name) || !f.helper->linesStartingWith("close " + name).isEmpty());
        }
        QVERIFY(f.helper->waitFor("close second"));
        QVERIFY(f.helper->waitFor("close third"));
        // Leaves time for further passes, in which a wrong close of the first window would show
        // up.
        QTest::qWait(500);
        QVERIFY(f.helper->linesStartingWith("close first").isEmpty());
    }

    // Windows that share a title are windows all the same: two openers with one title stay,
    // three pop-ups that come together, two of them with one title, are all closed.
    void limitCountsWindowsThatShareATitle()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Sound = false;
        engine.prefs().LimitMode = true;
        engine.prefs().LimitWindows = 2;
        QVERIFY(f.startEngine());
        QVERIFY(f.open("opener1", "firefox-esr", "Opener Page - Mozilla Firefox"));
        QVERIFY(f.open("opener2", "Chromium", "Opener Page - Chromium"));
        // Both openers must hold the two allowed places before the pop-ups arrive. The count of 2
        // also shows that a shared title does not merge their entries.
        QTRY_COMPARE_WITH_TIMEOUT(engine.detected().count(), 2, TestWindowsWaitMs);

        const QStringList popUps{"twin1", "twin2", "third"};
        for (const QString &id : popUps) {
            const QString title = id == QLatin1String("third") ? "Third" : "Twin";
            // Sent without waiting for each window to appear, so that the three arrive close
            // together.
            f.helper->send({"open", id, "Chromium", "400x300", "normal", title + " - Chromium"});
        }
        for (const QString &id : popUps)
            QVERIFY(f.helper->waitFor("close " + id));
        QTest::qWait(500);
        QVERIFY(f.helper->linesStartingWith("close opener").isEmpty());
        QStringList logged;
        for (const PopupLogRow &row : engine.log().rows())
            logged.append(row.title + QLatin1Char('|') + row.engine);
        // The order of the closes is not fixed, so the rows are sorted first. Three closed windows
        // give two rows, because the twins share a title and an engine name and so share a row.
        logged.sort();
        QCOMPARE(logged, (QStringList{"Third|Limit Mode", "Twin|Limit Mode"}));
    }

    // A hand-written line that ends in the mark without its digit is a ticked title.
    void markWithoutDigitTicksTheTitleBeforeIt()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        f.writeFile("popups.ini", "Casino\xff\r\n");
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Sound = false;
        QVERIFY(f.startEngine());
        QVERIFY(f.open("casino", "firefox", "Casino - Mozilla Firefox"));
        QVERIFY(f.helper->waitFor("close casino"));
        // Saving writes the digit that the hand-written line lacked, which shows that the entry
        // was loaded as ticked and under the title Casino alone.
        engine.SaveListFile(engine.BlackListFile);
        QCOMPARE(f.readFile("popups.ini"), QByteArray("Casino\xff"
                                                      "1\r\n"));
    }

    void controlHaltsAndControlShiftDisables()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        f.writeFile("popups.ini", FreeStar);
        PopupEngine &engine = f.makeEngine();
        QVERIFY(f.startEngine());

        QVERIFY(EngineFixture::xdotool({"keydown", "ctrl"}));
        QTRY_COMPARE_WITH_TIMEOUT(engine.tray().tip(), QStringLiteral("Swat Wing is: Halted"),
                                  20000);
        QCOMPARE(engine.tray().icon(), 107);
        QCOMPARE(engine.tray().stateText(), QStringLiteral("Halted"));
        QVERIFY(f.open("gift", "IEFrame", "Free Gift - Browser"));
        QVERIFY(f.detected("Free Gift"));
        QVERIFY(engine.CheckPending); // no pass runs while halted
        // Releasing Ctrl ends the halt, and the check left pending then closes the window that was
        // opened meanwhile.
        QVERIFY(EngineFixture::xdotool({"keyup", "ctrl"}));
        QVERIFY(f.helper->waitFor("close gift"));
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"));

        // Connected only now, so the lists below start with the second press of Ctrl and leave out
        // the halt tested above.
        QList<QString> tips;
        connect(&engine.tray(), &TrayStateModel::tipChanged,
                [&](const QString &t) { tips.append(t); });
        QList<int> icons;
        connect(&engine.tray(), &TrayStateModel::iconShown, [&](int icon) { icons.append(icon); });
        // Ctrl goes down before Shift, so the engine passes through Halted on its way to Disabled.
        // The expected icons and tips both begin with that step.
        QVERIFY(EngineFixture::xdotool({"keydown", "ctrl", "keydown", "shift"}));
        QTRY_VERIFY_WITH_TIMEOUT(engine.disabled(), 20000);
        // Released before the next tick, 3 s on: held, the keys would switch blocking on again.
        QVERIFY(EngineFixture::xdotool({"keyup", "shift", "keyup", "ctrl"}));
        QTRY_COMPARE_WITH_TIMEOUT(engine.tray().tip(), QStringLiteral("Swat Wing is: Idle"), 20000);
        QCOMPARE(icons, (QList<int>{107, 105, 101}));
        QVERIFY(engine.tray().infoVisible());
        QCOMPARE(tips, (QList<QString>{"Swat Wing is: Halted", "Swat Wing is: Disabled",
                                       "Swat Wing is: Idle"}));
        // The Idle tip does not mean that blocking is back on: the engine is still disabled.
        QVERIFY(engine.disabled());
    }

    void hotKeysIgnoredWhenSwitchedOff()
    {
        TimeScale::setFactor(0.3);
        EngineFixture f;
        QVERIFY(f.startDisplay());
        f.writeFile("popups.ini", FreeStar);
        PopupEngine &engine = f.makeEngine();
        engine.prefs().DisableSCK = true;
        QVERIFY(f.startEngine());
        QVERIFY(EngineFixture::xdotool({"keydown", "ctrl", "keydown", "shift"}));
        // The window opens and must be closed while both keys are still down. Held Ctrl would
        // otherwise halt the passes, and the two together would disable the engine.
        QVERIFY(f.open("gift", "IEFrame", "Free Gift - Browser"));
        QVERIFY(f.helper->waitFor("close gift"));
        QVERIFY(EngineFixture::xdotool({"keyup", "shift", "keyup", "ctrl"}));
        QVERIFY(!engine.disabled());
        QVERIFY(!engine.halted());
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"));
    }

    void dialogsGetTheirKeysInTurn()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay());
        // A bystander that matches no entry; neither a key nor a close request may reach it.
        QVERIFY(f.open("editor", "Gedit", "Letter - Editor"));
        const QStringList dialogs{"d1", "d2", "d3", "d4"};
        for (const QString &id : dialogs) {
            QVERIFY(f.open(id, "#32770", "Microsoft Internet Explorer", "300x120", "dialog"));
            // All four dialogs have the same caption, so this text is what tells them apart and
            // what the "Dialog: Offer*" entry matches.
            QVERIFY(f.helper->child(id, id + "text", "Static", "Offer " + id));
        }
        f.writeFile("popups.ini", "Dialog: Offer*\xff"
                                  "1\r\n");
        f.makeEngine();
        QVERIFY(f.startEngine());
        for (const QString &id : dialogs)
            QVERIFY(f.helper->waitFor("closed " + id));
        // Three keys are used in rotation, and the fourth dialog shows the wrap back to Escape.
        // Only the first key reported for each dialog is compared, so further keys do not fail the
        // test.
        const QStringList expected{"Escape", "n", "c", "Escape"};
        for (int i = 0; i < 4; ++i) {
            const QStringList keys = f.helper->linesStartingWith("key " + dialogs[i] + " ");
            QVERIFY(!keys.isEmpty());
            QCOMPARE(keys.first(), "key " + dialogs[i] + " " + expected[i]);
        }
        QVERIFY(f.helper->linesStartingWith("key editor").isEmpty());
        QVERIFY(f.helper->linesStartingWith("close editor").isEmpty());
    }

    void closesWithoutWindowManager()
    {
        EngineFixture f;
        QVERIFY(f.startDisplay(false));
        // Confirms that no client list is available without a window manager, so the engine has to
        // find the windows some other way.
        QVERIFY(!f.windows->clientList());
        QVERIFY(f.open("weather", "IEFrame", "Weather - Browser"));
        QVERIFY(f.open("gift", "IEFrame", "Free Gift - Browser"));
        f.writeFile("popups.ini", FreeStar);
        PopupEngine &engine = f.makeEngine();
        QVERIFY(f.startEngine());
        QVERIFY(f.helper->waitFor("close gift"));
        QVERIFY(f.helper->waitFor("closed gift"));
        QCOMPARE(logRow(engine.log(), 0), (QStringList{"Free Gift", "Black List", "free*"}));
        QVERIFY(engine.log().at(0).count.toInt() >= 1);
        QVERIFY(f.helper->linesStartingWith("close weather").isEmpty());
    }
};

// A QCoreApplication is enough, as the windows are opened through the helper. The .moc include is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestClosing)
#include "tst_closing.moc"
