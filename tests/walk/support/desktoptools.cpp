/*
 * Drives the desktop from a test by starting command line programs and waiting for them with the
 * event loop running. The click, the property query and the screen picture go through run, which
 * reports success apart from the output; grab alone stays inside Qt and paints the widget itself.
 */
#include "desktoptools.h"

#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace DesktopTools {

QString run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    // The event loop runs meanwhile: the program may be talking to this process.
    const bool ran =
        QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 60000) &&
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    // Success is passed separately because a program may succeed and print nothing, as a click
    // does.
    if (ok)
        *ok = ran;
    return ran ? QString::fromLocal8Bit(process.readAllStandardOutput()) : QString();
}

bool click(const QPoint &screenPosition, int button, int count)
{
    bool ok = false;
    // With a count of 2 the pointer moves once and two clicks follow 80 ms apart.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(screenPosition.x()),
         QString::number(screenPosition.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
         QString::number(count), QStringLiteral("--delay"), QStringLiteral("80"),
         QString::number(button)},
        &ok);
    return ok;
}

QString windowProperty(const QWidget &window, const QString &property)
{
    // The native window of this moment: a change of flags makes a new one.
    if (!window.windowHandle())
        return QString();
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), QString::number(window.windowHandle()->winId()), property})
        .trimmed();
}

bool screenshot(const QString &folder, const QString &name)
{
    bool ok = false;
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QDir(folder).filePath(name)}, &ok);
    return ok;
}

bool grab(QWidget &widget, const QString &folder, const QString &name)
{
    // The widget is rendered by Qt, so windows lying over it do not show in the picture.
    return widget.grab().save(QDir(folder).filePath(name));
}

} // namespace DesktopTools
