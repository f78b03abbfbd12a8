/*
 * Takes the real main window through minimising and restoring on a separate test display, checking
 * the tray icon and the window's visibility at each step. main hands the test class to
 * runOnTestDisplay, and the test waits for a system tray before it builds the engine and the
 * window.
 */
#include "cnetworkengine.h"
#include "displaytestmain.h"
#include "frm_main.h"
#include "globals.h"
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
    // Set between loading the settings and building the engine, so the load cannot undo it.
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

    // The signal stands in for a click on the icon, so the test covers only what follows the
    // request.
    emit window.tray().restoreRequested();
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible() && !window.isMinimized(), WaitMs);
    window.Unload();
    QVERIFY(!window.tray().inTray());
    resetGlobals();
}

int main(int argc, char **argv)
{
    return runOnTestDisplay<tst_MainWindowTray>(argc, argv, DisplayVariable,
                                                {true, true, QSize(1024, 700)});
}

#include "tst_mainwindowtray.moc"
