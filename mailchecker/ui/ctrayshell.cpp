/*
 * Ties the mail checker to the desktop: changes in the checker's tray slots flow out to ten tray
 * icons, and clicks on the icons flow back to the checker, whose answer decides what opens.
 * New-mail notifications and menu choices end in the same show and run methods. A window is made
 * when first asked for and held by a QPointer, which turns null once the window is destroyed, so
 * the next request makes a new one. The checker is held by reference and must outlive the shell.
 */
#include "ctrayshell.h"

#include "builtinfile.h"
#include "caboutbox.h"
#include "childprocessstart.h"
#include "cmailchecker.h"
#include "cstatuswindow.h"
#include "ctarnbellini.h"
#include "literaltooltip.h"
#include "loadresstrings.h"
#include "sound.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QProcess>

Q_DECLARE_LOGGING_CATEGORY(lcTarnbellState)

cTrayShell::cTrayShell(cMailChecker &checker, QObject *parent)
    : QObject(parent), m_checker(checker), m_menu(new QMenu)
{
    for (int i = 0; i < int(m_icons.size()); ++i) {
        m_icons[i] = new QSystemTrayIcon(this);
        connect(m_icons[i], &QSystemTrayIcon::activated, this,
                [this, i](QSystemTrayIcon::ActivationReason reason) { activated(i, reason); });
        // Takes over the slot's present state at once, since slotChanged, connected after this
        // loop, tells only of later changes.
        mirror(i);
    }
    connect(&checker.Tray(), &cTrayIcons::slotChanged, this, &cTrayShell::mirror);
    connect(&checker, &cMailChecker::notify, this, &cTrayShell::notify);

    m_menu->addAction(QStringLiteral("res134"), &checker, &cMailChecker::StartCheckCycle);
    m_menu->addAction(QStringLiteral("res135"), this, &cTrayShell::runMailProgram);
    m_menu->addAction(QStringLiteral("res136"), this, &cTrayShell::showStatus);
    // Kept in a member because prepareMenu shows or hides this one entry.
    m_mailServer = m_menu->addAction(QStringLiteral("res137"), this,
                                     [this] { m_checker.MDaemon().Request(); });
    m_menu->addAction(QStringLiteral("res138"), this, &cTrayShell::showConfig);
    m_menu->addAction(QStringLiteral("res139"), this, &cTrayShell::showAbout);
    m_menu->addAction(QStringLiteral("res140"), this, &cTrayShell::Exit);
    // Must come after the last addAction: it swaps the placeholders of the actions found at this
    // moment, so an entry added later would keep its "res" caption.
    LoadResStrings(m_menu, checker.Texts());
    prepareMenu();
}

cTrayShell::~cTrayShell()
{
    // The menu and the windows have no parent to delete them, while the icons are children of the
    // shell and go with it. A window already destroyed has left a null QPointer, and deleting null
    // does nothing.
    delete m_menu;
    delete m_status;
    delete m_about;
    delete m_config;
}

void cTrayShell::prepareMenu()
{
    // Runs at start, when the configuration is stored and before each popup, so that the entry
    // follows the setting.
    m_mailServer->setVisible(m_checker.General.MDaemonActivate != 0);
}

void cTrayShell::writeDefaultSound(const QString &dataFolder)
{
    copyBuiltInWhenMissing(QStringLiteral(":/tarnbell/NewMail.wav"),
                           cTarnbellIni(dataFolder).defaultSoundFile());
}

void cTrayShell::mirror(int index)
{
    const cTrayIcons::Slot &slot = m_checker.Tray().slot(index);
    QSystemTrayIcon *icon = m_icons[index];
    // Picture number 0 leaves the previous picture in place. Picture and tip are set before the
    // visibility, so that an icon being shown comes up with them.
    if (slot.icon != 0)
        icon->setIcon(m_pictures.icon(slot.icon));
    icon->setToolTip(literalToolTip(slot.tip));
    if (icon->isVisible() != slot.shown)
        icon->setVisible(slot.shown);
}

void cTrayShell::activated(int index, QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        m_checker.SysTrayClick(index);
        break;
    case QSystemTrayIcon::DoubleClick:
        // The checker chooses the action for this slot; the shell only carries it out.
        switch (m_checker.SysTrayDblClick(index)) {
        case cMailChecker::DoubleClickAction::RunMailProgram:
            runMailProgram();
            break;
        case cMailChecker::DoubleClickAction::ShowStatus:
            showStatus();
            break;
        case cMailChecker::DoubleClickAction::None:
            break;
        }
        break;
    case QSystemTrayIcon::Context:
        prepareMenu();
        m_menu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

// The ways are bits that add up: 1 plays the sound, 2 shows the status window, 4 starts the mail
// program. With 5 the sound plays and the program starts, but no window opens.
void cTrayShell::notify(int ways)
{
    // A missing file stays silent: no beep in its place.
    const QString sound = m_checker.General.SoundFile;
    // An empty path or a folder is not a file either, and is passed over in the same way.
    if ((ways & 1) && QFileInfo(sound).isFile())
        Sound::play(sound);
    if (ways & 2)
        showStatus();
    if (ways & 4)
        runMailProgram();
}

void cTrayShell::showStatus()
{
    // A window left open would still show the mail of its first opening.
    if (m_status)
        m_status->rebuild();
    else
        m_status = new cStatusWindow(m_checker);
    m_status->bringIntoView();
    qCDebug(lcTarnbellState) << "window shown Status";
}

void cTrayShell::showAbout()
{
    if (!m_about)
        m_about = new cAboutBox(m_checker.Texts());
    m_about->show();
    m_about->raise();
    qCDebug(lcTarnbellState) << "window shown About";
}

void cTrayShell::showConfig()
{
    if (!m_config) {
        m_config = new cConfigDialog(m_checker);
        // Connected once per dialog, inside the branch that makes it; connecting at each showing
        // would run prepareMenu several times for one store.
        connect(m_config, &cConfigDialog::stored, this, &cTrayShell::prepareMenu);
    }
    m_config->show();
    m_config->raise();
    m_config->activateWindow();
    qCDebug(lcTarnbellState) << "window shown Configuration";
}

void cTrayShell::runMailProgram()
{
    // Never through a shell; a program that cannot start is ignored.
    QStringList command = QProcess::splitCommand(m_checker.General.MailProgram);
    // An empty or blank setting splits into no parts, and takeFirst needs at least one.
    if (command.isEmpty())
        return;
    // Quotes hold a path with spaces together: "/opt/my mail/run" -new gives the program /opt/my
    // mail/run and the single argument -new.
    const QString program = command.takeFirst();
    ChildProcessStart::startDetached(program, command);
}

void cTrayShell::Exit()
{
    m_checker.Tray().hideAll();
    for (QSystemTrayIcon *icon : m_icons)
        icon->hide();
    // Only tells the event loop to return with code 0; control first goes back to the caller.
    QCoreApplication::exit(0);
}
