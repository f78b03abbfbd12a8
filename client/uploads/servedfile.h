#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// Opens a file that the upload server is about to serve. What counts is the file that was
// opened, not the path asked for: its real path (through the descriptor) must lie inside one
// of the shared folders, whole folder names compared, or be the page of shared files (opened
// as a kept file: see KeptPath), and it must be a regular file. So no link re-pointed outside,
// folder swapped for a link, other user's link in the page's place or encoded ".." gets out,
// and no pipe blocks the server.
namespace ServedFile {

// Whether a canonical path lies inside one of the folders, whole folder names compared.
bool isInside(const QString &path, const QStringList &folders);

// The canonical forms of the shared folders that exist, where they are now: one in the held data
// folder wherever that folder is (see HeldFolder).
QStringList canonicalFolders(const QString &sharedDirectories);

// The opened file, read-only; nullptr when it may not be served.
std::unique_ptr<QFile> open(const QString &path, const QStringList &canonicalFolders,
                            const QString &pagePath);

} // namespace ServedFile
