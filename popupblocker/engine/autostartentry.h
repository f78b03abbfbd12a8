#pragma once

#include <QByteArray>
#include <QString>

// The desktop's autostart entry that starts Swatwing at login, written or removed at each save
// of the settings. Only in an autostart folder of the running user's own (see OwnFolder): root's
// run with a user's HOME leaves that user's folders alone. Where it may not go, it is neither
// written nor removed, and nothing is said, as of every failure of the entry.
namespace AutostartEntry {

// True when the entry holds the bytes.
bool write(const QString &path, const QByteArray &entry);
void remove(const QString &path);

} // namespace AutostartEntry
