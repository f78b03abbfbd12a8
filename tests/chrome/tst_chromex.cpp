#include "cskin.h"
#include "globals.h"
#include "lightswidget.h"
#include "mainwindowstub.h"
#include "screenshotpath.h"
#include "skinbutton.h"
#include "testdisplay.h"
#include "trayicon.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const char *const DisplayVariable = "CORV_CHROME_DISPLAY";
const char *const BareVariable = "CORV_CHROME_BARE";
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

// Counts the mouse presses the application has handed to its windows.
class PressCounter : public QObject
{
public:
    PressCounter() { qApp->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
            ++presses;
        return false;
    }
};

// Presses the left button at a point of the screen, moves by the offset in steps, releases.
// The steps wait until the application has handled the press: a press it reads together with
// the first step starts the window manager's move or resize from the moved point.
bool drag(const QPoint &from, const QPoint &by)
{
    auto at = [](const QPoint &p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()),
                           QString::number(p.y())};
    };
    PressCounter counter;
    if (!xdotool(at(from)) || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    bool moved = QTest::qWaitFor([&counter] { return counter.presses > 0; }, WaitMs);
    for (int step = 1; moved && step <= 10; ++step) {
        QTest::qWait(30);
        moved = xdotool(at(from + by * step / 10));
    }
    QTest::qWait(100);
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}) && moved;
}

// The X window of a top-level widget: QWidget::winId() keeps an old number when a change of
// flags has made Qt create the window again.
quint64 xWindow(const QWidget &window)
{
    return window.windowHandle() ? window.windowHandle()->winId() : 0;
}

// The window's states as xprop prints them.
QString netWmState(const QWidget &window)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(xWindow(window)),
                                         QStringLiteral("_NET_WM_STATE")});
}

bool hasBothMiniStates(const QString &states)
{
    return states.contains(QLatin1String("_NET_WM_STATE_ABOVE")) &&
           states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"));
}

bool hasNoMiniState(const QString &states)
{
    return !states.isEmpty() && !states.contains(QLatin1String("_NET_WM_STATE_ABOVE")) &&
           !states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"));
}

// The window manager's client windows from the bottom of the stack to the top.
QList<quint64> stackingOrder()
{
    const QString text =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> windows;
    for (const QString &id : text.section(QLatin1Char('#'), 1).split(QLatin1Char(',')))
        windows.append(id.trimmed().toULongLong(nullptr, 0));
    return windows;
}

} // namespace

// The chrome on a real X display with openbox and a tray: the frameless window moved and sized, a
// maximised skinned window in the work area, the tray icon docked. Run once more on a display
// without a window manager for the move.
class tst_ChromeX : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titleBarDragMovesTheWindow();
    void edgeDragResizesToTheMinimum();
    void maximisedSkinnedWindowFillsTheWorkArea();
    void skinsOffKeepsTheTitleBarOnScreen();
    void trayIconDocks();
    void miniWindowStaysOnTopOffTheTaskbar_data();
    void miniWindowStaysOnTopOffTheTaskbar();

private:
    static bool bare() { return qEnvironmentVariableIsSet(BareVariable); }
    void showSkinned();

    std::unique_ptr<MainWindowStub> m_window;
};

void tst_ChromeX::init()
{
    resetGlobals();
    globals().Skinning = true;
    m_window = std::make_unique<MainWindowStub>();
}

void tst_ChromeX::cleanup()
{
    m_window.reset();
    resetGlobals();
}

void tst_ChromeX::showSkinned()
{
    QVERIFY(m_window->skin().Status());
    m_window->resize(700, 300);
    m_window->move(100, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::qWait(200);
}

void tst_ChromeX::titleBarDragMovesTheWindow()
{
    showSkinned();
    const QPoint start = m_window->frameGeometry().topLeft();
    const QPoint onTitle = m_window->skinButton(SkinSheet::TitleBar).mapToGlobal(QPoint(120, 12));
    QVERIFY(drag(onTitle, QPoint(100, 50)));
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_window->frameGeometry().topLeft() - start - QPoint(100, 50)).manhattanLength() <= 4,
        WaitMs);
    const QPoint moved = m_window->frameGeometry().topLeft() - start;
    QVERIFY2(qAbs(moved.x() - 100) <= 2 && qAbs(moved.y() - 50) <= 2,
             qPrintable(QStringLiteral("moved by %1, %2").arg(moved.x()).arg(moved.y())));
}

