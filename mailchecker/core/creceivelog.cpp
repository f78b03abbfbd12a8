/*
 * Turns one step of the dialogue into a UTF-8 line and, while logging is enabled, hands it to the
 * LogAppender, stamped by a clock that can be replaced.
 */
#include "creceivelog.h"

namespace {

// Headers and user names: the owner's alone, also in a file an older version made wider.
constexpr mode_t OwnerOnly = 0600;

} // namespace

cReceiveLog::cReceiveLog(const QString &path)
    : m_path(path), m_clock([] { return QDateTime::currentDateTime(); }), m_appender(OwnerOnly)
{
}

QByteArray cReceiveLog::record(qint16 state, const QDateTime &when, const QString &text)
{
    // QTime compares to the millisecond, so only 00:00:00.000 drops the time; half a second later
    // the stamp still ends in 00:00:00.
    const bool midnight = when.time() == QTime(0, 0);
    const QString stamp = when.toString(midnight ? QStringLiteral("yyyy-MM-dd")
                                                 : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return (QString::number(state) + QStringLiteral(",#") + stamp + QStringLiteral("#,\"") + text +
            QStringLiteral("\"\r\n"))
        .toUtf8();
}

void cReceiveLog::WriteReceiveLog(qint16 state, const QString &text)
{
    if (!m_enabled)
        return;
    m_appender.append(m_path, record(state, m_clock(), text));
}
