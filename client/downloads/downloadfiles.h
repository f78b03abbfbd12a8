#pragma once

#include <QFile>
#include <QString>

#include <memory>

// The files of a download on disk: the temporary file in the temporary folder and the move
// of the finished file into the download folder.
namespace DownloadFiles {

// How often the final move tries "name[i].ext" after the name itself.
inline constexpr int MoveRetries = 20;

// A new temporary file tempFolder + "/" + number + localName, never an existing file or
// link (a clash draws another number), made with the folder when it is missing; its path, as
// named from tempFolder, in path. Null with the reason in error when none can be made.
std::unique_ptr<QFile> createTempFile(const QString &tempFolder, const QString &localName,
                                      QString *path, QString *error);
// Whether path is a name createTempFile gives a temporary file for localName, in any folder.
bool isTempFileFor(const QString &path, const QString &localName);
// A regular file right inside the folder, not a link.
bool fileInFolder(const QString &path, const QString &folder);
// A stored temporary path is used only as a regular file right inside the temporary folder.
bool usableTempFile(const QString &path, const QString &tempFolder);
// Opens a usable temporary file for reading and writing, never through a link.
std::unique_ptr<QFile> openTempFile(const QString &path);

// Moves the finished file into the folder under localName, or "name[i].ext" for i up to
// MoveRetries while the name is taken (the "[i]" before the name's first "."). From another
// filesystem the file is copied under a temporary name in the folder first, and only the
// complete copy is renamed into place; the temporary file goes once that is done. The final
// path (in the folder's canonical path, or in the folder as given where it lies in the held
// data folder), or empty with the reason in error when every name was taken or the move
// failed: the temporary file then stays as it was and nothing is left in the folder.
QString moveIntoFolder(const QString &tempPath, const QString &folder, const QString &localName,
                       QString *error = nullptr);
// The candidate of try i (0 the name itself).
QString numberedName(const QString &localName, int i);

// Writes size bytes at offset, going on after a short write, and adds the bytes written to
// *written. 0 when all were written, else the system's error number of the write that failed
// (ENOSPC for one that wrote nothing without an error).
int writeAt(int fd, const char *data, qint64 size, qint64 offset, qint64 *written);
// The system's text for an error number, as "No space left on device".
QString systemReason(int error);

} // namespace DownloadFiles
