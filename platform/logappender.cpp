#include "logappender.h"

#include "keptpath.h"
#include "systemcalls.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reason the record could not be appended whole, empty when it was. The record goes to
// the descriptor in unbuffered writes, each checked, so that a failed write shows at once.
QString appendWhole(int fd, const QByteArray &record, mode_t newFileMode)
{
    struct stat before = {};
    if (::fstat(fd, &before) != 0)
        return SystemCalls::errorText(errno);
    if (!KeptPath::narrow(fd, before, newFileMode))
        return SystemCalls::errorText(errno);
    const QString failure = SystemCalls::writeAll(fd, record);
    if (failure.isEmpty())
        return {};
    if (::ftruncate(fd, before.st_size) != 0)
        return failure + QStringLiteral("; the part written stays: ") +
               SystemCalls::errorText(errno);
    return failure;
}

// The same for the log at path, opened for the record, with its folder made when missing.
QString appendTo(const QString &path, const QByteArray &record, mode_t newFileMode)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (const std::optional<QString> refused = KeptPath::makeFolder(folder))
        return folder + QStringLiteral(": ") + *refused;
    const KeptPath::Opened log = KeptPath::open(path, O_WRONLY | O_APPEND | O_CREAT, newFileMode);
    if (log.fd < 0)
        return log.failure;
    const QString failure = appendWhole(log.fd, record, newFileMode);
    ::close(log.fd);
    return failure;
}

} // namespace

LogAppender::LogAppender(mode_t newFileMode) : m_newFileMode(newFileMode) {}

bool LogAppender::append(const QString &path, const QByteArray &record)
{
    const QString failure = appendTo(path, record, m_newFileMode);
    if (failure.isEmpty()) {
        m_failureTold = false;
        return true;
    }
    if (!m_failureTold) {
        qWarning("cannot append to %s: %s", qPrintable(path), qPrintable(failure));
        m_failureTold = true;
    }
    return false;
}
