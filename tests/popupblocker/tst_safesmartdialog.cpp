#include "enginefixture.h"
#include "frmaddpopup.h"
#include "frmoptions.h"
#include "frmsafesmart.h"
#include "listcommands.h"
#include "screenshotpath.h"
#include "titlebarhints.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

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

    // Each test leaves no question and no window behind.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<frmSafeSmart *>(w))
                dialog->close();
        }
        for (const QString &id : std::as_const(m_opened))
            f.helper->destroy(id);
        m_opened.clear();
        QTRY_VERIFY_WITH_TIMEOUT(f.engine->detected().isEmpty(), 20000);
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
        const QPoint place = f.windows->windowRect(lower)->topLeft();
        QVERIFY(EngineFixture::xdotool({"windowmove", QString::number(upper),
                                        QString::number(place.x()), QString::number(place.y())}));
        const auto screenAt = [place] {
            return QColor(QGuiApplication::primaryScreen()
                              ->grabWindow(0, place.x() + 100, place.y() + 50, 1, 1)
                              .toImage()
                              .pixel(0, 0));
        };
        QTRY_COMPARE_WITH_TIMEOUT(screenAt(), QColor(0, 0, 0xc0), 20000);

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

    // Swatwing's dialogs have a title bar without buttons: the question and Add PopUp have none
    // besides their own, Preferences has OK and Cancel.
    void dialogsLeaveTheTitleBarButtonsOut_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Safe Smart!") << "Safe Smart!";
        QTest::newRow("Add PopUp") << "Add PopUp";
        QTest::newRow("Preferences") << "Preferences";
    }
    void dialogsLeaveTheTitleBarButtonsOut()
    {
        QFETCH(QString, dialog);
        ListCommands commands(*f.engine);
        bool preferencesOK = false;
        std::unique_ptr<QWidget> shown;
        if (dialog == QLatin1String("Safe Smart!")) {
            // Asked about no window, it shows without a picture.
            shown = std::make_unique<frmSafeSmart>(*f.windows, 0, "Tiny", [](int) {});
        } else if (dialog == QLatin1String("Add PopUp")) {
            shown = std::make_unique<frmAddPopUp>(commands, QString(), true);
            shown->show();
        } else {
            shown = std::make_unique<frmOptions>(f.engine->prefs(), false, preferencesOK);
            shown->show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get(), 20000));
        QCOMPARE(shown->windowTitle(), dialog);
        QCOMPARE(titleBarHints(shown->winId()), QStringLiteral("title"));
    }

    // A browser shows "about:blank" until the page names itself: an answer given before then
    // puts nothing into a list, and the question about the window is asked once.
    void placeholderGoesIntoNoList_data()
    {
        QTest::addColumn<bool>("ignoredFirst"); // "Ignore It" before the page names itself
        QTest::addColumn<QString>("named");     // the page's own title
        QTest::addColumn<QStringList>("added");
        QTest::newRow("added to the black list once named")
            << false << "Cheap Flights" << QStringList{"Cheap Flights"};
        QTest::newRow("ignored while blank") << true << "Cheap Hotels" << QStringList{};
    }
    void placeholderGoesIntoNoList()
    {
        QFETCH(bool, ignoredFirst);
        QFETCH(QString, named);
        QVERIFY(engineRunning());
        QStringList added; // to the black and the exclusion list
        QObject listening;
        QObject::connect(
            f.engine.get(), &PopupEngine::titleAdded, &listening,
            [&](const TitleList *list, qsizetype index) { added.append(list->at(index).text); });
        const QString id = ignoredFirst ? "blankIgnored" : "blankAdded";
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
        QVERIFY(f.detected(named));
        if (ignoredFirst) {
            QVERIFY(passRun());
            QVERIFY(f.helper->linesStartingWith("close " + id).isEmpty());
            QCOMPARE(f.engine->ignoredTitles(), QStringList());
        } else {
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
        QTEST(added, "added");
    }
};

// The dialog needs a real X display with a window manager: start it before the application.
int main(int argc, char **argv)
{
    EngineFixture fixture;
    if (!fixture.display.start())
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
