#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Appends records to one log file, each whole or not at all: a record that cannot be written
// in full is cut off again, so that a full disk never leaves half a line for the next record
// to run on from. A lost record is told on standard error with the file and the reason, once
// until a record goes in again, so that a full disk does not flood the terminal. Each log
// file has an appender of its own; the file is opened and closed for every record, so other
// tools may move it at any time.
class LogAppender
{
public:
    // What a plain open gives a new file: read and write for all, less the umask.
    static constexpr QFileDevice::Permissions PlainOpen =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

    explicit LogAppender(QFileDevice::Permissions newFilePermissions = PlainOpen);

    // Appends the record to the file at path, making the file when it is missing. False when
    // the record was lost.
    bool append(const QString &path, const QByteArray &record);

private:
    QFileDevice::Permissions m_newFilePermissions;
    bool m_failureTold = false;
};
