#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>

// The data folder as the start opened and checked it. From then on the lock, every kept file
// and every folder under it are reached through the open folder, never through its path again
// (as a database server works in the data directory it checked): another user who may rename a
// folder on the way, or who made a link on it, cannot exchange the folder after the check.
// Messages still name the path the user gave. One folder is held per process, from its start
// on, before a second thread runs.
//
// Whether a path lies in the held folder is told by what it names, not by how it is spelled:
// ".." is resolved in the text first, and a path under another spelling of the folder (a run
// given another path to it, through a link or a mount) is found by the device and inode the
// spelling named when it was first seen, and is kept as the held folder's from then on.
namespace HeldFolder {

// Holds the open folder for its path from now on, in place of any folder held before.
void hold(const QString &path, int descriptor);
// Closes the held folder; paths are followed as they stand again.
void release();

// The held folder's descriptor when the path names it, else -1.
int descriptorOf(const QString &path);

// Where a path is for the system's "at" calls: a name relative to an open folder, or the path
// as it stands (relative to the working folder).
struct Place
{
    int folder = AT_FDCWD;
    QByteArray name; // never empty: "." names the folder itself

    // The name's folder part, up to and with its last "/"; empty for a name without one.
    QByteArray folderPart() const;
    // The last part of the name.
    QByteArray fileName() const;
    // A name beside this one, in the same folder.
    Place beside(const QByteArray &fileName) const;
};

// The place of a path: through the held folder where the path lies in it; else, while a folder
// is held, the absolute path cleaned (the one that decided it lies elsewhere), and a relative
// path as it stands.
Place placeOf(const QString &path);

// For a call that takes only a path (a program to start, a sound to play, a page for the
// browser): a path the system leads through the held folder's descriptor, while this process
// runs, where the path lies in that folder; else the path of placeOf's place.
QString reachablePath(const QString &path);

} // namespace HeldFolder
