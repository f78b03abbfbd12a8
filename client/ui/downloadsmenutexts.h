#pragma once

#include <QString>

class cDownloadServer;

// The captions of the downloads menu that depend on a download: its other sources in
// "Change Hosts" and the temporary-file item.
namespace DownloadsMenuTexts {

// Speed, then after a tab (the menu's second column) the firewall mark, a blank and the
// address: "56 Kbps\tFirewalled 10.0.0.7:6346" or "56 Kbps\t 10.0.0.7:6346".
QString hostCaption(const cDownloadServer &source);

// "Delete Temp File" for a stopped or waiting download with a temporary file, "Move/Delete
// Temp File" for a completed one whose file could not be moved; empty (the item hidden) for
// every other download.
QString tempFileCaption(const QString &tempFileName, int status, bool cantMoveFile);

// The item moves the completed file again instead of deleting the temporary one.
bool movesFile(const QString &caption);

} // namespace DownloadsMenuTexts
