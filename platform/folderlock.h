#pragma once

#include <QString>

// The kernel's advisory lock (flock) on a folder, held from construction to destruction, for a
// read-modify-write of a file in it that another process may make at the same time: each waits
// until the other has read and written the whole file, so neither loses what the other wrote.
// The lock is the open folder's, so a second FolderLock of the same process on that folder
// waits for the first as well: never nest them. A folder that cannot be opened or locked is
// not locked, and the work goes on as before.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};
