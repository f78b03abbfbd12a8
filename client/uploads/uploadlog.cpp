/*
 * Builds the lines of the upload log and hands them to the appender. In each line the request has
 * its blanks encoded first and is escaped after that, so that it fits between the quotes around
 * it. Nothing is kept here between calls.
 */
#include "uploadlog.h"
#include "logappender.h"

#include <QLocale>

namespace UploadLog {

QByteArray rewriteRequest(const QByteArray &requestLine)
{
    if (requestLine.left(4).toUpper() != "GET ")
        return requestLine;
    QByteArray rest = requestLine.mid(4);
    rest.replace(" ", "%20");
    // Every blank was encoded above, so the one before the version is put back: "GET /my song.mp3
    // HTTP/1.1" becomes "GET /my%20song.mp3 HTTP/1.1".
    rest.replace("%20HTTP/", " HTTP/");
    return QByteArrayLiteral("GET ") + rest;
}

QByteArray escapeField(const QByteArray &field)
{
    QByteArray escaped;
    escaped.reserve(field.size());
    for (const char c : field) {
        // Unsigned, because where char is signed the bytes from 0x80 up would be negative and be
        // escaped as control bytes; UTF-8 text passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QByteArray line(const QString &host, const QByteArray &requestLine, int returnCode,
                qint64 transferSize, const QString &userAgent, const QDateTime &when)
{
    // Month names in English whatever the user's language: log analysers expect them.
    const QString time = QLocale::c().toString(when, QStringLiteral("dd/MMM/yyyy:HH:mm:ss"));
    return host.toUtf8() + " - - [" + time.toLatin1() + " -0000] \"" +
           escapeField(rewriteRequest(requestLine)) + "\" " + QByteArray::number(returnCode) + ' ' +
           QByteArray::number(transferSize) + " - \"" + escapeField(userAgent.toUtf8()) + " \"";
}

bool append(LogAppender &appender, const QString &programFolder, const QByteArray &line)
{
    return appender.append(programFolder + QStringLiteral("/logs/uploads.txt"), line + "\r\n");
}

} // namespace UploadLog
