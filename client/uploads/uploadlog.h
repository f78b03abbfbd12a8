#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class LogAppender;

// The upload log: logs/uploads.txt in the program folder, one line per answered request in the
// common web-server log layout, for outside log analysers. The file is opened, appended and
// closed for every line, so the log tools can move it at any time.
namespace UploadLog {

// The request line as the log writes it: "GET " with the rest's blanks as %20 (the version's
// blank kept); any other line unchanged.
QByteArray rewriteRequest(const QByteArray &requestLine);
// Quotes and backslashes escaped with a backslash, other control bytes as \xHH.
QByteArray escapeField(const QByteArray &field);

// One line without its line end.
QByteArray line(const QString &host, const QByteArray &requestLine, int returnCode,
                qint64 transferSize, const QString &userAgent, const QDateTime &when);

// Appends the line with CR LF to the log of the program folder through the log's appender,
// making the folder when it is missing. False when the line was lost (and told).
bool append(LogAppender &appender, const QString &programFolder, const QByteArray &line);

} // namespace UploadLog
