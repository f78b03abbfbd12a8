#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class cLibrary;

// The edits of the shared folder and extension lists the library holds: folders are kept
// exactly as given, extensions without the spaces around them (no dot removed, no case
// changed), and a text already listed in the same letters is refused. The library server learns of
// them at the next rescan, the settings at the next rescan or apply.
namespace SharedLists {

// True when an entry equals the text exactly.
bool inListbox(const QStringList &list, const QString &text);

// Adds a folder unless listed or refused (FolderAcceptance, as the setup wizard's list); it
// becomes the folder the pickers start in.
bool addFolder(cLibrary &library, const QString &path);
// Asks for a folder ("Select a folder:", starting in the last one chosen, else the program
// folder) and adds it; done runs once the answer came, whatever it was.
void pickFolder(cLibrary &library, const std::function<void()> &done = {});
// The typed extension as it is to be listed, without the spaces around it; empty when it is
// blank or listed already. The setup wizard's list takes extensions by the same rule.
QString extensionToAdd(const QStringList &list, const QString &text);
// Adds the typed extension when the list accepts it.
bool addExtension(cLibrary &library, const QString &text);
// Removes the entry at a row; nothing for a row outside the list.
void removeRow(QStringList &list, int row);

} // namespace SharedLists
