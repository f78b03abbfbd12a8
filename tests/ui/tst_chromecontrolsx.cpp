#include "chromecontrols.h"
#include "cnetworkengine.h"
#include "displaytestmain.h"
#include "frm_main.h"
#include "globals.h"
#include "lightswidget.h"
#include "miniwindow.h"
#include "netwmstate.h"
#include "screenshotpath.h"
#include "skinbutton.h"
#include "trayicon.h"
#include "traymenu.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

constexpr char DisplayVariable[] = "CORV_CHROME_CONTROLS_DISPLAY";
constexpr int WaitMs = 20000;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool clickAt(const QPoint &at, int button, int repeat)
{
    return xdotool(
               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                    QString::number(button)});
}

// The window's states as xprop prints them: the native window, which a change of flags makes
// anew.
QString netWmState(const QWidget &window)
{
    if (!window.windowHandle())
        return {};
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), QString::number(window.windowHandle()->winId()),
                QStringLiteral("_NET_WM_STATE")});
}

// Where X shows a window's top left corner; nothing when xwininfo cannot tell.
std::optional<QPoint> xPosition(const QWidget &widget)
{
    const QString info =
        run(QStringLiteral("xwininfo"),
            {QStringLiteral("-id"), QString::number(widget.windowHandle()->winId())});
    const QRegularExpressionMatch x =
        QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(info);
    const QRegularExpressionMatch y =
        QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(info);
    if (!x.hasMatch() || !y.hasMatch())
        return std::nullopt;
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
}

// Where the tray icon lies on the screen. The tray reparents the icon's window without telling
// Qt, whose rectangle then counts from the tray's corner: X knows better.
QRect onScreen(const QRect &icon)
{
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->inherits("QSystemTrayIconSys") || !widget->windowHandle())
            continue;
        if (const std::optional<QPoint> at = xPosition(*widget))
            return QRect(*at, icon.size());
    }
    return icon;
}

// A right click on the tray icon, again while the menu does not open: a click that comes while
// the window manager still ends the last popup's grab is lost.
bool rightClickOpens(const QPoint &icon, const QMenu &menu)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!clickAt(icon, 3, 1))
            return false;
        if (QTest::qWaitFor([&menu] { return menu.isVisible(); }, 4000))
            return true;
    }
    return false;
}

// Takes a picture of the whole screen; true when the widget's middle shows in it as the widget
// paints itself.
bool showsOnScreen(QWidget &widget, const QString &path)
{
    widget.repaint();
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), path});
    const QImage screen(path);
    const QPoint middle(widget.width() / 2, widget.height() / 2);
    return !screen.isNull() &&
           screen.pixel(widget.mapToGlobal(middle)) == widget.grab().toImage().pixel(middle);
}

QStringList entries(const QMenu &menu)
{
    QStringList visible;
    for (const QAction *action : menu.actions()) {
        if (action->isVisible())
            visible.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return visible;
}

// Counts the left presses a widget gets, ahead of its other filters.
class PressCounter : public QObject
{
public:
    PressCounter(QWidget &widget, int &presses) : m_presses(presses)
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ++m_presses;
        return false;
    }

private:
    int &m_presses;
};

} // namespace

// The chrome where only a window manager and a tray show it: the mini window kept on top, the
// tray icon's menu and double-click, all by real clicks.
class tst_ChromeControlsX : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lightsDoubleClickMakesAMiniWindowOnTop();
    void trayIconMenuAndDoubleClick();
    void titleBarDoubleClickMaximises();
    void titleBarTapLeavesNoMove();
    void maximiseButtonMaximisesAndRestores();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
};

void tst_ChromeControlsX::init()
{
    resetGlobals();
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    globals().AutoConnect = false;
    globals().Skinning = true;
    m_engine = std::make_unique<cNetworkEngine>();
    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->Load();
    m_window->resize(760, 520);
    m_window->move(80, 60);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_ChromeControlsX::cleanup()
{
    m_window.reset();
    m_engine.reset();
    resetGlobals();
}

void tst_ChromeControlsX::lightsDoubleClickMakesAMiniWindowOnTop()
{
    m_window->ShowScreen(frm_Main::DownloadScreen);
    QTest::qWait(300);
    const QSize size = m_window->size();
    const QWidget *lights = m_window->findChild<LightsWidget *>();
    // A double-click that comes while the window manager still takes on the window's new
    // native window is lost: click again while the screen stays.
    const auto doubleClickLightsInto = [&](int screen) {
        for (int attempt = 0; attempt < 3 && m_window->CurrentScreen() != screen; ++attempt) {
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            if (!clickAt(lights->mapToGlobal(QPoint(20, 8)), 1, 2))
                return false;
            (void)QTest::qWaitFor([&] { return m_window->CurrentScreen() == screen; }, 10000);
        }
        return m_window->CurrentScreen() == screen;
    };
    QVERIFY(doubleClickLightsInto(frm_Main::MiniScreen));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(MiniWindow::Width, 26), WaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(netWmState(*m_window).contains(QLatin1String("_NET_WM_STATE_ABOVE")),
                              qPrintable(netWmState(*m_window)), WaitMs);
    // The strip shows on the screen once X has its pixels.
    QVERIFY(QTest::qWaitFor(
        [this] {
            return showsOnScreen(*m_window,
                                 screenshotPath(QStringLiteral("chrome-x-mini-window.png")));
        },
        WaitMs));

    QVERIFY(doubleClickLightsInto(frm_Main::DownloadScreen));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), size, WaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(!netWmState(*m_window).contains(QLatin1String("_NET_WM_STATE_ABOVE")),
                              qPrintable(netWmState(*m_window)), WaitMs);
}

