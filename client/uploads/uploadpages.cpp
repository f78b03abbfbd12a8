/*
 * Builds the bytes the upload server sends ahead of a file or in place of one. Both transfer heads
 * go through one helper that turns 1-based positions into the 0-based range of the header. A
 * refusal page joins a status line, the headers and a short HTML body whose message comes from the
 * same table that gives the record its state and code. A range that cannot be served has its own
 * answer without a body.
 */
#include "uploadpages.h"

#include "cupload.h"
#include "modglobalthings.h"
#include "programversion.h"
#include "uploadrequest.h"

namespace UploadPages {

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");

QByteArray serverLine()
{
    return QByteArrayLiteral("Server: Corvalen ") + programVersionText().toLatin1() + CrLf;
}

// The line comes without its line end, which the callers add.
QByteArray statusLine(Answer answer)
{
    switch (answer) {
    case Answer::NoWebServer:
        return "HTTP/1.0 200 OK";
    case Answer::NotFound:
        return "HTTP/1.0 404";
    case Answer::BrowserBlocked:
        return "HTTP/1.0 200";
    case Answer::TotalFull:
        return "HTTP/1.0 503 Total Maximum Uploads Reached";
    case Answer::HostFull:
        return "HTTP/1.0 503 Maximum Uploads for YOU Reached";
    case Answer::Duplicate:
        return "HTTP/1.0 503 Duplicate Request";
    case Answer::RangeNotSatisfiable:
        return "HTTP/1.0 416 Requested Range Not Satisfiable";
    }
    return {};
}

// The bytes start..last of a file of size bytes, positions 1-based.
QByteArray transferHead(const QByteArray &status, const QString &fileName, qint64 start,
                        qint64 last, qint64 size)
{
    QByteArray head = status + CrLf + serverLine();
    // A name without a dot has no extension to look up, so the line is left out. GetContentType's
    // result goes in as a whole header line, with no field name added here.
    if (fileName.contains(QLatin1Char('.')))
        head += UploadRequest::GetContentType(modGlobalThings::GetExtension(fileName)) + CrLf;
    // Both ends count, hence the + 1. For start 101, last 200 and size 1000 this gives a length of
    // 100 and the range 100-199/1000.
    head += "Content-Length: " + QByteArray::number(last - start + 1) + CrLf;
    head += "Content-Range: bytes " + QByteArray::number(start - 1) + '-' +
            QByteArray::number(last - 1) + '/' + QByteArray::number(size) + CrLf;
    // The second line end in a row makes the blank line that closes the head; the file's bytes
    // follow it.
    return head + CrLf;
}

} // namespace

// The code given here is not always the one sent: with the web interface off the peer reads 200 in
// the status line, while this table says 469. A change to one switch does not reach the other.
AnswerInfo info(Answer answer)
{
    switch (answer) {
    case Answer::NoWebServer:
        return {0, 469, "Web Interface Not Enabled"};
    case Answer::NotFound:
        return {1, 404, "File Not Found"};
    case Answer::BrowserBlocked:
        return {6, 200, "Browser Blocked, Try Sharing with Corvalen"};
    case Answer::TotalFull:
        return {3, 503, "Total maximum reached"};
    case Answer::HostFull:
        return {4, 503, "Maximum per person reached"};
    case Answer::Duplicate:
        return {5, 503, "Duplicate Request"};
    case Answer::RangeNotSatisfiable:
        return {cUpload::RangeNotSatisfiable, 416, "Requested Range Not Satisfiable"};
    }
    return {};
}

QByteArray page(Answer answer)
{
    const QByteArray title = answer == Answer::NoWebServer
                                 ? QByteArrayLiteral("Corvalen Web Interface")
                                 : QByteArrayLiteral("Corvalen");
    QByteArray text = statusLine(answer) + CrLf + serverLine() +
                      QByteArrayLiteral("Content-type: text/html") + CrLf + CrLf;
    // The browser moves on to the maker's site after 3 seconds.
    text += QByteArrayLiteral("<html><head><meta http-equiv=\"refresh\" content=\"3;url=") +
            MakerAddress + QByteArrayLiteral("\"><title>") + title +
            QByteArrayLiteral("</title></head><BODY BGCOLOR=\"#EEEEEE\" TEXT=\"Gray\" "
                              "ALINK=\"#7EC3EA\" VLINK=\"#30506F\" LINK=\"#4978A3\">") +
            CrLf;
    text += QByteArrayLiteral("<H1><A href=\"") + MakerAddress +
            QByteArrayLiteral("\">CORVALEN</A></H1><BR>") + info(answer).message +
            QByteArrayLiteral("</body></html>");
    return text;
}

QByteArray replyHead(const QString &fileName, qint64 start, qint64 size)
{
    // Start 1 on a file of 1000 bytes gives 200 and the range 0-999/1000; start 101 gives 206, a
    // length of 900 and 100-999/1000.
    return transferHead(start < 2 ? QByteArrayLiteral("HTTP/1.0 200 OK")
                                  : QByteArrayLiteral("HTTP/1.0 206 OK"),
                        fileName, start, size, size);
}

QByteArray rangeHead(const QString &fileName, qint64 start, qint64 last, qint64 size)
{
    // The status is 206 even when the range covers the whole file, unlike in replyHead.
    return transferHead(QByteArrayLiteral("HTTP/1.0 206 OK"), fileName, start, last, size);
}

QByteArray rangeRefusal(qint64 size)
{
    return statusLine(Answer::RangeNotSatisfiable) + CrLf + serverLine() +
           "Content-Range: bytes */" + QByteArray::number(size) + CrLf + "Content-Length: 0" +
           CrLf + CrLf;
}

} // namespace UploadPages
