/*
 * Switches popup blocking off and on again in a running PopupEngine, by menu command and by held
 * keys, and checks the tray's state number, icon and texts on the way. Each test builds its own
 * engine over a NoWindows in a temporary folder, starts it and waits for state 2 before it acts.
 * Checks made right after a call cover what the call itself sets; those with a timeout cover what
 * a later tick sets.
 */
#include "nowindows.h"
#include "popupengine.h"
#include "timescale.h"

#include <QTemporaryDir>
#include <QTest>

class TestDisable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.1); }

    void disableCommandShowsDisabledUntilTheNextTick()
    {
        QTemporaryDir dir;
        // Declared before the engine, which goes on reading it: locals are destroyed in reverse,
        // so the engine goes first.
        NoWindows windows;
        PopupEngine engine(windows, dir.path(), dir.filePath("swatwing.ini"));
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(engine.trayState(), 2, 20000);
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"));
        QCOMPARE(engine.tray().stateText(), QStringLiteral("Active"));
        QCOMPARE(engine.tray().icon(), 102);
        QVERIFY(engine.tray().infoVisible());

        engine.mnuOpDisableClick();
        QCOMPARE(engine.tray().icon(), 105);
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Disabled"));
        QCOMPARE(engine.tray().stateText(), QStringLiteral("Disabled"));
        QTRY_COMPARE_WITH_TIMEOUT(engine.tray().tip(), QStringLiteral("Swat Wing is: Idle"), 20000);
        QCOMPARE(engine.tray().icon(), 101);
        QCOMPARE(engine.trayState(), 3);

        // Cleared first, so that the check below proves that switching on sets it.
        engine.CheckPending = false;
        engine.mnuOpDisableClick();
        QVERIFY(engine.CheckPending);
        // Switched on again, the next tick (up to 3 s on) shows the active state.
        QTRY_COMPARE_WITH_TIMEOUT(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"),
                                  20000);
        QVERIFY(!engine.disabled());
    }

    void runEndingWithinOneTickLeavesTheActiveRow()
    {
        QTemporaryDir dir;
        NoWindows windows;
        PopupEngine engine(windows, dir.path(), dir.filePath("swatwing.ini"));
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(engine.trayState(), 2, 20000);

        // What a quick synchronisation does between two ticks: blocking off, a save, on again.
        engine.mnuOpDisableClick();
        engine.BlackListChanged = true;
        engine.SaveListFile(engine.BlackListFile);
        engine.mnuOpDisableClick();
        // Both clicks can fall between two ticks, so the Disabled row of the first may still stand
        // until the next tick replaces it.
        QTRY_COMPARE_WITH_TIMEOUT(engine.tray().stateText(), QStringLiteral("Active"), 20000);
        QCOMPARE(engine.tray().icon(), 102);
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"));

        // A save on its own leaves the tip on the state once it has ended.
        engine.BlackListChanged = true;
        engine.SaveListFile(engine.BlackListFile);
        // Not waited for: the tip has to be right when SaveListFile returns.
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"));
    }

    void controlShiftSwitchesBackOnWhileDisabled()
    {
        QTemporaryDir dir;
        NoWindows windows;
        PopupEngine engine(windows, dir.path(), dir.filePath("swatwing.ini"));
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(engine.trayState(), 2, 20000);
        windows.keys = {true, true};
        QTRY_VERIFY_WITH_TIMEOUT(engine.disabled(), 20000);
        // Still held at the next tick: blocking is on again, and stays on while held.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.disabled(), 20000);
        QCOMPARE(engine.tray().tip(), QStringLiteral("Swat Wing is: Halted"));
        windows.keys = {};
        QTRY_COMPARE_WITH_TIMEOUT(engine.tray().tip(), QStringLiteral("Swat Wing is: Active"),
                                  20000);
        QVERIFY(!engine.disabled());
    }
};

// The engine's ticks need an event loop but no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestDisable)
#include "tst_disable.moc"