void tst_ChromeControlsX::trayIconMenuAndDoubleClick()
{
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), WaitMs);
    m_engine->statsTick();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->tray().inTray(), WaitMs);
    // The tray docks the icon first and moves it to its place at the foot of the screen next.
    const auto iconCentre = [this] { return onScreen(m_window->tray().geometry()).center(); };
    QTRY_VERIFY2_WITH_TIMEOUT(
        !m_window->tray().geometry().isEmpty() && iconCentre().y() > 600,
        qPrintable(QStringLiteral("%1, %2").arg(iconCentre().x()).arg(iconCentre().y())), WaitMs);
    TrayMenu &tray = m_window->findChild<ChromeControls *>()->trayMenu();
    const QPoint icon = iconCentre();

    QVERIFY(rightClickOpens(icon, tray.mnuPopup()));
    QCOMPARE(entries(tray.mnuPopup()), QStringList({"Options Window", "Minimize", "-", "&Exit"}));
    tray.mnuPopup().close();

    m_window->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), WaitMs);
    QVERIFY(rightClickOpens(icon, tray.mnuPopup()));
    QCOMPARE(entries(tray.mnuPopup()), QStringList({"Restore", "-", "&Exit"}));
    QVERIFY(QTest::qWaitForWindowExposed(&tray.mnuPopup()));
    tray.mnuPopup().repaint();
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 screenshotPath("chrome-x-tray-menu.png")});
    tray.mnuPopup().close();
    QTRY_VERIFY_WITH_TIMEOUT(!tray.mnuPopup().isVisible(), WaitMs);

    QVERIFY(clickAt(icon, 1, 2));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible() && !m_window->isMinimized(), WaitMs);
}

void tst_ChromeControlsX::titleBarDoubleClickMaximises()
{
    const QWidget &titleBar = m_window->skinButton(SkinSheet::TitleBar);
    QVERIFY(clickAt(titleBar.mapToGlobal(QPoint(100, 12)), 1, 2));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isMaximized(), WaitMs);
}

void tst_ChromeControlsX::titleBarTapLeavesNoMove()
{
    QWidget &titleBar = m_window->skinButton(SkinSheet::TitleBar);
    int presses = 0;
    PressCounter counter(titleBar, presses);
    const QPoint grip = titleBar.mapToGlobal(QPoint(100, 12));
    // Read from X: Qt learns of a move the window manager makes only once it ends.
    const std::optional<QPoint> placed = xPosition(*m_window);
    QVERIFY(placed);
    // Pressed and released back to back, as a touchpad tap is.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(grip.x()),
                     QString::number(grip.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(presses, 1, WaitMs);
    // Whatever the press asked of the window manager, it has seen to it once it answers a
    // later request of ours.
    NetWmState::setStates(*m_window, {NetWmState::SkipPager}, true);
    QTRY_VERIFY_WITH_TIMEOUT(netWmState(*m_window).contains(QLatin1String(NetWmState::SkipPager)),
                             WaitMs);
    // The pointer goes on with no button held: the window stays where it is.
    for (int step = 1; step <= 5; ++step) {
        const QPoint to = grip + QPoint(40 * step, 30 * step);
        QVERIFY(xdotool(
            {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())}));
        QTest::qWait(200);
        QCOMPARE(xPosition(*m_window).value_or(QPoint(-1, -1)), *placed);
    }
}

void tst_ChromeControlsX::maximiseButtonMaximisesAndRestores()
{
    const QRect normal = m_window->frameGeometry();
    const QWidget &maximise = m_window->skinButton(SkinSheet::Title3);
    QVERIFY(clickAt(maximise.mapToGlobal(maximise.rect().center()), 1, 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->frameGeometry().width() > normal.width(), WaitMs);
    QVERIFY(m_window->isMaximized());
    // The window manager keeps the state: it is the one that brings the window back.
    QTest::qWait(500); // a state flip would have come by now
    QVERIFY2(netWmState(*m_window).contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ")),
             qPrintable(netWmState(*m_window)));

    QVERIFY(clickAt(maximise.mapToGlobal(maximise.rect().center()), 1, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frameGeometry(), normal, WaitMs);
    QVERIFY(!m_window->isMaximized());
}

int main(int argc, char **argv)
{
    return runOnTestDisplay<tst_ChromeControlsX>(argc, argv, DisplayVariable,
                                                 {true, true, QSize(1024, 700)});
}

#include "tst_chromecontrolsx.moc"
