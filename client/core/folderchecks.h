#pragma once

#include <QString>

// The checks the setup wizard and the options dialog make of the download and temporary
// folders: a finished download is moved by renaming, which works only on one filesystem.
namespace FolderChecks {

// True when both paths (existing or not) lie on the same filesystem: the device numbers of
// their nearest existing ancestors are equal.
bool sameFilesystem(const QString &first, const QString &second);

// True when both name the same folder once made absolute and cleaned ("a/b/" is "a/b").
bool sameFolder(const QString &first, const QString &second);

} // namespace FolderChecks
