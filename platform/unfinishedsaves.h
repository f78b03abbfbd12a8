#pragma once

#include "heldfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A save writes its bytes to a temporary file beside the file it replaces and renames it over
// that file once complete. A save killed before its rename leaves the temporary file behind: a
// whole copy of what it saved, a secret included. Their names have a form of their own
// (".NAME.saving-XXXXXX"), so that a later start finds those of the files it keeps.
namespace UnfinishedSaves {

// A new name, drawn at random, for a temporary file of the file of that name.
QByteArray temporaryName(const QByteArray &fileName);
// A new file beside the target, under a temporary name of the target's, opened with `flags`
// (O_CREAT, O_EXCL and O_NOFOLLOW added) and made with `mode`; as a system call, -1 with errno
// set when none can be made.
int makeTemporary(const HeldFolder::Place &target, int flags, mode_t mode,
                  HeldFolder::Place &temporary);
// Whether the name has the form of a temporary file of the file of that name.
bool isTemporaryNameOf(const QByteArray &name, const QByteArray &fileName);

// Removes the running user's temporary files, regular files only, of the files the program
// keeps (paths), from the folder where each is saved: beside it, or beside what the user's own
// link there leads to. Nothing else goes: a file of a download, a shared folder or the user's
// that happens to look like one stays. For a start that holds its data folder's lock, under
// the folder's SavesLock, so that a save of another process of the user's (a later start's, the
// library's page) keeps its file; when that lock cannot be had, nothing is removed.
void removeLeftBy(const QString &folder, const QStringList &keptFiles);

} // namespace UnfinishedSaves
