#include "cnetworkengine.h"
#include "frm_main.h"
#include "globals.h"
#include "testdisplay.h"
#include "trayicon.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr char DisplayVariable[] = "CORV_TRAY_TEST_DISPLAY";
constexpr int WaitMs = 20000;

} // namespace

// Minimising the main window under a real window manager with a tray: only the tray icon
// stays, and the icon brings the window back.
class tst_MainWindowTray : public QObject
{
    Q_OBJECT

private slots:
    void minimisingLeavesOnlyTheTrayIcon();
};

void tst_MainWindowTray::minimisingLeavesOnlyTheTrayIcon()
{
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), WaitMs);
    resetGlobals();
    QTemporaryDir home;
    cNetworkEngine::loadSettings(home.path());
    globals().AutoConnect = false;
    cNetworkEngine engine;
    frm_Main window(engine);
    window.Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    engine.statsTick();
    QTRY_VERIFY_WITH_TIMEOUT(window.tray().inTray(), WaitMs);

    window.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), WaitMs);
    QVERIFY(window.tray().inTray());

    emit window.tray().restoreRequested();
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible() && !window.isMinimized(), WaitMs);
    window.Unload();
    QVERIFY(!window.tray().inTray());
    resetGlobals();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty(DisplayVariable)) {
        // The parent: a display with a window manager and a tray; the test runs on it in a
        // process of its own.
        QCoreApplication app(argc, argv);
        TestDisplay display;
        if (!display.start({true, true, QSize(1024, 700)})) {
            qWarning("%s", qPrintable(display.errorString()));
            return 1;
        }
        return display.runSelf(DisplayVariable, 240000);
    }
    QApplication app(argc, argv);
    tst_MainWindowTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowtray.moc"
