#pragma once

#include <QString>

// The preferences, with their defaults for a first start. The engine reads them; the
// program loads and saves them (SwatwingSettings).
struct Preferences
{
    // Window placement in twips; a first start puts the window at a third of the screen.
    float Left = 0;
    float Top = 0;
    float Width = 5085;
    float Height = 5580;
    bool AutoStart = true;
    bool ShowInTray = true;
    bool ShowTabsText = true;
    bool ScrambleText = false;
    bool UseCustomIETitle = false;
    QString CustomIETitle;

    bool DisableSCK = false; // ignore the Control and Control+Shift hot keys
    bool DisableWC = false;  // match the lists without wildcards
    bool LimitMode = false;  // keep the number of browser windows down
    qint16 LimitWindows = 3; // the window limit of LimitMode
    bool Bcul = false;       // run the box-removal plug-in pass
    bool Flash = false;      // flash the tray icon at each close
    bool Sound = true;       // play the kill sound at each close
    bool JumpToHomePage = false;
    QString HomePage;
    bool Smart = false;        // close unlisted windows by their size
    bool SafeSmart = false;    // ask before a Smart! close
    qint32 SmartSens = 120000; // upper bound of the Smart! area band, square pixels
};
