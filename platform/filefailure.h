#pragma once

#include <QString>
#include <QStringList>

// How a program tells the user of a file it could not read or save: by the file's name and the
// system's reason, short enough for a status line.
namespace FileFailure {

// "banned.ini: No space left on device".
QString text(const QString &path, const QString &reason);
// "/home/me/lists/popups.ini: No space left on device": for a box that names files of the same
// name in several folders.
QString pathText(const QString &path, const QString &reason);

// The Error box for saves that the user's answer asked for and that failed: each failure, as
// text() gives it, on a line of its own, and once.
void tell(QStringList failures);

} // namespace FileFailure
