#pragma once

#include <QUrl>

// The help page of each screen (0 hosts to 5 statistics, 6 the mini window) on the maker's
// help site.
namespace HelpPages {

// site + "/helpfile/" + the screen's page; empty when site is empty or the screen has none.
QUrl forScreen(int screen, const QString &site);
// Whether the settings name a help site at all.
bool available();
// Opens the screen's page on the site the settings name; nothing while WebSite is empty.
void open(int screen);

} // namespace HelpPages
