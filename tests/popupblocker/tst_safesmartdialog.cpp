#include "enginefixture.h"
#include "frmsafesmart.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

class TestSafeSmartDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestSafeSmartDialog(EngineFixture &fixture) : f(fixture) {}

private:
    EngineFixture &f;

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

    void showsThePictureAndKeepsTheUsersWindow()
    {
        const quint32 editor = f.open("editor", "Gedit", "Letter - Editor", "500x400");
        QVERIFY(editor);
        QVERIFY(activate(editor));
        QVERIFY(f.open("tiny", "IEFrame", "Tiny - Browser", "200x100"));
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
        QCOMPARE(picture.size(), dialog->picSS->contentsRect().size());
        QVERIFY(dialog->picSS->frameWidth() > 0);
        QCOMPARE(QColor(picture.pixel(5, 5)), QColor(Qt::white));
        QCOMPARE(QColor(picture.pixel(160, 90)), QColor(Qt::white));
        // The user's window keeps the keyboard.
        QTRY_COMPARE_WITH_TIMEOUT(f.windows->activeWindow(), editor, 20000);

        QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots");
        const QString shot =
            QCoreApplication::applicationDirPath() + "/screenshots/swatwing-safesmart.png";
        QVERIFY(dialog->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));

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
        QVERIFY(f.open("small", "IEFrame", "Small - Browser", "200x100"));
        frmSafeSmart *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog()) != nullptr, 20000);
        QVERIFY2(dialog->lblMsg->text().contains("\"Small\""), qPrintable(dialog->lblMsg->text()));
        dialog->close();
        QTRY_VERIFY_WITH_TIMEOUT(!f.engine->safeSmartOpen(), 20000);
        QVERIFY(f.helper->linesStartingWith("close small").isEmpty());
        QVERIFY(!f.engine->ignoredTitles().contains("Small"));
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