void tst_ChromeX::edgeDragResizesToTheMinimum()
{
    if (bare())
        QSKIP("sizing is the window manager's");
    showSkinned();
    const QPoint corner =
        m_window->mapToGlobal(QPoint(m_window->width() - 2, m_window->height() - 2));
    QVERIFY(drag(corner, QPoint(60, 40)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(760, 340), WaitMs);
    const QPoint again =
        m_window->mapToGlobal(QPoint(m_window->width() - 2, m_window->height() - 2));
    QVERIFY(drag(again, QPoint(-600, -300)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(561, 67), WaitMs);
}

void tst_ChromeX::maximisedSkinnedWindowFillsTheWorkArea()
{
    if (bare())
        QSKIP("needs a window manager and a tray");
    showSkinned();
    const QString workArea =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    const QRegularExpressionMatch area =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(workArea);
    QVERIFY2(area.hasMatch(), qPrintable(workArea));
    const QRect expected(area.captured(1).toInt(), area.captured(2).toInt(),
                         area.captured(3).toInt(), area.captured(4).toInt());
    QVERIFY(expected.height() < 800); // the tray's strut
    m_window->showMaximized();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frameGeometry(), expected, WaitMs);
}

void tst_ChromeX::skinsOffKeepsTheTitleBarOnScreen()
{
    if (bare())
        QSKIP("the title bar is the window manager's");
    showSkinned();
    m_window->move(100, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frameGeometry().topLeft(), QPoint(100, 0), WaitMs);
    const QSize size = m_window->size();
    m_window->skin().setStatus(false);
    // The frame starts where the bare window did; the client area is below its title bar.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible() && m_window->geometry().y() > 0, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frameGeometry().topLeft(), QPoint(100, 0), WaitMs);
    QCOMPARE(m_window->size(), size);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 screenshotPath("x-skins-off-root.png")});
}

void tst_ChromeX::trayIconDocks()
{
    if (bare())
        QSKIP("needs a tray");
    showSkinned();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->tray().inTray(), WaitMs);
    QCOMPARE(m_window->tray().state().tip(), QStringLiteral("Corvalen"));
    QTest::qWait(500);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 screenshotPath("x-tray-root.png")});
}

void tst_ChromeX::miniWindowStaysOnTopOffTheTaskbar_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned") << true;
    QTest::newRow("normal") << false;
}

void tst_ChromeX::miniWindowStaysOnTopOffTheTaskbar()
{
    if (bare())
        QSKIP("the window states are the window manager's");
    QFETCH(bool, skinned);
    m_window->skin().setStatus(skinned);
    m_window->resize(700, 300);
    m_window->move(100, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY2_WITH_TIMEOUT(hasNoMiniState(netWmState(*m_window)),
                              qPrintable(netWmState(*m_window)), WaitMs);

    m_window->ToggleWindow();
    QVERIFY(m_window->isMini());
    QTRY_VERIFY2_WITH_TIMEOUT(hasBothMiniStates(netWmState(*m_window)),
                              qPrintable(netWmState(*m_window)), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), MainWindowStub::MiniSize, WaitMs);

    // A window opened later over it, and activated, stays below it.
    QWidget later;
    later.setWindowTitle(QStringLiteral("later"));
    later.setGeometry(QRect(m_window->frameGeometry().topLeft() - QPoint(40, 40), QSize(300, 200)));
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    later.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &later, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().contains(xWindow(later)), WaitMs);
    const QList<quint64> order = stackingOrder();
    QVERIFY2(
        order.indexOf(xWindow(*m_window)) > order.indexOf(xWindow(later)),
        qPrintable(run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})));
    if (skinned)
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           screenshotPath("x-mini-window.png")});

    m_window->ToggleWindow();
    QVERIFY(!m_window->isMini());
    QTRY_VERIFY2_WITH_TIMEOUT(hasNoMiniState(netWmState(*m_window)),
                              qPrintable(netWmState(*m_window)), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(700, 300), WaitMs);
    QCOMPARE(bool(m_window->windowFlags() & Qt::FramelessWindowHint), skinned);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty(DisplayVariable)) {
        // The parent: the displays, and the tests run on each in a process of their own.
        QCoreApplication app(argc, argv);
        int failures = 0;
        for (bool withWindowManager : {true, false}) {
            TestDisplay display;
            if (!display.start({withWindowManager, withWindowManager, QSize(1280, 800)})) {
                qWarning("%s", qPrintable(display.errorString()));
                return 1;
            }
            QProcessEnvironment bare;
            if (!withWindowManager)
                bare.insert(QString::fromLatin1(BareVariable), QStringLiteral("1"));
            // Within the test's own time-out for both displays, also on a loaded machine.
            failures += display.runSelf(DisplayVariable, 420000, bare);
        }
        return failures;
    }
    QApplication app(argc, argv);
    tst_ChromeX test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chromex.moc"
