#include "caboutbox.h"
#include "cstatuswindow.h"
#include "displaytestmain.h"
#include "popupfixture.h"
#include "titlebarhints.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

namespace {

constexpr char DisplayVariable[] = "CORV_STATUS_WINDOW_DISPLAY";
constexpr int WaitMs = 30000;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(WaitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString hex(WId window)
{
    return QStringLiteral("0x") + QString::number(window, 16);
}

// "Normal" or "Iconic", as the window manager holds the window.
QString wmState(WId window)
{
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    return state
        .match(run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), hex(window), QStringLiteral("WM_STATE")}))
        .captured(1);
}

// How the window manager holds a window: its ICCCM state, whether the server shows it, whether
// it is hidden and whether it is the topmost managed window.
QStringList viewState(WId window)
{
    const QString netState = run(QStringLiteral("xprop"), {QStringLiteral("-id"), hex(window),
                                                           QStringLiteral("_NET_WM_STATE")});
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex(window)});
    const QStringList stacking =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                      QStringLiteral("_NET_CLIENT_LIST_STACKING")})
            .section(u'#', 1)
            .split(u',', Qt::SkipEmptyParts);
    static const QRegularExpression mapped(QStringLiteral("Map State: (\\w+)"));
    return {wmState(window), mapped.match(info).captured(1),
            netState.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")) ? QStringLiteral("hidden")
                                                                      : QStringLiteral("shown"),
            !stacking.isEmpty() && stacking.last().trimmed() == hex(window)
                ? QStringLiteral("on top")
                : QStringLiteral("below")};
}

// Asks `read` until it answers `wanted` or the wait is over; its last answer. Each answer takes
// programs run on the display, which QTRY_COMPARE would count as no time at all.
template <typename Read, typename Value> Value poll(Read read, const Value &wanted)
{
    Value value = read();
    for (const QDeadlineTimer deadline(WaitMs); value != wanted && !deadline.hasExpired();
         value = read())
        QTest::qWait(50); // polling interval
    return value;
}

WId keyboardFocus()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
        .trimmed()
        .toULongLong();
}

} // namespace

// The status window and the About box on a display with a window manager, where a window can be
// minimized and covered, and where only the window manager says whether it is back in view.
class TestStatusWindowX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // Both windows have a close box and no minimise or maximise button.
    void titleBarHasTheCloseBoxOnly_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Status") << "Status";
        QTest::newRow("About ...") << "About ...";
    }
    void titleBarHasTheCloseBoxOnly()
    {
        QFETCH(QString, window);
        MailCheckerFixture fixture;
        const cMailChecker &checker = fixture.start();
        std::unique_ptr<QWidget> shown;
        if (window == QLatin1String("Status"))
            shown = std::make_unique<cStatusWindow>(checker);
        else
            shown = std::make_unique<cAboutBox>(checker.Texts());
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get(), WaitMs));
        QCOMPARE(shown->windowTitle(), window);
        QCOMPARE(titleBarHints(shown->winId()), QStringLiteral("title close"));
    }

    // Minimized while the user reads a message, the window comes back with new mail, in front,
    // with that message still open and picked, and the keyboard still where the user types.
    void minimizedWindowComesBackWithItsTreeOpen()
    {
        PopUpFixture popUp;
        popUp.announceFirstMessage();
        cTrayShell &shell = popUp.shell();
        const QPointer<cStatusWindow> status = shell.statusWindow();
        QVERIFY(status);
        QVERIFY(QTest::qWaitForWindowExposed(status.get(), WaitMs));
        QTreeWidgetItem *mailbox = status->tree()->topLevelItem(0);
        QTreeWidgetItem *fresh = mailbox->child(0);
        mailbox->setExpanded(true);
        fresh->setExpanded(true);
        fresh->child(0)->setExpanded(true);
        status->tree()->setCurrentItem(fresh->child(0)->child(2));

        QLineEdit typing;
        typing.setGeometry(status->geometry().adjusted(-40, -40, 40, 40));
        typing.show();
        QVERIFY(QTest::qWaitForWindowActive(&typing, WaitMs));
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowminimize"), hex(status->winId())}) == 0);
        const QString iconic = QStringLiteral("Iconic");
        QCOMPARE(poll([&] { return wmState(status->winId()); }, iconic), iconic);

        popUp.announceSecondMessage();
        QCOMPARE(shell.statusWindow(), status.get());
        const QStringList inFront = {QStringLiteral("Normal"), QStringLiteral("IsViewable"),
                                     QStringLiteral("shown"), QStringLiteral("on top")};
        QCOMPARE(poll([&] { return viewState(status->winId()); }, inFront), inFront);
        QCOMPARE(keyboardFocus(), typing.winId());

        mailbox = status->tree()->topLevelItem(0);
        fresh = mailbox->child(0);
        QVERIFY(mailbox->isExpanded());
        QVERIFY(fresh->isExpanded());
        QCOMPARE(childTexts(fresh),
                 (QStringList{QStringLiteral("Message 2"), QStringLiteral("Message 1")}));
        QVERIFY(!fresh->child(0)->isExpanded());
        QVERIFY(fresh->child(1)->isExpanded());
        QCOMPARE(status->tree()->currentItem(), fresh->child(1)->child(2));
    }
};

int main(int argc, char **argv)
{
    return runOnTestDisplay<TestStatusWindowX>(argc, argv, DisplayVariable);
}

#include "tst_statuswindowx.moc"
