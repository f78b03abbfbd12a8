#pragma once

#include <QByteArray>
#include <QString>

// The answers of the upload server, byte for byte: the reply head that opens a transfer and
// the pages of the refusals. Pages carry no Content-Length; the close ends them.
namespace UploadPages {

// The maker's site, the target of the pages' link and refresh.
inline constexpr char MakerAddress[] = "https://corvalen.invalid/";

enum class Answer
{
    NoWebServer,
    NotFound,
    BrowserBlocked,
    TotalFull,
    HostFull,
    Duplicate,
    RangeNotSatisfiable
};

// What the record and the statistics make of an answer.
struct AnswerInfo
{
    int state;
    int responseCode;
    const char *message;
};
AnswerInfo info(Answer answer);
QByteArray page(Answer answer);

// The head of a transfer of bytes start..size (start 1-based): 200 from the first byte, else
// 206; a Content-type line only for a name with a ".".
QByteArray replyHead(const QString &fileName, qint64 start, qint64 size);
// The head of a transfer of the closed range start..last (1-based, last at most size): 206.
QByteArray rangeHead(const QString &fileName, qint64 start, qint64 last, qint64 size);
// The answer to a range the file cannot serve: the file's size, no body.
QByteArray rangeRefusal(qint64 size);

} // namespace UploadPages
