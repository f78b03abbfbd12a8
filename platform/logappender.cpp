#include "logappender.h"
#include "fileowner.h"
#include "systemcalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// The reason the record could not be appended whole, empty when it was. The record goes to
// the descriptor in unbuffered writes, each checked: through QFile's buffer a failed write
// would only show when the file is closed, with part of the record already in it.
QString appendWhole(const QString &path, const QByteArray &record,
                    QFileDevice::Permissions newFilePermissions)
{
    QFile file(path);
    const bool makes = !QFileInfo::exists(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   newFilePermissions))
        return file.errorString();
    if (makes)
        FileOwner::adoptFolderOwner(file.handle(), path);
    const qint64 lengthBefore = file.size();
    const QString failure = SystemCalls::writeAll(file.handle(), record);
    if (failure.isEmpty())
        return {};
    if (::ftruncate(file.handle(), lengthBefore) != 0)
        return failure + QStringLiteral("; the part written stays: ") +
               SystemCalls::errorText(errno);
    return failure;
}

} // namespace

LogAppender::LogAppender(QFileDevice::Permissions newFilePermissions)
    : m_newFilePermissions(newFilePermissions)
{
}

bool LogAppender::append(const QString &path, const QByteArray &record)
{
    const QString failure = appendWhole(path, record, m_newFilePermissions);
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
