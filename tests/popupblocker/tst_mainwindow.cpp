/*
 * Drives the application's main window through load, tray clicks, menu entries, tabs, display
 * options and shutdown, and checks both the widgets and the files left on disk. Before each test a
 * new temporary data folder gets a two-entry list, and settings and an engine are built on it; the
 * test then calls the load helper once, with a command line if it needs switches. Opened addresses
 * and played sounds go into two string lists instead of to the desktop. Teardown removes the
 * window before the engine it was built on, so tests share no window, engine or data folder.
 */
#include "enginefixture.h"
#include "frmmain.h"
#include "frmoptions.h"
#include "frmproxy.h"
#include "frmsafesmart.h"
#include "frmwarning.h"
#include "heldfolder.h"
#include "inifile.h"
#include "nowindows.h"
#include "scrambledelegate.h"
#include "swatwingsettings.h"
#include "textfits.h"
#include "urlopener.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>

// The main window on the offscreen platform, over an engine on a desktop without windows.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Replaced before each test, which also deletes the previous test's folder with everything the
    // program wrote there.
    std::unique_ptr<QTemporaryDir> m_dir;
    NoWindows m_windows;
    std::unique_ptr<SwatwingSettings> m_settings;
    std::unique_ptr<PopupEngine> m_engine;
    std::unique_ptr<frmMain> m_window;
    QStringList m_opened;
    // The sound player installed in init() holds a pointer to this list, so cleanup() takes the
    // player away again while the list still exists.
    QStringList m_heard;

    // Builds the window and calls FormLoad() by hand, since constructing it is a separate step. A
    // test must set up files, settings or a held folder before this call if the start is meant to
    // see them. The reference stays valid until cleanup() or another load().
    frmMain &load(const QString &commandLine = QString())
    {
        m_window =
            std::make_unique<frmMain>(*m_engine, *m_settings, SwatwingCommandLine(commandLine));
        m_window->FormLoad();
        return *m_window;
    }
    QString stored(const QString &key) const
    {
        return readIniValue(m_settings->settingsFile(), QStringLiteral("Preferences"), key,
                            QStringLiteral("<none>"));
    }
    // The folder lies beside the test program and outlives the run. A failed QVERIFY here marks
    // the test as failed but returns only from this helper, so the calling test goes on.
    static void saveShot(QWidget *widget, const QString &name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
        QDir().mkpath(folder);
        const QString shot = folder + "/swatwing-" + name + ".png";
        QVERIFY(widget->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }
    // Open entry, Hide entry, the Options menu's Black List sub-menu.
    QString entryStates() const
    {
        // Gives one digit per entry, in a fixed order. "1011" is the hidden window: Open enabled,
        // Hide disabled, sub-menu and separator visible. "0100" is the shown window, with each
        // digit reversed.
        const auto on = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        return on(m_window->mnuOpOpen->isEnabled()) + on(m_window->mnuOpMin->isEnabled()) +
               on(m_window->mnuOpBL->menuAction()->isVisible()) +
               on(m_window->mnuOpSep04->isVisible());
    }

private slots:
    void initTestCase()
    {
        // Set before the first settings object exists, so that configuration paths taken from this
        // variable lead into the temporary folder and not into the user's own.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Returning true reports the address as opened, so no browser starts and the tests can
        // look at what was asked for.
        UrlOpener::setHandler([this](const QUrl &url) {
            m_opened.append(url.toString());
            return true;
        });
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QFile list(m_dir->filePath("popups.ini"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Each entry is a title, the byte 0xFF, a digit and a line break. The literals are split
        // after \xff because a hex escape takes in every hex digit that follows: "\xff1" would be
        // read as one oversized character.
        list.write("free*\xff"
                   "1\r\nGreat Offer\xff"
                   "0\r\n");
        list.close();
        m_settings = std::make_unique<SwatwingSettings>(m_dir->path(),
                                                        QStringLiteral("/opt/swatwing/swatwing"));
        m_engine =
            std::make_unique<PopupEngine>(m_windows, m_dir->path(), m_settings->settingsFile());
        m_opened.clear();
        m_heard.clear();
        Sound::setPlayer(std::make_unique<HeardSounds>(&m_heard));
    }
    // The window goes first because it was built on the engine. Qt Test calls this after a failed
    // test too, so nothing is carried into the next one.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        Sound::setPlayer({});
    }

    void loadLeavesTheWindowHidden()
    {
        frmMain &w = load();
        QVERIFY(!w.isVisible());
        // Open is enabled and Hide is not, while the Black List sub-menu and its separator are
        // visible.
        QCOMPARE(entryStates(), QStringLiteral("1011"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Swat Wing "));
        QCOMPARE(m_engine->tray().icon(), int(TrayStateModel::IconIdle));
        QCOMPARE(m_engine->tray().tip(), QStringLiteral("Swat Wing is: Loading Black List..."));
        QCOMPARE(m_engine->blackList().count(), 2);
        QCOMPARE(w.lvTitles->model()->rowCount(), 2);
        QCOMPARE(w.lvTitles->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        // The count covers both entries of the list, although only one of them carries the digit
        // 1.
        QCOMPARE(w.pSelPopUps->text(), QStringLiteral("2 PopUps"));
        QVERIFY(m_engine->CheckPending);
        QVERIFY(w.NotAdmin);
        QVERIFY(!w.mnuItmBanIt->isVisible());
        // Outside administrator mode Synchronize is the third tab.
        QCOMPARE(w.tabIndex("tsBanned"), -1);
        // The missing tab leaves no gap: tsSync takes index 2, which tsBanned holds in
        // administrator mode, as switchesAtLoad() shows.
        QCOMPARE(w.tabIndex("tsSync"), 2);
        QCOMPARE(w.frontPane(), w.picPopUps);
        QVERIFY(!w.mnuOpCheckUpdate->isVisible());
        QCOMPARE(readIniValue(m_settings->settingsFile(), "Config", "InstallPath", {}),
                 m_dir->path());
        QCOMPARE(readIniValue(m_settings->settingsFile(), "AppEvents", "Scheme", {}),
                 QStringLiteral("Swat Wing"));
        // Applying the display options lays the window out and writes its placement.
        QCOMPARE(stored("Width"), QString::number(w.width() * 15));
        // Positions and sizes are stored as pixels times 15, so an x of 10 would be written as
        // "150".
        QCOMPARE(stored("Left"), QString::number(w.x() * 15));
        QVERIFY(w.minimumWidth() == 344 && w.minimumHeight() == 404);
    }

    void switchesAtLoad()
    {
        // The first switch follows other text without a space and the second stands after one.
        // Both are given together, so the checks below show their joint effect.
        frmMain &w = load(QStringLiteral("x/debug /adm"));
        QVERIFY(!w.NotAdmin);
        QVERIFY(w.mnuItmBanIt->isVisible());
        QCOMPARE(w.tabIndex("tsBanned"), 2);
        // Without switches the minimum width is 344.
        QCOMPARE(w.minimumWidth(), 0);
    }

    void placementWrittenOnlyWhenNotPlacing()
    {
        frmMain &w = load();
        // Loading has already written a placement. Without removing the file, the old Width would
        // still be found and the first check could not tell whether FormResize() wrote anything.
        QFile::remove(m_settings->settingsFile());
        // While this flag is set, a resize must not store a placement; once it is cleared, the
        // same call writes it.
        w.PlacingWindow = true;
        w.FormResize();
        QCOMPARE(stored("Width"), QStringLiteral("<none>"));
        w.PlacingWindow = false;
        w.FormResize();
        QCOMPARE(stored("Height"), QString::number(w.height() * 15));
    }

    void openAndHide_data()
    {
        // Each letter is one action, carried out from left to right: o opens, h hides, c closes, m
        // minimises. An empty string checks the state straight after load.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("states"); // Open, Hide, Black List sub-menu, separator
        QTest::addColumn<bool>("visible");
        QTest::newRow("after load") << ""
                                    << "1011" << false;
        QTest::newRow("open") << "o"
                              << "0100" << true;
        QTest::newRow("open, hide") << "oh"
                                    << "1011" << false;
        QTest::newRow("open, minimise") << "om"
                                        << "1011" << false;
        QTest::newRow("open, close button") << "oc"
                                            << "1011" << false;
        QTest::newRow("open twice") << "oo"
                                    << "0100" << true;
        QTest::newRow("open, hide, open") << "oho"
                                          << "0100" << true;
    }
    void openAndHide()
    {
        QFETCH(QString, steps);
        frmMain &w = load();
        for (const QChar step : steps) {
            if (step == u'o')
                w.mnuOpOpen->trigger();
            else if (step == u'h')
                w.mnuOpMin->trigger();
            else if (step == u'c')
                w.close();
            else if (step == u'm')
                w.showMinimized();
        }
        QFETCH(bool, visible);
        // Retries while events are processed, because a change such as minimising to hidden may
        // finish only after the call has returned.
        QTRY_COMPARE(w.isVisible(), visible);
        QTEST(entryStates(), "states");
        if (visible) {
            // An opened window must be neither minimised nor on another tab, also after it was
            // hidden in between, as in "oho".
            QCOMPARE(w.windowState() & Qt::WindowMinimized, Qt::WindowNoState);
            QCOMPARE(w.selectedTabKey(), QStringLiteral("tsPopUps"));
        }
    }

    void trayClicks_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("button");
        // This is the visibility expected after the click, not whether the click caused it: a
        // right release on a shown window expects true because the window stays open.
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("menu");
        QTest::newRow("left double-click while hidden") << false << "dbl" << 1 << true << false;
        QTest::newRow("right double-click") << false << "dbl" << 2 << false << false;
        QTest::newRow("right release while hidden") << false << "up" << 2 << false << true;
        QTest::newRow("left release while hidden") << false << "up" << 1 << false << false;
        QTest::newRow("right release while shown") << true << "up" << 2 << true << false;
    }
    void trayClicks()
    {
        QFETCH(bool, shown);
        QFETCH(QString, event);
        QFETCH(int, button);
        frmMain &w = load();
        // Opened directly here so that the tray event under test is the only one sent.
        if (shown)
            w.mnuOpOpenClick();
        if (event == QLatin1String("dbl"))
            w.TrayDblClick(button);
        else
            w.TrayMouseUp(button);
        QTEST(w.isVisible(), "opens");
        QFETCH(bool, menu);
        QCOMPARE(w.mnuOp->isVisible(), menu);
        if (menu) {
            // Open is the default entry just while the menu is up; hiding the menu must clear it
            // again, which the last check of this block confirms.
            QCOMPARE(w.mnuOp->defaultAction(), w.mnuOpOpen);
            QVERIFY(m_engine->MenuFocusPending);
            saveShot(w.mnuOp, QStringLiteral("options-menu"));
            w.mnuOp->hide();
            QCOMPARE(w.mnuOp->defaultAction(), nullptr);
        }
    }

    void helpTabOpensHelpAndKeepsThePane_data()
    {
        QTest::addColumn<bool>("exchanged");
        QTest::newRow("data folder in place") << false;
        QTest::newRow("data folder exchanged for another's") << true;
    }
    // The browser gets the user's own page: once the data folder was exchanged for another
    // user's (renameat2 with RENAME_EXCHANGE) after the start opened it, too.
    void helpTabOpensHelpAndKeepsThePane()
    {
        QFETCH(bool, exchanged);
        // The chain stops at the first failure and gives false, so a page that could not be fully
        // written fails the test at once instead of confusing the later comparison.
        const auto writePage = [](const QString &folder, const QByteArray &text) {
            QFile page(folder + QStringLiteral("/help/intro.html"));
            return QDir(folder).mkpath(QStringLiteral("help")) && page.open(QIODevice::WriteOnly) &&
                   page.write(text) == text.size();
        };
        QVERIFY(writePage(m_dir->path(), "the user's help"));
        QTemporaryDir theirs;
        QVERIFY(writePage(theirs.path(), "another user's help"));
        // Runs on every way out, including an early return from a failed check, so the held folder
        // does not reach later tests.
        const auto release = qScopeGuard([] { HeldFolder::release(); });
        // The descriptor is opened before load() and before the exchange. It refers to the
        // directory itself, not to its name, so it still leads to the user's folder after the
        // names are swapped.
        if (exchanged)
            HeldFolder::hold(m_dir->path(), ::open(QFile::encodeName(m_dir->path()).constData(),
                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        frmMain &w = load();
        // Swaps the two names in one step. From here on the original path leads to the page with
        // "another user's help", so opening help by path alone would fail the content check.
        if (exchanged)
            QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(m_dir->path()).constData(), AT_FDCWD,
                                 QFile::encodeName(theirs.path()).constData(), RENAME_EXCHANGE),
                     0);
        w.mnuOpOpenClick();
        // Moves off the first pane, so that the later check can tell a kept pane from a reset to
        // the default.
        w.tsPanels->setCurrentIndex(w.tabIndex("tsLog"));
        QCOMPARE(w.frontPane(), w.picLog);
        QVERIFY(w.mnuItmAdd->isEnabled() && !w.mnuItmRemove->isEnabled());
        w.tsPanels->setCurrentIndex(w.tabIndex("tsHelp"));
        QCOMPARE(w.selectedTabKey(), QStringLiteral("tsHelp"));
        // The Help tab becomes the selected one, yet the log pane stays in front: tab and pane may
        // differ for this key.
        QCOMPARE(w.frontPane(), w.picLog);
        QCOMPARE(m_opened.size(), 1);
        // The file is read back because the address after an exchange is not fixed; what counts is
        // whose page it leads to. The exact address is compared only for the row without an
        // exchange.
        QFile opened(QUrl(m_opened.first()).toLocalFile());
        QVERIFY2(opened.open(QIODevice::ReadOnly), qPrintable(m_opened.first()));
        QCOMPARE(opened.readAll(), QByteArray("the user's help"));
        if (!exchanged)
            QCOMPARE(
                m_opened,
                QStringList{QUrl::fromLocalFile(m_dir->filePath("help/intro.html")).toString()});
    }

    void aboutPlaysTheSoundAndShowsTheVersion()
    {
        // Both values are written before load(), so the window starts with a sound of the user's
        // own for this event.
        QVERIFY(writeIniValue(m_settings->settingsFile(), "AppEvents", "Scheme", "Swat Wing"));
        QVERIFY(writeIniValue(m_settings->settingsFile(), "AppEvents", "PopUpAnihilation",
                              "/x/mine.wav"));
        frmMain &w = load();
        w.mnuOpAbout->trigger();
        QVERIFY(w.isVisible());
        // Comparing the whole list also proves that the sound was played once and that loading
        // played none.
        QCOMPARE(m_heard, QStringList{"/x/mine.wav"});
        QCOMPARE(w.frontPane(), w.picAbout);
        // Accepts three groups of digits parted by dots, such as 1.2.3, but not 1.2 or a version
        // with a suffix.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(w.lblVersion->text())
                    .hasMatch());
        saveShot(&w, QStringLiteral("about"));
    }

    void displayOptions()
    {
        frmMain &w = load();
        m_engine->prefs().ShowTabsText = false;
        m_engine->prefs().ScrambleText = true;
        // With this flag false, ApplyDisplayOptions() must leave the list as it was, even though
        // the preferences have already changed.
        w.PreferencesOK = false;
        w.ApplyDisplayOptions();
        QVERIFY(!qobject_cast<ScrambleDelegate *>(w.lvTitles->itemDelegate())); // not applied
        w.PreferencesOK = true;
        w.ApplyDisplayOptions();
        // Hidden captions must remain available as tool tips, or the tabs could not be told apart
        // by text.
        for (int i = 0; i < w.tsPanels->count(); ++i)
            QVERIFY(w.tsPanels->tabText(i).isEmpty() && !w.tsPanels->tabToolTip(i).isEmpty());
        QVERIFY(qobject_cast<ScrambleDelegate *>(w.lvTitles->itemDelegate()));
        // Scrambling belongs to the title list alone; the other four tables keep their usual
        // delegate.
        for (QTableView *other : {w.lvMonitor, w.lvExclude, w.lvLog, w.lvBanned})
            QVERIFY(!qobject_cast<ScrambleDelegate *>(other->itemDelegate()));
        const QString title = QStringLiteral("Free Gift");
        // Scrambled text keeps its length, nine characters for "Free Gift", while the readable
        // word is gone.
        QCOMPARE(ScrambleDelegate::scrambled(title).size(), title.size());
        QVERIFY(!ScrambleDelegate::scrambled(title).contains(QStringLiteral("Free")));
        w.mnuOpOpenClick();
        saveShot(&w, QStringLiteral("scrambled-no-tab-texts"));

        m_engine->prefs().ShowTabsText = true;
        m_engine->prefs().ScrambleText = false;
        w.ApplyDisplayOptions();
        // The default width has no room for the captions; a wider window shows them.
        QVERIFY(w.tsPanels->tabText(0).isEmpty());
        // The captions return through the resize, not through another call to
        // ApplyDisplayOptions(), so the check waits for the events to be handled.
        w.resize(800, 404);
        QTRY_COMPARE(w.tsPanels->tabText(w.tabIndex("tsSync")), QStringLiteral("Synchronize"));
        QVERIFY(!qobject_cast<ScrambleDelegate *>(w.lvTitles->itemDelegate()));
    }

    void everyPane()
    {
        // Administrator mode is needed because tsBanned has no tab otherwise and its index would
        // be -1.
        frmMain &w = load(QStringLiteral("/adm"));
        // Puts one row into the log, which the checks after the loop expect with this text in
        // column 1.
        m_engine->LogKill(nullptr, PopupEngine::EngineBoxPlugin);
        w.mnuOpOpenClick();
        QVERIFY(w.txtInfo->isVisible());
        // tsHelp is left out because it has no pane of its own to bring to the front.
        for (const char *key : {"tsPopUps", "tsExclusions", "tsBanned", "tsSync", "tsLog"}) {
            w.tsPanels->setCurrentIndex(w.tabIndex(QString::fromLatin1(key)));
            QVERIFY(w.frontPane()->isVisible());
            saveShot(&w, QString::fromLatin1(key));
        }
        QCOMPARE(w.lvLog->model()->rowCount(), 1);
        QCOMPARE(w.lvLog->model()->index(0, 1).data().toString(), PopupEngine::EngineBoxPlugin);
        QCOMPARE(w.lvLog->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Black List Entry"));
    }

    // Every tab at the default size and every dialog: each text fits its control, every tab is
    // in sight, no control crosses its frame and no text breaks before its colon.
    void everyTextFits()
    {
        frmMain &w = load(QStringLiteral("/adm"));
        m_engine->LogKill(nullptr, PopupEngine::EngineBoxPlugin);
        w.mnuOpOpenClick();
        // Sets the size explicitly, to the minimum a window without switches has, because that is
        // where texts have least room.
        w.resize(344, 404);
        QTRY_COMPARE(w.size(), QSize(344, 404));
        // The status bar places its size grip once the window is shown.
        QTest::qWait(100);
        QList<TextMisfit> misfits;
        QStringList layoutFaults;
        // Only collects what it finds. The checks stand at the end, so one run reports the faults
        // of every tab and dialog and still saves all the pictures.
        const auto walk = [&](const QWidget *window) {
            misfits << textMisfits(window);
            layoutFaults << frameCrossings(window) << colonsAlone(window);
        };
        for (int i = 0; i < w.tsPanels->count(); ++i) {
            // The key comes from the tab's data, since the caption may be empty at this width.
            const QString key = w.tsPanels->tabData(i).toString();
            if (key == QLatin1String("tsHelp"))
                continue; // opens the help, keeps the pane
            w.tsPanels->setCurrentIndex(i);
            saveShot(&w, QStringLiteral("fit-") + key);
            walk(&w);
        }

        Preferences prefs;
        bool ok = false;
        frmOptions options(prefs, true, ok);
        options.show();
        // Clicks through the indexes 0 to 2 and measures each page while it is shown.
        for (int i = 0; i < 3; ++i) {
            options.tsOptionsClick(i);
            saveShot(&options, QStringLiteral("fit-preferences-%1").arg(i));
            walk(&options);
        }
        frmSafeSmart smart(m_windows, 0, QStringLiteral("Free Gift - Browser"), [](int) {});
        frmProxy proxy(m_settings->settingsFile());
        frmWarning consent(m_settings->settingsFile(), QStringLiteral("user"),
                           QStringLiteral("lists.example"));
        // The list type is spelled out because the three dialogs have different classes, from
        // which no common pointer type would be deduced.
        for (QWidget *dialog : std::initializer_list<QWidget *>{&smart, &proxy, &consent}) {
            dialog->show();
            saveShot(dialog, QStringLiteral("fit-") + dialog->metaObject()->className());
            walk(dialog);
        }
        QVERIFY2(misfits.isEmpty(), qPrintable(describeMisfits(misfits)));
        QVERIFY2(layoutFaults.isEmpty(), qPrintable(layoutFaults.join(QLatin1Char('\n'))));
    }

    void exitSaves()
    {
        frmMain &w = load();
        // Connected before the exit is triggered, since a spy records only signals sent after it
        // was created.
        QSignalSpy ended(&w, &frmMain::programEnded);
        // Taken after load() and before the exit, so the comparison at the end covers the exit
        // alone.
        const QByteArray list = [&] {
            QFile f(m_dir->filePath("popups.ini"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        w.mnuOpExit->trigger();
        QCOMPARE(ended.count(), 1);
        QVERIFY(QFile::exists(m_dir->filePath("expopups.ini")));
        QCOMPARE(QFileInfo(m_dir->filePath("banned.ini")).size(), 0);
        QCOMPARE(stored("AutoStart"), QStringLiteral("True"));
        QCOMPARE(stored("Smart"), QStringLiteral("False"));
        QVERIFY(QFile::exists(m_settings->autostartFile()));
        QFile f(m_dir->filePath("popups.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), list); // unchanged: not written again
    }

    void sessionEndSavesOnce()
    {
        frmMain &w = load();
        QSignalSpy ended(&w, &frmMain::programEnded);
        w.windowsEnding();
        // The second call must do nothing more: the signal count stays at one.
        w.windowsEnding();
        QVERIFY(w.ClosingDown);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(stored("Sound"), QStringLiteral("True"));
    }

    void quitRequestEndsWithoutSaving()
    {
        frmMain &w = load();
        // Removed so that a file found at the end could only come from this shutdown. AutoStart is
        // switched on below to give a wrongly made save something to write.
        QFile::remove(m_settings->autostartFile());
        QSignalSpy ended(&w, &frmMain::programEnded);
        m_engine->prefs().AutoStart = true;
        // Request 2 ends the program, and request 1, used in showRequestOpensTheWindow(), opens
        // the window.
        m_settings->writeForceShow(2);
        w.tmrMonRegTimer(); // no tray here: the request is served
        QCOMPARE(ended.count(), 1);
        QCOMPARE(m_settings->readForceShow(), qint16(0));
        // After mnuOpExit this key, the autostart file and expopups.ini are all there, as
        // exitSaves() shows; a quit request must leave none of them.
        QCOMPARE(stored("AutoStart"), QStringLiteral("<none>"));
        QVERIFY(!QFile::exists(m_settings->autostartFile()));
        QVERIFY(!QFile::exists(m_dir->filePath("expopups.ini")));
    }

    void showRequestOpensTheWindow()
    {
        frmMain &w = load();
        m_settings->writeForceShow(1);
        // Called directly instead of waiting for the timer, so the request is served before the
        // next check.
        w.tmrMonRegTimer();
        QVERIFY(w.isVisible());
        // The served request is set back to 0, so the next tick does not find it again.
        QCOMPARE(m_settings->readForceShow(), qint16(0));
    }
};

// Creates the application object the widgets need and runs the private slots as tests. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
