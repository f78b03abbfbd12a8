#pragma once

#include "logappender.h"

#include <QDateTime>
#include <QString>

#include <functional>

// receive.log: a trace of the POP3 dialogue, one record per entry:
// state,#yyyy-mm-dd hh:mm:ss#,"text" CR LF (the time left out at midnight, nothing escaped).
// The file holds headers and user names, so it is made readable by its owner only. An entry
// goes in whole or not at all, and a lost one is told (see LogAppender).
class cReceiveLog
{
public:
    using Clock = std::function<QDateTime()>;

    explicit cReceiveLog(const QString &path);

    QString path() const { return m_path; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Tests set the time of writing.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // An entry that cannot be written is dropped; the dialogue goes on.
    void WriteReceiveLog(qint16 state, const QString &text);

    static QByteArray record(qint16 state, const QDateTime &when, const QString &text);

private:
    QString m_path;
    bool m_enabled = false;
    Clock m_clock;
    LogAppender m_appender;
};
