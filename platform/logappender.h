#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Appends records to one log file, each whole or not at all: a record that cannot be written
// in full is cut off again, so that a full disk never leaves half a line for the next record
// to run on from. A lost record is told on standard error with the file and the reason, once
// until a record goes in again, so that a full disk does not flood the terminal. Each log
// file has an appender of its own; the file is opened and closed for every record, so other
// tools may move it at any time. It is opened as a kept file (see KeptPath).
class LogAppender
{
public:
    // A new file gets newFileMode less the umask; one there is kept within newFileMode (see
    // KeptPath::narrowed), so that a log of private lines made wider by hand is narrowed again.
    explicit LogAppender(mode_t newFileMode = 0666);

    // Appends the record to the file at path, making the file and its folder (a folder the
    // program writes in, see KeptPath::makeFolder) when missing. False when the record was lost.
    bool append(const QString &path, const QByteArray &record);

private:
    mode_t m_newFileMode;
    bool m_failureTold = false;
};
