#pragma once

#include <QString>

// How Swatwing tells the user of a file it could not read or save: by the file's name and the
// system's reason, short enough for the Synchronize pane's status line.
namespace FileFailure {

// "banned.ini: No space left on device".
QString text(const QString &path, const QString &reason);

// The Error box for a save that the user's answer asked for.
void tellUnsaved(const QString &path, const QString &reason);

} // namespace FileFailure
