#pragma once

#include <QString>

// The lock of the saves in a folder, held from construction to destruction: the kernel's
// advisory lock (flock) on the folder's lock file ".saves.lock". A read-modify-write of a file
// that another process may change at the same time holds it, so that neither loses what the
// other wrote; a save that a start's tidying must not take for a killed one's holds it too.
//
// The lock file is the running user's and only that user may open it (0600, whatever the
// umask; one found wider is narrowed first), so only the user's own processes can hold it, and
// each holds it for one save: the wait is short. It is bounded all the same, so that a stopped
// process of the user's holds no other up for good; the work then goes on unlocked. A lock
// file that cannot be made, or that is not the user's own regular file, locks nothing either.
// The lock is this object's open file, so a second SavesLock of the same process on that
// folder waits for the first as well: never nest them.
class SavesLock
{
public:
    static constexpr int WaitMs = 10000;

    explicit SavesLock(const QString &folder);
    ~SavesLock();
    SavesLock(const SavesLock &) = delete;
    SavesLock &operator=(const SavesLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
