#pragma once

#include <QString>

// The program-wide settings of Tarnbell.ini's [General] section.
struct GeneralSettings
{
    qint16 Interval = 5;   // minutes between automatic check cycles
    qint16 NotifyType = 1; // 1 sound, 2 status window, 4 mail program
    qint16 TrayType = 1;
    qint16 DoubleClick = 0;
    QString MailProgram;
    QString SoundFile;
    QString MDaemonPath;
    qint16 MDaemonActivate = 0;
    bool ReceiveLog = false; // read only; the program never writes it
    bool ReplaySound = false;
};
