#include "cpuburners.h"
#include "enginefixture.h"
#include "frmaddpopup.h"
#include "frmoptions.h"
#include "frmproxy.h"
#include "frmsafesmart.h"
#include "frmwarning.h"
#include "httpfolderserver.h"
#include "listcommands.h"
#include "screenshotpath.h"
#include "titlebarhints.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QWindow>

#include <sys/prctl.h>

#include <csignal>

class TestSafeSmartDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestSafeSmartDialog(EngineFixture &fixture) : f(fixture) {}

private:
    EngineFixture &f;
    QStringList m_opened; // the windows of the running test

    quint32 open(const QString &id, const QString &cls, const QString &title, const QString &size)
    {
        m_opened.append(id);
        return f.open(id, cls, title, size);
    }

    // Where a test runs alone, no earlier test has started the engine.
    bool engineRunning() { return f.engine->trayState() == 2 || f.startEngine(); }

    // Asked again until it holds: a window mapped just before may take the keyboard after.
    bool activate(quint32 window)
    {
        return QTest::qWaitFor(
            [&] {
                f.windows->activateWindow(window);
                return QTest::qWaitFor([&] { return f.windows->activeWindow() == window; }, 500);
            },
            20000);
    }

    // Waits until the check pass that a change of the detected list set going has run.
    bool passRun()
    {
        return QTest::qWaitFor([&] { return !f.engine->CheckPending; }, 20000);
    }

    static void saveShot(QWidget *widget, const QString &name)
    {
        const QString shot = screenshotPath(name);
        QVERIFY(widget->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

    // The colour the screen shows at a point of the server's.
    QColor screenAt(QPoint point) const
    {
        return f.display.grab(QRect(point, QSize(1, 1))).pixelColor(0, 0);
    }

    // Whether the screen shows the colour over all of a part of the server's.
    bool screenShows(const QRect &part, const QColor &colour) const
    {
        QImage filled(part.size(), QImage::Format_RGB32);
        filled.fill(colour);
        return f.display.grab(part) == filled;
    }

    // Cuts the display's screen into two monitors side by side, as RandR tells them, the right
    // one primary (Xvfb names its one output "screen"), or makes it one again; waits until Qt
    // has them.
    static bool splitScreen(bool split)
    {
        const auto xrandr = [](const QStringList &arguments) {
            QProcess program;
            program.setStandardOutputFile(QProcess::nullDevice()); // its notes on the outputs
            program.start(QStringLiteral("xrandr"), arguments);
            return program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit &&
                   program.exitCode() == 0;
        };
        bool changed = false;
        if (split) {
            changed = xrandr({"--setmonitor", "left", "640/169x800/211+0+0", "screen"}) &&
                      xrandr({"--setmonitor", "*right", "640/169x800/211+640+0", "none"});
        } else {
            // Each monitor goes, whatever came of the other.
            const bool rightGone = xrandr({"--delmonitor", "right"});
            changed = xrandr({"--delmonitor", "left"}) && rightGone;
        }
        return changed &&
               QTest::qWaitFor([&] { return QGuiApplication::screens().size() == (split ? 2 : 1); },
                               20000);
    }

    // Runs the current row again in a process of its own, on a display of its own, with Qt's
    // scale factor set: Qt takes it once, as it starts. Its exit code, -1 when it did not end.
    static int runScaled(const QByteArray &scaleFactor)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_SCALE_FACTOR", QString::fromLatin1(scaleFactor));
        QProcess row;
        row.setProcessEnvironment(environment);
        row.setProcessChannelMode(QProcess::ForwardedChannels);
        // A test killed by its time-out takes the row with it.
        row.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        row.start(QCoreApplication::applicationFilePath(),
                  {QLatin1String(QTest::currentTestFunction()) + ':' +
                   QLatin1String(QTest::currentDataTag())});
        const bool ended = row.waitForFinished(300000) && row.exitStatus() == QProcess::NormalExit;
        return ended ? row.exitCode() : -1;
    }

    // Moves the blue window `cover` to the place of `under` and waits until the screen there
    // shows the blue.
    bool coverWithBlue(quint32 cover, quint32 under)
    {
        const QPoint place = f.windows->windowRect(under)->topLeft();
        return EngineFixture::xdotool({"windowmove", QString::number(cover),
                                       QString::number(place.x()), QString::number(place.y())}) &&
               QTest::qWaitFor(
                   [&] { return screenAt(place + QPoint(100, 50)) == QColor(0, 0, 0xc0); }, 20000);
    }

    // The window's states as xprop prints them.
    static QString netWmState(const QWidget &window)
    {
        QProcess xprop;
        xprop.start("xprop",
                    {"-id", QString::number(window.windowHandle()->winId()), "_NET_WM_STATE"});
        return xprop.waitForFinished(20000) ? QString::fromUtf8(xprop.readAllStandardOutput())
                                            : QString();
    }

    // Asks about a window with the title and answers "Ignore It"; the window goes again.
    bool ignoredOnce(const QString &title)
    {
        if (!open("ignoredOnce", "Chromium", title + " - Chromium", "200x100"))
            return false;
        frmSafeSmart *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shownDialog()) != nullptr; }, 20000) ||
            !dialog->lblMsg->text().contains('"' + title + '"'))
            return false;
        dialog->cmdIgnore->click();
        f.helper->destroy("ignoredOnce");
        return QTest::qWaitFor([&] { return !f.shows(title) && !f.engine->safeSmartOpen(); },
                               20000);
    }

    static void writePage(const QTemporaryDir &home, const QString &name, const QByteArray &html)
    {
        QFile page(home.filePath(name));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(html);
    }

    // Starts a browser on the display, at home in `home`.
    void startBrowser(QProcess &browser, const QTemporaryDir &home, const QString &program,
                      const QStringList &arguments, const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment environment = f.display.environment();
        environment.insert("HOME", home.path());
        environment.insert(extra);
        browser.setProcessEnvironment(environment);
        browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test killed by its time-out takes the browser with it.
        browser.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        browser.start(program, arguments);
        QVERIFY2(browser.waitForStarted(30000), qPrintable(browser.errorString()));
    }

    static void endBrowser(QProcess &browser)
    {
        browser.terminate();
        if (!browser.waitForFinished(30000))
            browser.kill();
    }

    // Starts Debian's Firefox ESR on a fresh profile in `home` at a page that opens a pop-up of
    // 300 x 200 pixels with a red page titled "Red". It contacts no other host: it looks up no
    // name, and every update, report and check of its own is off.
    void startFirefox(QProcess &firefox, const QTemporaryDir &home)
    {
        QDir(home.path()).mkpath("profile");
        QFile prefs(home.filePath("profile/user.js"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        const QList<std::pair<const char *, const char *>> settings = {
            {"dom.disable_open_during_load", "false"}, // its own pop-up blocker
            {"browser.shell.checkDefaultBrowser", "false"},
            {"browser.startup.homepage_override.mstone", "\"ignore\""},
            {"browser.aboutwelcome.enabled", "false"},
            {"app.update.auto", "false"},
            {"app.update.enabled", "false"},
            {"extensions.update.enabled", "false"},
            {"browser.search.update", "false"},
            {"datareporting.policy.dataSubmissionEnabled", "false"},
            {"datareporting.healthreport.uploadEnabled", "false"},
            {"toolkit.telemetry.enabled", "false"},
            {"toolkit.telemetry.unified", "false"},
            {"network.captive-portal-service.enabled", "false"},
            {"network.connectivity-service.enabled", "false"},
            {"browser.safebrowsing.malware.enabled", "false"},
            {"browser.safebrowsing.phishing.enabled", "false"},
            {"browser.safebrowsing.downloads.enabled", "false"},
            {"network.dns.disabled", "true"},
            {"network.trr.mode", "5"}, // nor through its own resolver
        };
        for (const auto &[name, value] : settings)
            prefs.write(QByteArray("user_pref(\"") + name + "\", " + value + ");\n");
        prefs.close();
        writePage(home, "opener.html",
                  "<html><head><title>Opener</title></head><body><script>\n"
                  "const w = window.open('', 'r', 'width=300,height=200');\n"
                  "w.document.write('<html><head><title>Red</title></head>"
                  "<body style=\"background:#c00000\"></body></html>');\n"
                  "w.document.close();\n"
                  "</script></body></html>\n");
        QProcessEnvironment crashReports;
        crashReports.insert("MOZ_CRASHREPORTER_DISABLE", "1");
        startBrowser(firefox, home, "firefox-esr",
                     {"--no-remote", "--profile", home.filePath("profile"),
                      QUrl::fromLocalFile(home.filePath("opener.html")).toString()},
                     crashReports);
    }

    // Starts Debian's Chromium on a fresh profile in `home` at a page that opens `popUps`
    // pop-ups of 300 x 200 pixels, one at a time (the next half a second after the last has
    // gone), each with the page `popUpPage`. It looks up no name, so it contacts no other host.
    void startChromium(QProcess &chromium, const QTemporaryDir &home, const QUrl &popUpPage,
                       int popUps)
    {
        writePage(home, "opener.html",
                  "<html><head><title>Opener</title></head><body><script>\n"
                  "let left = " +
                      QByteArray::number(popUps) +
                      ";\n"
                      "function next() {\n"
                      "  if (left-- === 0) return;\n"
                      "  const w = window.open('" +
                      popUpPage.toEncoded() +
                      "', '_blank', 'width=300,height=200');\n"
                      "  const gone = setInterval(() => {\n"
                      "    if (w.closed) { clearInterval(gone); setTimeout(next, 500); }\n"
                      "  }, 100);\n"
                      "}\n"
                      "next();\n"
                      "</script></body></html>\n");
        startBrowser(chromium, home, "chromium",
                     {// The sandbox cannot run as root, as the tests may. The GPU process stays:
                      // the pop-up is drawn as on a user's desktop.
                      "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                      "--password-store=basic",
                      "--disable-popup-blocking", // its own pop-up blocker
                      "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                      "--log-level=3", // its complaints about the missing system bus
                      "--user-data-dir=" + home.filePath("profile"),
                      QUrl::fromLocalFile(home.filePath("opener.html")).toString()});
    }

    // Below a browser pop-up's tool bar, its page.
    static bool showsThePage(const QImage &picture, const QColor &page)
    {
        return !picture.isNull() &&
               QColor(picture.pixel(picture.width() / 2, picture.height() - 5)) == page;
    }

    static frmSafeSmart *shownDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<frmSafeSmart *>(w); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        PopupEngine &engine = f.makeEngine();
        engine.prefs().Smart = true;
        engine.prefs().SafeSmart = true;
        frmSafeSmart::install(engine, *f.windows);
    }

    // Each test leaves no question and no window behind. The windows go first: a question closed
    // while its window is still there is asked again, and would be waiting for the next test.
    void cleanup()
    {
        for (const QString &id : std::as_const(m_opened))
            f.helper->destroy(id);
        m_opened.clear();
        QTRY_VERIFY_WITH_TIMEOUT(f.engine->detected().isEmpty(), 20000);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<frmSafeSmart *>(w))
                dialog->close();
        }
        QVERIFY(!f.engine->safeSmartOpen());
    }

    void showsThePictureAndKeepsTheUsersWindow()
    {
        const quint32 editor = open("editor", "Gedit", "Letter - Editor", "500x400");
        QVERIFY(editor);
        QVERIFY(activate(editor));
        QVERIFY(open("tiny", "IEFrame", "Tiny - Browser", "200x100"));
        // The window manager gave the new window the keyboard: the user takes it back.
        QVERIFY(activate(editor));
        QVERIFY(f.startEngine());

        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Safe Smart!"));
        QCOMPARE(dialog->lblMsg->text(),
                 QStringLiteral("The Smart! engine has detected that \"Tiny\" is a possible "
                                "PopUp window.\r\nAre you sure you want to close it?"));
        QCOMPARE(dialog->size(), QSize(399, 176));
        // The picture is the suspect window (white) from its top-left corner.
        const QImage picture = dialog->picSS->pixmap().toImage();
        QCOMPARE(picture.size(), dialog->picSS->contentsRect().size().boundedTo(QSize(200, 100)));
        QVERIFY(dialog->picSS->frameWidth() > 0);
        QCOMPARE(QColor(picture.pixel(5, 5)), QColor(Qt::white));
        QCOMPARE(QColor(picture.pixel(160, 90)), QColor(Qt::white));
        // The user's window keeps the keyboard.
        QTRY_COMPARE_WITH_TIMEOUT(f.windows->activeWindow(), editor, 20000);

        saveShot(dialog, "swatwing-safesmart.png");

        // The first close is Smart!'s; a window that is slow to go may be closed again by the
        // black list it has just joined.
        QStringList engines;
        QObject listening; // the connection ends with this test
        QObject::connect(&f.engine->log(), &PopupLog::written, &listening, [&](qsizetype index) {
            engines.append(f.engine->log().at(index).engine);
        });
        dialog->cmdAddBlackList->click();
        QVERIFY(f.helper->waitFor("close tiny"));
        QVERIFY(!engines.isEmpty());
        QCOMPARE(engines.constFirst(), QStringLiteral("Smart!"));
        QCOMPARE(f.engine->blackList().at(0).text, QStringLiteral("Tiny"));
        QTRY_VERIFY_WITH_TIMEOUT(shownDialog() == nullptr, 20000);
    }

    void closedOtherwiseKeepsTheWindow()
    {
        QVERIFY(engineRunning());
        QVERIFY(open("small", "IEFrame", "Small - Browser", "200x100"));
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains("\"Small\""), qPrintable(dialog->lblMsg->text()));
        dialog->close();
        QTRY_VERIFY_WITH_TIMEOUT(!f.engine->safeSmartOpen(), 20000);
        QVERIFY(f.helper->linesStartingWith("close small").isEmpty());
        QVERIFY(!f.engine->ignoredTitles().contains("Small"));
    }

    // A page decides its title, not what the question shows: its markup is shown as written.
    void titleWithMarkupShownLiterally()
    {
        QVERIFY(engineRunning());
        const QString title = QStringLiteral("<font color=red size=6>BIG</font> <b>Bold</b>");
        QVERIFY(open("markup", "IEFrame", title + " - Browser", "200x100"));
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains('"' + title + '"'),
                 qPrintable(dialog->lblMsg->text()));
        const QImage shown = dialog->lblMsg->grab().toImage();
        saveShot(dialog, "swatwing-safesmart-markup.png");
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                QVERIFY2(pixel.red() - pixel.blue() < 64, "the title's markup drawn in red");
            }
        }
        // Not "Ignore It": the titles ignored stay for the run, which later tests look at.
        dialog->cmdClose->click();
        QVERIFY(f.helper->waitFor("close markup"));
    }

    // Two pop-ups at one place, the lower one asked about: the picture is that window, taken
    // once the window manager has brought it over the other one, however late it does so.
    void pictureIsTheWindowAskedAbout()
    {
        QVERIFY(engineRunning());
        f.engine->prefs().Smart = false; // no question before both are in place
        const quint32 lower = open("fox3", "IEFrame", "Fox Three - Browser", "200x100");
        const quint32 upper = open("fox4", "IEFrame", "Fox Four - Browser", "200x100");
        QVERIFY(lower && upper);
        f.helper->send({"paint", "fox3", "c00000"});
        f.helper->send({"paint", "fox4", "0000c0"});
        QVERIFY(f.helper->waitFor("painted fox4"));
        QVERIFY(coverWithBlue(upper, lower));

        f.display.holdWindowManager(true);
        auto letGo = qScopeGuard([&] { f.display.holdWindowManager(false); });
        f.engine->prefs().Smart = true;
        f.engine->CheckPending = true;
        QTRY_VERIFY_WITH_TIMEOUT(f.engine->safeSmartOpen(), 20000);
        letGo.dismiss();
        f.display.holdWindowManager(false);
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains("\"Fox Three\""),
                 qPrintable(dialog->lblMsg->text()));
        // Every pixel is the lower window's, and none beyond its edge.
        const QImage picture = dialog->picSS->pixmap().toImage();
        QImage lowerWindow(dialog->picSS->contentsRect().size().boundedTo(QSize(200, 100)),
                           picture.format());
        lowerWindow.fill(QColor(0xc0, 0, 0));
        QCOMPARE(picture, lowerWindow);
        saveShot(dialog, "swatwing-safesmart-lower-window.png");
        dialog->cmdClose->click();
        QVERIFY(f.helper->waitFor("closed fox3"));
        QVERIFY(f.helper->linesStartingWith("close fox4").isEmpty());
    }

    // A window without a background that paints itself only a while after it comes into view,
    // as a browser's does: until it paints, the screen there still shows what was there before.
    // Asked about while another window covers it, its picture is its own paint, or blank; with
    // nothing over it, its picture is what it painted, even where it paints only when the
    // server tells it and then only what changes, or only after the question shows, in a way
    // the server does not see (its pixels written into the screen's memory: no damage is
    // reported), as a browser whose page reaches the screen past the server.
    void pictureWaitsForTheWindowsOwnPaint_data()
    {
        QTest::addColumn<QString>("paints"); // the testwindows command that makes it paint so
        QTest::addColumn<bool>("covered");
        QTest::newRow("late, covered") << "late" << true;
        QTest::newRow("for the server only, alone") << "page" << false;
        QTest::newRow("for the server only, covered") << "page" << true;
        QTest::newRow("once asked, unseen by the server, alone") << "unseen" << false;
    }
    void pictureWaitsForTheWindowsOwnPaint()
    {
        QFETCH(QString, paints);
        QFETCH(bool, covered);
        QVERIFY(engineRunning());
        f.engine->prefs().Smart = false; // no question before the windows are in place
        const QString id = paints + (covered ? "-covered" : "-alone");
        const quint32 late = open(id, "IEFrame", "Late Fox - Browser", "200x100");
        QVERIFY(late);
        // White (its background) until it paints.
        const bool paintsOnceAsked = paints == QLatin1String("unseen");
        if (!paintsOnceAsked) {
            f.helper->send({paints, id, "00a000"});
            QVERIFY(f.helper->waitFor("painted " + id));
        }
        if (covered) {
            // No browser: never asked about.
            const QString coverId = "cover" + id;
            const quint32 cover = open(coverId, "Gedit", "Cover - Editor", "300x200");
            QVERIFY(cover);
            f.helper->send({"paint", coverId, "0000c0"});
            QVERIFY(f.helper->waitFor("painted " + coverId));
            QVERIFY(coverWithBlue(cover, late));
        }

        f.engine->prefs().Smart = true;
        f.engine->CheckPending = true;
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains("\"Late Fox\""),
                 qPrintable(dialog->lblMsg->text()));
        QImage picture = dialog->picSS->pixmap().toImage();
        // Nothing hid it: nothing to wait for.
        QVERIFY(covered || !picture.isNull());
        const auto painted = [&](const QColor &colour) {
            QImage ownPaint(dialog->picSS->contentsRect().size().boundedTo(QSize(200, 100)),
                            picture.format());
            ownPaint.fill(colour);
            return ownPaint;
        };
        if (paintsOnceAsked) {
            QCOMPARE(picture, painted(Qt::white));
            // Xvfb draws the pointer into the screen's memory too, and puts back what it saved
            // from under it when it moves: it goes out of the way before the window paints, and
            // back to the middle of the screen, where it was, after the test. Over a window's
            // frame it would have the window manager show a tool tip, over what a later test
            // pictures.
            QVERIFY(EngineFixture::xdotool({"mousemove", "100", "100"}));
            auto pointerBack = qScopeGuard([] {
                const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
                EngineFixture::xdotool(
                    {"mousemove", QString::number(middle.x()), QString::number(middle.y())});
            });
            f.helper->send({paints, id, "00a000", f.display.framebufferFile()});
            QVERIFY(f.helper->waitFor("painted " + id));
            // The picture follows what the screen shows of the window.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->picSS->pixmap().toImage(),
                                      painted(QColor(0, 0xa0, 0)), 10000);
            picture = dialog->picSS->pixmap().toImage();
        }
        saveShot(dialog, "swatwing-safesmart-" + id + ".png");
        if (!picture.isNull())
            QCOMPARE(picture, painted(QColor(0, 0xa0, 0)));
        dialog->cmdClose->click();
        QVERIFY(f.helper->waitFor("closed " + id));
    }

    // On a desktop of two monitors, the right one primary, and on one scaled twice (a 4K screen
    // at 200%), the window is pictured pixel for pixel from the screen that shows it, and the
    // question goes on that screen without covering the pictured part.
    void picturedOnItsScreen_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("scaleFactor"); // QT_SCALE_FACTOR
        QTest::addColumn<bool>("twoMonitors");
        QTest::addColumn<QRect>("monitor"); // the one the window goes on, in the server's pixels
        QTest::newRow("two monitors, the left one")
            << "left" << QByteArray() << true << QRect(0, 0, 640, 800);
        QTest::newRow("two monitors, the right one")
            << "right" << QByteArray() << true << QRect(640, 0, 640, 800);
        QTest::newRow("scaled twice")
            << "scaled" << QByteArray("2") << false << QRect(0, 0, 2560, 1600);
    }
    void picturedOnItsScreen()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, scaleFactor);
        QFETCH(bool, twoMonitors);
        QFETCH(QRect, monitor);
        // The scaled row, in the process that runs the others.
        if (qgetenv("QT_SCALE_FACTOR") != scaleFactor) {
            QCOMPARE(runScaled(scaleFactor), 0);
            return;
        }
        QVERIFY(engineRunning());
        if (twoMonitors)
            QVERIFY(splitScreen(true));
        auto oneMonitor = qScopeGuard([&] {
            if (twoMonitors)
                splitScreen(false);
        });
        f.engine->prefs().Smart = false; // no question before the window is in place
        const quint32 popUp = open(id, "IEFrame", "Red Screen - Browser", "200x100");
        QVERIFY(popUp);
        f.helper->send({"paint", id, "c00000"});
        QVERIFY(f.helper->waitFor("painted " + id));
        // Over the middle of its monitor, where a centred question would cover it, and away from
        // the middle, where the window manager put it: a window that has moved is in place. The
        // window manager puts its frame's corner there.
        const QPoint place = monitor.center() - QPoint(100, 150);
        QVERIFY(EngineFixture::xdotool({"windowmove", QString::number(popUp),
                                        QString::number(place.x()), QString::number(place.y())}));
        const QColor red(0xc0, 0, 0);
        std::optional<QRect> rect;
        QTRY_VERIFY_WITH_TIMEOUT((rect = f.windows->windowRect(popUp)) &&
                                     (rect->topLeft() - place).manhattanLength() < 50 &&
                                     screenShows(*rect, red),
                                 20000);

        f.engine->prefs().Smart = true;
        f.engine->CheckPending = true;
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY(QTest::qWaitForWindowExposed(dialog, 20000));
        saveShot(dialog, "swatwing-safesmart-" + id + ".png");
        const qreal ratio = scaleFactor.isEmpty() ? 1 : scaleFactor.toDouble();
        const QImage picture = dialog->picSS->pixmap().toImage();
        QImage redWindow((dialog->picSS->contentsRect().size() * ratio).boundedTo(rect->size()),
                         QImage::Format_RGB32);
        redWindow.fill(red);
        // Shown as large as the window is on the screen.
        redWindow.setDevicePixelRatio(ratio);
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), redWindow);
        // The question is on the window's monitor, and the pictured part is still in sight.
        const std::optional<QRect> question = f.windows->windowRect(dialog->winId());
        QVERIFY(question && monitor.contains(*question));
        QVERIFY(screenShows(QRect(rect->topLeft(), redWindow.size()), red));
        dialog->cmdClose->click();
        QVERIFY(f.helper->waitFor("closed " + id));
    }

    // Swatwing's dialogs have a title bar without minimise and maximise buttons: the question,
    // Add PopUp and Proxy Setup have none besides their own, Preferences has OK and Cancel, and
    // the consent dialog a close box. The question and the list server's two dialogs have no
    // task-bar entry; the question minimised all the same is shown again at once.
    void dialogsLeaveTheTitleBarButtonsOut_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("offTaskBar");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("minimised"); // by the window manager, once shown
        QTest::newRow("Safe Smart!") << "Safe Smart!" << true << "title" << false;
        QTest::newRow("Safe Smart! minimised") << "Safe Smart!" << true << "title" << true;
        QTest::newRow("Add PopUp") << "Add PopUp" << false << "title" << false;
        QTest::newRow("Preferences") << "Preferences" << false << "title" << false;
        QTest::newRow("Proxy Setup") << "Proxy Setup" << true << "title" << false;
        QTest::newRow("Warning") << "Warning" << true << "title close" << false;
    }
    void dialogsLeaveTheTitleBarButtonsOut()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, offTaskBar);
        QFETCH(bool, minimised);
        ListCommands commands(*f.engine);
        const QString settingsFile = f.dir.filePath("swatwing.ini");
        bool preferencesOK = false;
        std::unique_ptr<QWidget> shown;
        if (dialog == QLatin1String("Safe Smart!")) {
            // Asked about no window, it shows without a picture.
            shown = std::make_unique<frmSafeSmart>(*f.windows, 0, "Tiny", [](int) {});
        } else if (dialog == QLatin1String("Add PopUp")) {
            shown = std::make_unique<frmAddPopUp>(commands, QString(), true);
            shown->show();
        } else if (dialog == QLatin1String("Preferences")) {
            shown = std::make_unique<frmOptions>(f.engine->prefs(), false, preferencesOK);
            shown->show();
        } else if (dialog == QLatin1String("Proxy Setup")) {
            shown = std::make_unique<frmProxy>(settingsFile);
            shown->show();
        } else {
            shown = std::make_unique<frmWarning>(settingsFile, "A User", "lists.example");
            shown->show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get(), 20000));
        QCOMPARE(shown->windowTitle(), dialog);
        if (minimised) {
            bool wentOutOfSight = false;
            QObject listening;
            QObject::connect(
                shown->windowHandle(), &QWindow::windowStateChanged, &listening,
                [&](Qt::WindowState state) { wentOutOfSight |= state == Qt::WindowMinimized; });
            const quint32 window = shown->windowHandle()->winId();
            QVERIFY(EngineFixture::xdotool({"windowminimize", QString::number(window)}));
            QTRY_VERIFY_WITH_TIMEOUT(wentOutOfSight, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(f.windows->shownOnTop(window), 20000);
        }
        QTEST(titleBarHints(shown->winId()), "buttons");
        if (offTaskBar) {
            const QString states = netWmState(*shown);
            QVERIFY2(states.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(states));
        }
    }

    // A browser shows "about:blank" until the page names itself: an answer given before then
    // puts nothing into a list, and the question about the window is asked once. A name that a
    // list or an earlier answer has decided about already ends the question unanswered: the
    // window is then kept or closed by that name like any other.
    void placeholderGoesIntoNoList_data()
    {
        QTest::addColumn<QString>("named");     // the page's own title
        QTest::addColumn<bool>("ignoredFirst"); // "Ignore It" before the page names itself
        QTest::addColumn<QString>("decidedBy"); // what covers that title before the window opens
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("closedBy"); // the engine that first closes the window
        QTest::newRow("added to the black list once named")
            << "Cheap Flights" << false << QString() << QStringList{"Cheap Flights"} << "Smart!";
        QTest::newRow("ignored while blank")
            << "Cheap Hotels" << true << QString() << QStringList{} << QString();
        QTest::newRow("named as the exclusion list keeps")
            << "Promo Keep" << false << "exclusion list" << QStringList{} << QString();
        QTest::newRow("named as ignored before")
            << "Stacked 0a" << false << "Ignore It" << QStringList{} << QString();
        QTest::newRow("named as the black list closes")
            << "Cheap Cruises" << false << "black list" << QStringList{} << "Black List";
    }
    void placeholderGoesIntoNoList()
    {
        QFETCH(bool, ignoredFirst);
        QFETCH(QString, named);
        QFETCH(QString, decidedBy);
        QFETCH(QString, closedBy);
        QVERIFY(engineRunning());
        if (decidedBy == QLatin1String("exclusion list"))
            f.engine->appendTitle(f.engine->exclusionList(), named, false);
        else if (decidedBy == QLatin1String("black list"))
            f.engine->appendTitle(f.engine->blackList(), named, true);
        else if (decidedBy == QLatin1String("Ignore It"))
            QVERIFY(ignoredOnce(named));
        QStringList added; // to the black and the exclusion list
        QStringList engines;
        QObject listening;
        QObject::connect(
            f.engine.get(), &PopupEngine::titleAdded, &listening,
            [&](const TitleList *list, qsizetype index) { added.append(list->at(index).text); });
        QObject::connect(&f.engine->log(), &PopupLog::written, &listening, [&](qsizetype index) {
            engines.append(f.engine->log().at(index).engine);
        });
        const QString id = "blank" + QString(named).remove(' ');
        QVERIFY(open(id, "Chromium", "about:blank - Chromium", "200x100"));

        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains("\"about:blank\""),
                 qPrintable(dialog->lblMsg->text()));
        QVERIFY(!dialog->cmdAddBlackList->isEnabled());
        QVERIFY(!dialog->cmdAddIgnore->isEnabled());
        QVERIFY(dialog->cmdClose->isEnabled());
        QVERIFY(dialog->cmdIgnore->isEnabled());
        saveShot(dialog, "swatwing-safesmart-placeholder.png");
        if (ignoredFirst) {
            dialog->cmdIgnore->click();
            QTRY_VERIFY_WITH_TIMEOUT(!f.engine->safeSmartOpen(), 20000);
        }

        f.helper->send({"title", id, named + " - Chromium"});
        if (!decidedBy.isEmpty()) {
            // The question ends unanswered, and the lists decide.
            QTRY_VERIFY_WITH_TIMEOUT(!f.engine->safeSmartOpen(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(shownDialog() == nullptr, 20000);
            if (closedBy.isEmpty()) {
                QVERIFY(passRun());
                QVERIFY(f.helper->linesStartingWith("close " + id).isEmpty());
            } else {
                QVERIFY(f.helper->waitFor("closed " + id));
            }
        } else if (ignoredFirst) {
            QVERIFY(f.detected(named));
            QVERIFY(passRun());
            QCOMPARE(f.engine->ignoredTitles(), QStringList());
        } else {
            QVERIFY(f.detected(named));
            QTRY_VERIFY_WITH_TIMEOUT(dialog->cmdAddBlackList->isEnabled(), 20000);
            QVERIFY(dialog->cmdAddIgnore->isEnabled());
            QVERIFY2(dialog->lblMsg->text().contains('"' + named + '"'),
                     qPrintable(dialog->lblMsg->text()));
            dialog->cmdAddBlackList->click();
            QVERIFY(f.helper->waitFor("closed " + id));
            QTRY_VERIFY_WITH_TIMEOUT(f.engine->detected().isEmpty(), 20000);
            QVERIFY(passRun());
        }
        // One question in all: none other is waiting for an answer.
        QVERIFY(!f.engine->safeSmartOpen());
        QVERIFY(shownDialog() == nullptr);
        QCOMPARE(f.engine->ignoredTitles().count(named), decidedBy == "Ignore It" ? 1 : 0);
        QCOMPARE(engines.value(0), closedBy);
        QTEST(added, "added");
    }

    // A Firefox pop-up with nothing over it paints only what changes on its page: its picture is
    // taken at once and shows its page.
    void firefoxPopUpIsPictured()
    {
        QVERIFY(engineRunning());
        f.engine->prefs().Smart = false; // no question before the page is on the screen
        QTemporaryDir home;
        QProcess firefox;
        auto end = qScopeGuard([&] { endBrowser(firefox); });
        startFirefox(firefox, home);
        if (QTest::currentTestFailed())
            return;
        const QColor red(0xc0, 0, 0);
        quint32 popUp = 0;
        // A cold start on a loaded machine takes a while.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const DetectedEntry &entry : f.engine->detected().entries()) {
                    if (entry.text == QLatin1String("Red"))
                        popUp = entry.window;
                }
                const std::optional<QRect> rect =
                    popUp ? f.windows->windowRect(popUp) : std::nullopt;
                return rect && screenAt(rect->bottomLeft() + QPoint(10, -10)) == red;
            }(),
            180000);

        f.engine->prefs().Smart = true;
        f.engine->CheckPending = true;
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains("\"Red\""), qPrintable(dialog->lblMsg->text()));
        const QImage picture = dialog->picSS->pixmap().toImage();
        saveShot(dialog, "swatwing-safesmart-firefox.png");
        QVERIFY(showsThePage(picture, red));
        dialog->cmdIgnore->click();
    }

    // Chromium maps a pop-up with an empty frame, its bar over a blank page, and paints the page
    // a moment later, the later the busier the machine. Asked about as they open, under IceWM
    // with every core busy, its pop-ups are each pictured with their page's colour.
    void chromiumPopUpIsPictured()
    {
        constexpr int PopUps = 10;
        QElapsedTimer took;
        took.start();
        QVERIFY(engineRunning());
        QVERIFY2(f.display.replaceWindowManager("icewm"), qPrintable(f.display.errorString()));
        auto openbox = qScopeGuard([&] { f.display.replaceWindowManager("openbox"); });
        const QColor red(0xc0, 0, 0);
        const CpuBurners busy(300); // seconds at most
        QVERIFY(busy.running());
        QTemporaryDir home;
        // The pop-up's page comes from another site than the opener's, as an ad's does. Its
        // title is its own: the Firefox test ignored "Red".
        QTemporaryDir site;
        writePage(site, "red.html",
                  "<html><head><title>Red Deal</title></head>"
                  "<body style=\"background:#c00000\"></body></html>\n");
        HttpFolderServer http;
        QVERIFY2(http.start(site.path()), qPrintable(http.errorString()));
        QProcess chromium;
        auto end = qScopeGuard([&] { endBrowser(chromium); });
        startChromium(chromium, home,
                      QUrl(QStringLiteral("http://127.0.0.1:%1/red.html").arg(http.port())),
                      PopUps);
        if (QTest::currentTestFailed())
            return;
        QStringList blank;
        for (int popUp = 1; popUp <= PopUps; ++popUp) {
            QPointer<frmSafeSmart> dialog;
            // A cold start on a busy machine takes a while.
            QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 180000);
            // The picture shows the page once the browser has painted it.
            const bool pictured = QTest::qWaitFor(
                [&] { return dialog && showsThePage(dialog->picSS->pixmap().toImage(), red); },
                10000);
            QVERIFY(dialog);
            if (!pictured)
                blank.append(QString::number(popUp));
            saveShot(dialog, QStringLiteral("swatwing-safesmart-chromium-%1.png").arg(popUp));
            dialog->cmdClose->click();
        }
        // How busy the machine was, as its load average over the last minute tells.
        QFile loadAverage(QStringLiteral("/proc/loadavg"));
        const QByteArray load = loadAverage.open(QIODevice::ReadOnly)
                                    ? loadAverage.readAll().split(' ').value(0)
                                    : QByteArray("unknown");
        qInfo("%d Chromium pop-ups in %lld ms at a load average of %s", PopUps, took.elapsed(),
              load.constData());
        QVERIFY2(blank.isEmpty(), qPrintable("pictured without their page: pop-ups " +
                                             blank.join(QLatin1String(", "))));
    }
};

// The dialog needs a real X display with a window manager: start it before the application.
int main(int argc, char **argv)
{
    EngineFixture fixture;
    TestDisplay::Options display;
    display.framebufferFile = true; // for a window that paints past the server
    // A scaled desktop is as large in Qt's pixels as any other.
    display.size *= qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    if (!fixture.display.start(display))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (!fixture.startDisplayHelpers())
        return 1;
    TestSafeSmartDialog test(fixture);
    const int result = QTest::qExec(&test, argc, argv);
    fixture.engine.reset();
    return result;
}

#include "tst_safesmartdialog.moc"
