#include "displaytestmain.h"
#include "globals.h"
#include "mainwindowstub.h"
#include "screenshotpath.h"
#include "trayicon.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const char *const DisplayVariable = "CORV_TRAY_DISPLAY";
constexpr int WaitMs = 20000;

// The tray icon's own window sits inside a tray's window: its parent is not the root.
bool iconDocked()
{
    const auto widgets = QApplication::topLevelWidgets();
    const auto icon = std::find_if(widgets.cbegin(), widgets.cend(), [](const QWidget *w) {
        return w->objectName() == QLatin1String("QSystemTrayIconSys");
    });
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (icon == widgets.cend() || !x11)
        return false;
    xcb_connection_t *c = x11->connection();
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t((*icon)->winId())), nullptr);
    const bool docked = tree && tree->parent != tree->root;
    std::free(tree);
    return docked;
}

} // namespace

// The tray icon under a real tray that goes away and comes back: docked, gone with the tray
// while its state is kept, and back in the new tray within two ticks.
class tst_TrayRestart : public QObject
{
    Q_OBJECT

private slots:
    void iconReturnsToARestartedTray();
};

void tst_TrayRestart::iconReturnsToARestartedTray()
{
    TestDisplay tray;
    tray.attach({true, true, QSize(1024, 600)});
    QVERIFY2(tray.startTray(), qPrintable(tray.errorString()));
    resetGlobals();
    MainWindowStub window;
    window.resize(700, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.tray().inTray() && iconDocked(), WaitMs);

    tray.stopTray();
    QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!window.tray().inTray(), WaitMs);
    QVERIFY(window.tray().state().shown());
    QCOMPARE(window.tray().state().tip(), QStringLiteral("Corvalen"));

    int ticks = 0;
    connect(&window.tick(), &QTimer::timeout, this, [&ticks] { ++ticks; });
    QVERIFY2(tray.startTray(), qPrintable(tray.errorString()));
    ticks = 0;
    QTRY_VERIFY_WITH_TIMEOUT(window.tray().inTray() && iconDocked(), WaitMs);
    QVERIFY2(ticks <= 2, qPrintable(QStringLiteral("back after %1 ticks").arg(ticks)));
    QTest::qWait(300); // lets the tray paint the icon for the screenshot
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 screenshotPath("x-tray-restarted.png")});
}

int main(int argc, char **argv)
{
    return runOnTestDisplay<tst_TrayRestart>(argc, argv, DisplayVariable,
                                             {true, false, QSize(1024, 600)}, 840000);
}

#include "tst_trayrestart.moc"
