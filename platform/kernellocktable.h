#pragma once

#include <QByteArray>

#include <optional>

#include <sys/types.h>

// The system's table of the file locks processes hold (/proc/locks), for a lock file this user
// may not open and so cannot ask by taking its lock.
namespace KernelLockTable {

// Whether the table lists a lock on the file (its device and inode), held or waited for.
bool listsLock(const QByteArray &table, dev_t device, ino_t inode);

// The same, read from the system; nullopt when the table cannot be read.
std::optional<bool> isLocked(dev_t device, ino_t inode);

} // namespace KernelLockTable
