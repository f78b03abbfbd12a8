#include "creceivelog.h"

#include <QFile>

cReceiveLog::cReceiveLog(const QString &path)
    : m_path(path), m_clock([] { return QDateTime::currentDateTime(); })
{
}

QByteArray cReceiveLog::record(qint16 state, const QDateTime &when, const QString &text)
{
    const bool midnight = when.time() == QTime(0, 0);
    const QString stamp = when.toString(midnight ? QStringLiteral("yyyy-MM-dd")
                                                 : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return (QString::number(state) + QStringLiteral(",#") + stamp + QStringLiteral("#,\"") + text +
            QStringLiteral("\"\r\n"))
        .toUtf8();
}

void cReceiveLog::WriteReceiveLog(qint16 state, const QString &text) const
{
    if (!m_enabled)
        return;
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
    // A file made by an older version may be readable by others.
    if (file.permissions() != ownerOnly &&
        file.permissions() != (ownerOnly | QFile::ReadUser | QFile::WriteUser))
        file.setPermissions(ownerOnly);
    file.write(record(state, m_clock(), text));
}
