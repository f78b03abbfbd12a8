/*
 * Drives the main window through its own buttons and check boxes, then checks what the user would
 * see and what reached the disk. Before each test, init() builds a data folder, settings and an
 * engine; the test writes the settings it needs and calls load(), which builds the window on top
 * of them. Prompts never wait for a user: a handler records them in m_asked and answers at once,
 * so tests compare that list right after a click. The run tests also start local FTP and HTTP
 * servers and wait in the event loop until the pane stops running. cleanup() takes the window down
 * before the engine.
 */
#include "enginefixture.h"
#include "frmmain.h"
#include "frmproxy.h"
#include "frmwarning.h"
#include "ftpserver.h"
#include "httpfolderserver.h"
#include "inifile.h"
#include "listserversync.h"
#include "nowindows.h"
#include "prompt.h"
#include "secretsfile.h"
#include "smalldisk.h"
#include "swatwingsettings.h"
#include "syncpane.h"
#include "timescale.h"
#include "uploadusername.h"
#include "urlopener.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The list server on 127.0.0.1: pyftpdlib holds the account's banned list, http.server the
// shared list.
struct ListServers
{
    // The folders come before the servers because members are destroyed in reverse order: each
    // server goes first, while the folder it serves still exists.
    QTemporaryDir ftpRoot;
    QTemporaryDir httpRoot;
    FtpServer ftp;
    HttpFolderServer http;
};

