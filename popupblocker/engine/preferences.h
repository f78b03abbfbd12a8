#pragma once

#include <QString>

// The preferences the engine reads, with their defaults for a first start. The program
// loads and saves them; the engine only reads them.
struct Preferences
{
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
