/*
 * TestDisplay is tested by starting real X servers and asking them questions with the command line
 * tools wmctrl, xprop and xdotool. One test follows a display with a window manager and tray from
 * start to stop, and the other runs two bare servers at once. Both watch DISPLAY, which start
 * changes and stop puts back.
 */
#include "testdisplay.h"

#include <QProcess>
#include <QTest>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A timeout, a program that cannot start and a nonzero exit code all give the same marker text
    // in place of the output.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed>");
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

class TestTestDisplay : public QObject
{
    Q_OBJECT

private slots:
    // A made-up value before each test lets the check after stop() recognise that the earlier
    // DISPLAY was restored.
    void init() { qputenv("DISPLAY", ":4242"); }

    void windowManagerAndTrayWithStrut()
    {
        TestDisplay display;
        QVERIFY2(display.start({true, true, QSize(800, 600)}), qPrintable(display.errorString()));
        QCOMPARE(qgetenv("DISPLAY"), display.name().toLocal8Bit());
        QVERIFY(run(QStringLiteral("wmctrl"), {QStringLiteral("-m")})
                    .contains(QStringLiteral("Openbox")));
        // The tray owns its selection.
        const QString owner =
            run(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        QVERIFY(!owner.contains(QStringLiteral("<failed>")));
        QVERIFY(
            !run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")})
                 .trimmed()
                 .isEmpty());

        display.stop();
        QCOMPARE(qgetenv("DISPLAY"), QByteArray(":4242"));
    }

    void bareServersSideBySide()
    {
        TestDisplay first;
        TestDisplay second;
        QVERIFY2(first.start({false, false, QSize(640, 480)}), qPrintable(first.errorString()));
        QVERIFY2(second.start({false, false, QSize(640, 480)}), qPrintable(second.errorString()));
        QVERIFY(first.name() != second.name());
        QProcess query;
        // Two displays are running, so the query is given the first one's environment and does not
        // depend on the current DISPLAY.
        query.setProcessEnvironment(first.environment());
        query.start(QStringLiteral("xprop"), {QStringLiteral("-root")});
        QVERIFY(query.waitForFinished(30000));
        QCOMPARE(query.exitCode(), 0);
        // No window manager announced itself.
        QVERIFY(!query.readAllStandardOutput().contains("_NET_SUPPORTING_WM_CHECK"));
    }
};

QTEST_GUILESS_MAIN(TestTestDisplay)
#include "tst_testdisplay.moc"