// The Synchronize pane on the offscreen platform: the Proxy Setup and consent dialogs, the
// Upload and Download boxes, and a run against real servers on 127.0.0.1.
class TestSyncPane : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // The data folder, made anew by init(). The settings and the engine are built on its path, so
    // it is declared ahead of them and outlives them when the object is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    NoWindows m_windows;
    std::unique_ptr<SwatwingSettings> m_settings;
    std::unique_ptr<PopupEngine> m_engine;
    std::unique_ptr<frmMain> m_window;
    // One entry per prompt, as "title|text", in the order they came. init() empties it, so the
    // sizes and lists that tests compare count from the start of that test.
    QStringList m_asked;
    QStringList m_heard;

    frmMain &load(const QString &commandLine = QString())
    {
        // The window is handed the engine and settings of the current test, so init() must have
        // run. The returned reference holds until the next load() or until cleanup() destroys the
        // window.
        m_window =
            std::make_unique<frmMain>(*m_engine, *m_settings, SwatwingCommandLine(commandLine));
        m_window->FormLoad();
        return *m_window;
    }
    QString settingsFile() const { return m_settings->settingsFile(); }
    QString stored(const char *section, const char *key) const
    {
        return readIniValue(settingsFile(), QString::fromLatin1(section), QString::fromLatin1(key),
                            QStringLiteral("<none>"));
    }
    void set(const char *section, const char *key, const QString &value)
    {
        writeIniValue(settingsFile(), QString::fromLatin1(section), QString::fromLatin1(key),
                      value);
    }
    // The shown dialog of that class, waiting for it up to waitMs; null when none showed.
    template <typename Dialog> Dialog *openDialog(int waitMs = TestWindowsWaitMs)
    {
        // The loop has no early exit, so of several visible dialogs of the class the last one
        // listed is returned. A check that no dialog shows spends the whole waitMs when it passes,
        // so callers pick that time with care.
        Dialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<Dialog *>(widget);
                        dialog && dialog->isVisible())
                        found = dialog;
                }
                return found != nullptr;
            },
            waitMs);
        return found;
    }
    // Starts the servers, of the account "swg_user" with the password "pw", and points the
    // settings at them with `password` as the FTP password.
    void startListServers(ListServers &servers, const QString &password)
    {
        // The servers are scripts that a loaded machine can hold past the real time-outs;
        // cleanup() gives them back.
        TimeScale::setFactor(4);
        // A QVERIFY that fails returns from this helper only, not from the test that called it.
        // Callers therefore look at QTest::currentTestFailed() before they go on.
        QVERIFY2(servers.ftp.start(servers.ftpRoot.path(), QStringLiteral("swg_user"),
                                   QStringLiteral("pw")),
                 qPrintable(servers.ftp.errorString()));
        QVERIFY2(servers.http.start(servers.httpRoot.path()),
                 qPrintable(servers.http.errorString()));
        QFile banned(servers.ftpRoot.filePath(QStringLiteral("banned.ini")));
        QVERIFY(banned.open(QIODevice::WriteOnly));
        banned.write("Spam*\r\n");
        banned.close();
        QDir().mkpath(servers.httpRoot.filePath(QStringLiteral("utilities/swatwing")));
        QFile body(servers.httpRoot.filePath(QStringLiteral("utilities/swatwing/getpopups.php")));
        QVERIFY(body.open(QIODevice::WriteOnly));
        // Percent-decoded, with "+" as a space, this holds three titles: "Free Offer!", "News" and
        // "50%OFF", the later two each led by a 0xFF byte after the line break. "News" matches the
        // "news" that init() puts in the list but for its case, so a run is expected to add two
        // titles and skip one.
        body.write("Free+Offer%21%0D%0A%FFNews%0D%0A%FF50%25OFF<br>\r\n\n");
        body.close();
        // The password goes to secrets.ini while the host and ports go to the settings file. The
        // account itself keeps "pw", so any other value passed here makes the FTP login fail and
        // leaves the HTTP side as it is.
        SecretsFile(m_dir->filePath(QStringLiteral("secrets.ini")))
            .setValue(QStringLiteral("Server"), QStringLiteral("FtpPassword"), password);
        set("Server", "Host", "127.0.0.1");
        set("Server", "FtpPort", QString::number(servers.ftp.port()));
        set("Server", "HttpPort", QString::number(servers.http.port()));
    }
    static void saveShot(QWidget *widget, const QString &name)
    {
        // Pictures land beside the test program and not in the temporary data folder, so they are
        // still there after the run.
        const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
        QDir().mkpath(folder);
        const QString shot = folder + "/swatwing-" + name + ".png";
        QVERIFY(widget->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

private slots:
    void initTestCase()
    {
        // Points the per-user configuration folder at a temporary one, so that code asking for the
        // standard place does not touch the files of whoever runs the tests.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Returning true without doing anything stands for a link that opened, so no browser
        // starts.
        UrlOpener::setHandler([](const QUrl &) { return true; });
        // The reply is given inside the call, with the question's default answer. A prompt raised
        // by a click is thus recorded and answered before control comes back to the test.
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            m_asked.append(question.title + QLatin1Char('|') + question.text);
            reply(Prompt::defaultAnswer(question));
        });
    }
    void cleanupTestCase()
    {
        // The asker holds a pointer to this object, so it is taken out before the object goes.
        Prompt::setAsker({});
        UrlOpener::setHandler({});
    }
    void init()
    {
        // A test run on a small disk keeps its data folder there.
        const QString disk = SmallDisk::folder();
        // QTemporaryDir replaces the XXXXXX with characters that make the name unique, so each
        // test gets its own folder on the small disk too.
        m_dir = disk.isEmpty()
                    ? std::make_unique<QTemporaryDir>()
                    : std::make_unique<QTemporaryDir>(disk + QStringLiteral("/data-XXXXXX"));
        QFile list(m_dir->filePath("popups.ini"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The literal is split because a hex escape takes every hex digit that follows: in one
        // piece, "\xff1" would be read as a single escape and not as the byte 0xFF and the digit
        // 1.
        list.write("news\xff"
                   "1\r\n");
        list.close();
        m_settings = std::make_unique<SwatwingSettings>(m_dir->path(),
                                                        QStringLiteral("/opt/swatwing/swatwing"));
        m_engine =
            std::make_unique<PopupEngine>(m_windows, m_dir->path(), m_settings->settingsFile());
        Sound::setPlayer(std::make_unique<HeardSounds>(&m_heard));
        m_asked.clear();
    }
    void cleanup()
    {
        // The window was built with references to the engine, so it has to go first.
        m_window.reset();
        m_engine.reset();
        Sound::setPlayer({});
        // Put back here and not in the tests that raise it, because cleanup() also runs after a
        // test that failed half-way.
        TimeScale::setFactor(1);
    }

    void proxyDialog_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("saved");
        // The "saved" column holds Use, Address and Port in that order. Empty boxes are accepted
        // even with the proxy ticked, and are saved as empty values.
        QTest::newRow("OK ticked with empty boxes") << true << ""
                                                    << "" << true << QStringList{"1", "", ""};
        // "3128x" is no number, yet it has to be stored as typed: OK does not check the port.
        QTest::newRow("OK unticked keeps what is typed")
            << false << "proxy.lan"
            << "3128x" << true << QStringList{"0", "proxy.lan", "3128x"};
        // Expects the three values that proxyDialog() stores beforehand, so that nothing typed
        // before Cancel reaches the file.
        QTest::newRow("Cancel after editing")
            << true << "other"
            << "1" << false << QStringList{"0", "old.lan", "8080"};
    }
    void proxyDialog()
    {
        QFETCH(bool, tick);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, ok);
        QFETCH(QStringList, saved);
        set("Proxy", "Use", "0");
        set("Proxy", "Address", "old.lan");
        set("Proxy", "Port", "8080");
        frmMain &w = load();
        // The click has to return while the dialog is still open. A dialog that ran its own event
        // loop inside the click would hold the test here until somebody closed it.
        w.cmdProxy->click();
        auto *dialog = openDialog<frmProxy>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Proxy Setup"));
        QVERIFY(dialog->isModal());
        QVERIFY(!dialog->chkEnable->isChecked());
        QCOMPARE(dialog->txtAddress->text(), QStringLiteral("old.lan"));
        QCOMPARE(dialog->txtPort->text(), QStringLiteral("8080"));
        dialog->chkEnable->setChecked(tick);
        // The check box does not switch the boxes.
        QVERIFY(dialog->txtAddress->isEnabled());
        dialog->txtAddress->setText(address);
        dialog->txtPort->setText(port);
        // One row is enough for the picture: the file name is fixed, so further rows would
        // overwrite it.
        if (QTest::currentDataTag() == QLatin1String("OK ticked with empty boxes"))
            saveShot(dialog, QStringLiteral("proxy-setup"));
        (ok ? dialog->cmdOK : dialog->cmdCancel)->click();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The file is read straight after the click, so OK has to save before the click
        // returns.
        QCOMPARE((QStringList{stored("Proxy", "Use"), stored("Proxy", "Address"),
                              stored("Proxy", "Port")}),
                 saved);
    }

    // OK whose save fails says why and keeps the dialog open with what was typed: no transfer
    // goes without the proxy the user set unless the user gives it up.
    void proxySetupOnAFullDisk()
    {
        // Without a small disk the test hands over to SmallDisk::runTestOnIt() and leaves. The
        // steps below run only when folder() names one, which is also where init() then put the
        // data folder.
        const QString disk = SmallDisk::folder();
        if (disk.isEmpty())
            return SmallDisk::runTestOnIt();
        set("Proxy", "Use", "0");
        set("Proxy", "Address", "old.lan");
        set("Proxy", "Port", "8080");
        frmMain &w = load();
        // The disk is filled only now because the set() calls above still have to write.
        QVERIFY(SmallDisk::fill(m_dir->path()));
        w.cmdProxy->click();
        auto *dialog = openDialog<frmProxy>();
        QVERIFY(dialog);
        dialog->chkEnable->setChecked(true);
        dialog->txtAddress->setText(QStringLiteral("proxy.lan"));
        dialog->txtPort->setText(QStringLiteral("3128"));
        dialog->cmdOK->click();
        QCOMPARE(m_asked, QStringList{"Error|swatwing.ini: No space left on device"});
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->chkEnable->isChecked());
        QCOMPARE(dialog->txtAddress->text(), QStringLiteral("proxy.lan"));
        QCOMPARE(dialog->txtPort->text(), QStringLiteral("3128"));
        QCOMPARE((QStringList{stored("Proxy", "Use"), stored("Proxy", "Address"),
                              stored("Proxy", "Port")}),
                 (QStringList{"0", "old.lan", "8080"}));

        // With room again, OK saves and closes.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("filler"))));
        dialog->cmdOK->click();
        // openDialog(0) looks without a real wait and QTRY_VERIFY repeats it, so the dialog may
        // close a little after the click.
        QTRY_VERIFY(!openDialog<frmProxy>(0));
        // Still the one prompt from the full disk: the second OK raised none.
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE((QStringList{stored("Proxy", "Use"), stored("Proxy", "Address"),
                              stored("Proxy", "Port")}),
                 (QStringList{"1", "proxy.lan", "3128"}));
    }

    void consentDialog_data()
    {
        QTest::addColumn<QString>("ok2Upload");
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QString>("savedOk2Upload");
        QTest::newRow("yes") << "0" << false << "yes" << true << "1";
        QTest::newRow("no, do not ask again") << "1" << true << "no" << false << "0";
        // Closing is no answer, so OK2Upload stays as it was and the box follows it. The tick in
        // "do not ask again" is still saved: this row expects DontAskAgain to become "1".
        QTest::newRow("closed keeps consent") << "1" << true << "close" << true << "1";
        QTest::newRow("closed keeps refusal") << "0" << false << "close" << false << "0";
    }
    void consentDialog()
    {
        QFETCH(QString, ok2Upload);
        QFETCH(bool, dontAsk);
        QFETCH(QString, answer);
        QFETCH(bool, consent);
        QFETCH(QString, savedOk2Upload);
        set("Preferences", "OK2Upload", ok2Upload);
        set("Preferences", "DontAskAgain", "0");
        set("Server", "Host", "lists.example.org");
        // The switch is what lets the Upload box open the dialog; boxesEnableStart() loads without
        // it and expects a refusal.
        frmMain &w = load(SwatwingCommandLine::AdministratorSwitch);
        w.chkUpload->click();
        auto *dialog = openDialog<frmWarning>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(dialog->lblUserName->text(), UploadUserName::AdministratorId);
        QVERIFY(!dialog->chkDontAskAgain->isChecked());
        dialog->chkDontAskAgain->setChecked(dontAsk);
        if (QTest::currentDataTag() == QLatin1String("yes"))
            saveShot(dialog, QStringLiteral("upload-consent"));
        if (answer == QLatin1String("yes"))
            dialog->cmdYes->click();
        else if (answer == QLatin1String("no"))
            dialog->cmdNo->click();
        else
            dialog->close();
        // The box may settle only after the dialog has finished, so this is retried, and the
        // checks after it rely on that having happened.
        QTRY_COMPARE(w.chkUpload->isChecked(), consent);
        // Download is not ticked here, so Start depends on the Upload box alone.
        QCOMPARE(w.cmdStart->isEnabled(), consent);
        QCOMPARE(stored("Preferences", "OK2Upload"), savedOk2Upload);
        QCOMPARE(stored("Preferences", "DontAskAgain"), dontAsk ? "1" : "0");
        if (!dontAsk)
            return;
        // Not asked again: the stored answer ticks or unticks the box at once.
        w.chkUpload->setChecked(false);
        // Starting from an unticked box, the click asks for a tick in both rows. A stored "1" lets
        // it stand and a stored "0" takes it back, without a dialog.
        w.chkUpload->click();
        QCOMPARE(w.chkUpload->isChecked(), savedOk2Upload == QLatin1String("1"));
        // A dialog the click would open shows while the event loop runs.
        QVERIFY(!openDialog<frmWarning>(5000));
    }

    void consentNamesTheUserWithFurtherArguments()
    {
        // With another argument after the switch the dialog still opens, but it names the
        // registered user and not the administrator id that consentDialog() expects for the switch
        // alone.
        frmMain &w = load(SwatwingCommandLine::AdministratorSwitch + QStringLiteral(" extra"));
        w.chkUpload->click();
        auto *dialog = openDialog<frmWarning>();
        QVERIFY(dialog);
        QCOMPARE(dialog->lblUserName->text(), UploadUserName::registeredName());
        dialog->cmdNo->click();
    }

    void boxesEnableStart()
    {
        frmMain &w = load();
        QVERIFY(!w.cmdStart->isEnabled());
        w.chkDownload->click();
        QVERIFY(w.cmdStart->isEnabled());
        // Loaded without the administrator switch, the window refuses the upload: the box ends
        // unticked and one prompt is recorded. Start stays enabled, as Download is still ticked.
        w.chkUpload->click();
        QVERIFY(!w.chkUpload->isChecked());
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(m_asked.first().startsWith(QStringLiteral("Operation not permitted|")));
        // This second click unticks Download. With neither box ticked there is nothing to run, so
        // Start goes off again.
        w.chkDownload->click();
        QVERIFY(!w.cmdStart->isEnabled());
    }

    void hoverHelp()
    {
        frmMain &w = load();
        const auto colours = [&] {
            return QStringList{w.lblUploadDesc->palette().color(QPalette::WindowText).name(),
                               w.lblDownloadDesc->palette().color(QPalette::WindowText).name()};
        };
        const QStringList grey{"#808080", "#808080"};
        QCOMPARE(colours(), grey);
        // The events are made by hand and sent straight to the widgets, so no mouse is needed.
        // sendEvent() returns after delivery, so the colours can be read at once.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w.chkDownload, &enter);
        QCOMPARE(colours(), (QStringList{"#808080", "#000000"}));
        QCoreApplication::sendEvent(w.chkDownload, &leave);
        QCoreApplication::sendEvent(w.chkUpload, &enter);
        QCOMPARE(colours(), (QStringList{"#000000", "#808080"}));
        // No Leave goes to the Upload box first: entering the picture has to grey both texts by
        // itself.
        QCoreApplication::sendEvent(w.picSync, &enter);
        QCOMPARE(colours(), grey);
    }

    void runShowsItsCounters()
    {
        ListServers servers;
        startListServers(servers, QStringLiteral("pw"));
        if (QTest::currentTestFailed())
            return;
        frmMain &w = load();
        w.mnuOpSync->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(w.selectedTabKey(), QStringLiteral("tsSync"));
        w.chkDownload->click();
        w.cmdStart->click();
        // The click only starts the run. Until the event loop turns again the pane must count as
        // running, with the tabs locked and Cancel available.
        QVERIFY(w.syncPane()->running());
        QVERIFY(!w.tsPanels->isEnabled());
        QVERIFY(w.cmdCancel->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !w.syncPane()->running(); }, 60000));
        QCOMPARE(w.lblDownloaded->text(), QStringLiteral("Downloaded: 3"));
        // Percentages are cut off, not rounded: 2 of 3 is 66.67 and shows as 66%, 1 of 3 shows as
        // 33%, so the two need not add up to 100.
        QCOMPARE(w.lblAdded->text(), QStringLiteral("Added: 2   (66%)"));
        QCOMPARE(w.lblSkipped->text(), QStringLiteral("Skipped: 1   (33%)"));
        QCOMPARE(w.lblAction->text(), QStringLiteral("(idle)"));
        QVERIFY(!w.chkDownload->isChecked());
        QVERIFY(!w.cmdCancel->isEnabled());
        QVERIFY(w.tsPanels->isEnabled());
        // The "news" written by init() and the two added titles; the skipped "News" makes no
        // second entry.
        QCOMPARE(m_engine->blackList().count(), 3);
        QVERIFY2(m_asked.isEmpty(), qPrintable(m_asked.join(QLatin1Char('\n'))));
        saveShot(&w, QStringLiteral("synchronize-after-run"));
    }

    // Each run shows its own stages and counters, and a failure only until a later stage
    // succeeds: here the FTP login fails and the shared list comes all the same.
    void runShowsNothingOfAnotherRun()
    {
        ListServers servers;
        startListServers(servers, QStringLiteral("wrong"));
        if (QTest::currentTestFailed())
            return;
        frmMain &w = load();
        w.mnuOpSync->trigger();
        // Collects each status text as it is announced, because the label itself is back at
        // "(idle)" by the time the run has ended.
        QStringList shown;
        connect(&w.syncPane()->sync(), &ListServerSync::actionChanged, this,
                [&](const QString &text) { shown.append(text); });
        const auto counters = [&] {
            return QStringList{w.lblDownloaded->text(), w.lblAdded->text(), w.lblSkipped->text()};
        };

        // The second run is the real test: labels or texts left over from the first would show in
        // it.
        for (int run = 1; run <= 2; ++run) {
            shown.clear();
            // A finished run unticks the box, so one click ticks it again in the second round as
            // well.
            w.chkDownload->click();
            w.cmdStart->click();
            // Read before the event loop turns, so nothing has arrived yet. In the second round
            // this shows that the numbers of the first are gone.
            QCOMPARE(counters(), (QStringList{"Downloaded:", "Added:", "Skipped:"}));
            QVERIFY(QTest::qWaitFor([&] { return !w.syncPane()->running(); }, 60000));
            // Connected, the status names the transfer until the login fails.
            const qsizetype connecting = shown.indexOf("Connecting...");
            const qsizetype getting = shown.indexOf("Getting Banned PopUps...");
            // indexOf() gives -1 for a text that never came. The check below needs connecting to
            // be at least 0 and each later index to be greater, so it also fails when any of the
            // three is missing.
            const qsizetype failed = shown.indexOf("Wrong user name or password");
            QVERIFY2(connecting >= 0 && connecting < getting && getting < failed,
                     qPrintable(shown.join(QLatin1String(" | "))));
            QCOMPARE(w.lblAction->text(), QStringLiteral("(idle)"));
            // The same counts as after a good login: they come from the shared list, which the
            // failed FTP login does not stop.
            QCOMPARE(counters(),
                     (QStringList{"Downloaded: 3", "Added: 2   (66%)", "Skipped: 1   (33%)"}));
            // Puts the list back to the single title init() gave it. Otherwise the second run
            // would find all three titles present and could not show 2 added and 1 skipped again.
            m_engine->clearTitles(m_engine->blackList());
            m_engine->AddToBlackList(QStringLiteral("news"), true, true);
        }
        // One prompt for each of the two runs; m_asked is not emptied between them.
        QCOMPARE(m_asked, QStringList(2, QStringLiteral("Error|Wrong user name or password")));
        saveShot(&w, QStringLiteral("synchronize-after-failed-login"));
    }
};

// Supplies a main() that creates the QApplication the widgets need. The .moc is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSyncPane)
#include "tst_syncpane.moc"
