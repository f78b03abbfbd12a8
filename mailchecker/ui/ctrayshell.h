#pragma once

#include "caboutbox.h"
#include "cconfigdialog.h"
#include "cstatuswindow.h"
#include "keptpictures.h"
#include "traypictures.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <array>

class QMenu;
class QAction;
class cMailChecker;

// The program's face: ten tray icons that mirror the core's tray slots, the tray menu, the
// new-mail notification's sound, status window and mail program, and the windows the menu
// opens. Works without a tray: the slots and the notifications go on.
class cTrayShell : public QObject
{
    Q_OBJECT

public:
    explicit cTrayShell(cMailChecker &checker, QObject *parent = nullptr);
    ~cTrayShell() override;

    // Hides the ten icons and ends the program at once.
    void Exit();

    void showStatus();
    void showAbout();
    void showConfig();
    void runMailProgram();

    QMenu *menu() const { return m_menu; }
    cStatusWindow *statusWindow() const { return m_status; }
    cConfigDialog *configDialog() const { return m_config; }

    // Writes the built-in new-mail sound to the data folder when it is missing.
    static void writeDefaultSound(const QString &dataFolder);

private:
    void mirror(int index);
    void activated(int index, QSystemTrayIcon::ActivationReason reason);
    void notify(int ways);
    void prepareMenu();

    cMailChecker &m_checker;
    std::array<QSystemTrayIcon *, 10> m_icons{};
    KeptPictures m_pictures{TrayPictures::icon};
    QMenu *m_menu;
    QAction *m_mailServer = nullptr;
    QPointer<cStatusWindow> m_status;
    QPointer<cAboutBox> m_about;
    QPointer<cConfigDialog> m_config;
};
