/*
 * Goes through the process's open descriptors and sets the close-on-exec flag where it is missing,
 * leaving their other flags as they are.
 */
#include "closeonexec.h"

#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace CloseOnExec {

void markAll()
{
    // The descriptors /proc lists, rather than close_range's marking, which kernels before 5.11
    // refuse.
    DIR *listing = ::opendir("/proc/self/fd");
    if (!listing)
        return;
    // The listing's own descriptor is among the entries; closedir ends it.
    const int own = ::dirfd(listing);
    while (const dirent *entry = ::readdir(listing)) {
        int fd = -1;
        const char *end = entry->d_name + std::strlen(entry->d_name);
        // Names that are not wholly a number, such as "." and "..", are skipped.
        if (std::from_chars(entry->d_name, end, fd).ptr != end || fd <= STDERR_FILENO || fd == own)
            continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(listing);
}

} // namespace CloseOnExec
