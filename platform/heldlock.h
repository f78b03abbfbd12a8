#pragma once

#include "heldfolder.h"

#include <QString>

#include <sys/stat.h>

// A lock file this process holds: the file open, with the kernel's exclusive lock (flock) on it.
// That kernel lock, not the file's text, is what tells another start that a copy runs, and the
// kernel gives it back when the process ends, however it ends. Going, the lock removes its file
// while it still holds it, and only while the path still names that file.
class HeldLock
{
public:
    HeldLock(int fd, QString path);
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    int m_fd;
    QString m_path;
};

// Whether the place names the file open at fd (a link there is not followed).
bool placeNamesFile(const HeldFolder::Place &place, int fd);

// Every lock file of the programs is the running user's alone: anyone who may open a lock file
// may take its lock and hold the program up.
constexpr mode_t LockFileMode = 0600;

// The open lock file, whose status is given, made LockFileMode where it is anything else (a
// umask may have taken the owner's bits, an older start made it wider); false, with errno set,
// when its mode cannot be changed.
bool keepToOwner(int fd, const struct stat &status);

// Puts a new, empty lock file of the running user's own (LockFileMode) in the place of what
// another user left at a lock's name: whatever it is (a file, held or not, a link, a FIFO, a
// folder), it is no lock of this user's, and the data folder is the user's to write in. `found`
// is what was looked at there; what replaced it is named on standard error with its owner. The
// new file's descriptor, or -1 with errno set: EAGAIN when the name changed meanwhile.
int replaceOthersLockFile(const HeldFolder::Place &lock, const QString &path,
                          const struct stat &found);
