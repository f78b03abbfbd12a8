// tarnbell: polls up to ten POP3 mailboxes and tells of new mail from the tray.
#include "clanguagetexts.h"
#include "cmailchecker.h"
#include "ctarnbellini.h"
#include "ctrayshell.h"
#include "datafolder.h"
#include "desktopprompts.h"
#include "folderrefusal.h"
#include "terminationwatcher.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnbell"));
    QApplication::setQuitOnLastWindowClosed(false);
    DesktopPrompts::install();
    DataFolder::Problem unmade;
    const QString folder = DataFolder::resolve(QStringLiteral("tarnbell"), app.arguments(), unmade);
    if (folder.isEmpty())
        return FolderRefusal::tell(QStringLiteral("Tarnbell"), unmade);
    // Caught before the lock, so that a stop ends the start's wait for it; as before start-up
    // writes anything (older passwords moved, built-in files copied), a stop waits for the event
    // loop: those saves finish and the program then ends in order.
    TerminationWatcher watcher;
    // One instance per data folder: a second start ends at once, silently. The passwords of
    // secrets.ini are read at start as the settings are, and written back with them.
    const cTarnbellIni settings(folder);
    const DataFolder::Lock lock = DataFolder::lock(
        folder, QStringLiteral("tarnbell"),
        {.settings = {settings.iniPath(), settings.secretsPath()},
         .others = cLanguageTexts::copiesIn(folder) << settings.defaultSoundFile()});
    if (lock.state == DataFolder::Lock::State::InUse)
        return 0;
    if (lock.state != DataFolder::Lock::State::Held)
        return FolderRefusal::tell(QStringLiteral("Tarnbell"), lock.problem);

    cMailChecker checker(folder);
    checker.LoadSettings(qint16(cLanguageTexts::GetLanguage() * 100));
    cTrayShell::writeDefaultSound(folder);
    cTrayShell shell(checker);
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &shell,
                     &cTrayShell::Exit);

    checker.StartCheckCycle();
    checker.UpdateTrayIcons();
    checker.StartTimers();
    return app.exec();
}
