/*
 * Repeats the raw read and write calls until all bytes have moved or one fails, and hands back the
 * failure as text, empty on success.
 */
#include "systemcalls.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace SystemCalls {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errorText(errno);
        // No errno comes with a write of nothing, so the error is named here; going on instead
        // could loop for ever.
        if (n == 0)
            return errorText(ENOSPC);
        written += n;
    }
    return {};
}

QString readAll(int fd, QByteArray &bytes)
{
    bytes.clear();
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return errorText(errno);
        }
        if (n == 0)
            return {};
        bytes.append(chunk, n);
    }
}

} // namespace SystemCalls
