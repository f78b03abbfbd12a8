#pragma once

#include <QByteArray>
#include <QString>

// A save writes its bytes to a temporary file beside the file it replaces and renames it over
// that file once complete. A save killed before its rename leaves the temporary file behind: a
// whole copy of what it saved, a secret included. Their names have a form of their own
// (".NAME.saving-XXXXXX"), which neither a kept file nor a file a user names would have, so that
// a later start finds them and nothing else.
namespace UnfinishedSaves {

// A new name, drawn at random, for a temporary file of the file of that name.
QByteArray temporaryName(const QByteArray &fileName);
bool isTemporaryName(const QByteArray &name);

// Removes the running user's temporary files of that form in the folder and in the folders
// right under it (never through a link). For a start that holds its data folder's lock: no
// save of its own runs then.
void removeIn(const QString &folder);

} // namespace UnfinishedSaves
