#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The processes the process made that run now, the first made first (from its main thread).
inline QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray &child : file.readAll().split(' '))
        if (!child.trimmed().isEmpty())
            children.append(child.trimmed().toLongLong());
    return children;
}
