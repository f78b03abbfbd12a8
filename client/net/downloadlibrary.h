#pragma once

#include <QString>

// What the downloads ask of the shared-file library when a file is finished: whether the
// download folder is shared and watched, the new file for the table, and the description of
// an MP3 file.
class DownloadLibrary
{
public:
    virtual ~DownloadLibrary() = default;

    virtual bool CheckIfDirectoryShared(const QString &folder) = 0;
    virtual bool WatchMyDirectories() = 0;
    virtual void setWatchMyDirectories(bool watch) = 0;
    // True when the file was added to the shared files.
    virtual bool AddNewDownloadToShared(const QString &fileName, const QString &folder) = 0;
    // The file just added becomes the library list's last row.
    virtual void NewDownload() = 0;
    virtual QString GetMP3Data(const QString &path) = 0;
};
