#pragma once

#include <QString>

// The lock of the saves in a folder, held from construction to destruction: the kernel's
// advisory lock (flock) on the folder's lock file ".saves.lock". A read-modify-write of a file
// that another process may change at the same time holds it, so that the two take turns; a
// save that a start's tidying must not take for a killed one's holds it too.
//
// The lock file is the running user's and only that user may open it (0600, whatever the
// umask; one found wider is narrowed first), so only the user's own processes can hold it, and
// each holds it for one save: the wait is short. What another user left at its name is replaced
// (see replaceOthersLockFile). The wait is bounded all the same, so that a stopped process of the
// user's holds no other up for good, and it ends at once when this process is asked to stop;
// the lock is then not held, and a read-modify-write relies on its check of the file it replaces
// (see rewriteWholeFile). On the thread of a program's windows the wait handles their events,
// all but those of sockets (a stop among them, acted on once the wait is over); a lock that comes
// while such a wait is under way does not wait. A wait longer than a moment is told on standard
// error. A lock file that cannot be made, or that is not the user's own regular file, locks
// nothing. The lock is this object's open file, so a second SavesLock of the same process on that
// folder waits for the first as well: never nest them.
class SavesLock
{
public:
    static constexpr int WaitMs = 10000;
    static constexpr int ToldAfterMs = 1000;

    enum class Wait
    {
        Bounded, // up to WaitMs
        None     // taken only when free now
    };

    explicit SavesLock(const QString &folder, Wait wait = Wait::Bounded);
    ~SavesLock();
    SavesLock(const SavesLock &) = delete;
    SavesLock &operator=(const SavesLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    bool waitForLock(const QString &folder);

    int m_fd = -1;
};
