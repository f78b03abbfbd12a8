// tarnbell: polls up to ten POP3 mailboxes and tells of new mail from the tray.
#include "cmailchecker.h"
#include "ctrayshell.h"
#include "datafolder.h"
#include "desktopprompts.h"
#include "terminationwatcher.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnbell"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = DataFolder::resolve(QStringLiteral("tarnbell"), app.arguments());
    if (folder.isEmpty()) {
        qCritical("tarnbell: no data folder");
        return 1;
    }
    // One instance per data folder: a second start ends at once, silently.
    QLockFile lock(folder + QStringLiteral("/tarnbell.lock"));
    if (!lock.tryLock(0))
        return 0;

    cMailChecker checker(folder);
    checker.LoadSettings(qint16(cLanguageTexts::GetLanguage() * 100));
    cTrayShell::writeDefaultSound(folder);
    DesktopPrompts::install();
    cTrayShell shell(checker);
    TerminationWatcher watcher;
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &shell,
                     &cTrayShell::Exit);

    checker.StartCheckCycle();
    checker.UpdateTrayIcons();
    checker.StartTimers();
    return app.exec();
}
