#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading an HTTP request head that a peer or a browser sent to the upload server. The
// request is the received text, one character a byte, from "GET" to its blank line; header
// values are read from its lower-case form, so every value is lower case.
namespace UploadRequest {

// Behind "GET /", or behind the host of "GET http://host:port/": "get/12/song.mp3 HTTP/1.0..."
// for a file request.
QByteArray pathText(const QByteArray &request);
// True when the path text asks for a file ("get" in any case) rather than the web page.
bool isFileRequest(const QByteArray &request);

// A name piece cut in front of its last "HTTP", the version's, with the blank before it
// dropped, so that a name may hold "HTTP" too: "myHTTPguide.zip HTTP" gives "myHTTPguide.zip".
// None when "HTTP" is missing or only starts the piece.
std::optional<QByteArray> cutBeforeHttp(const QByteArray &piece);

// The file request's index and still encoded name; none for a malformed path.
struct FileRequest
{
    qint32 index = 0;
    QByteArray name;
};
std::optional<FileRequest> parseFileRequest(const QByteArray &request);

// The name of the request line, still encoded, for records and refusals; "Bad Request:" with
// the request line (and the piece, when there is one) when no name can be cut.
QByteArray GetRequestFileName(const QByteArray &request);

// Lower case, with the escapes of the blank and 14 punctuation marks decoded.
QByteArray DecodeURL(const QByteArray &url);
// Lower case, with every %XX decoded.
QByteArray decodeAllEscapes(const QByteArray &url);
// Bytes as text: UTF-8, or Latin-1 when they are no valid UTF-8.
QString textOf(const QByteArray &bytes);

QByteArray headerValue(const QByteArray &request, const QByteArray &name);
// The client's name and version as the list shows it: "Mozilla/4.0", "Limewire 1.8".
QString GetClientVersion(const QByteArray &request);
// What a request's Range header asks of a file of size bytes, read as HTTP/1.1 reads one
// range (of a list only the first counts). Positions are 1-based; last is at most the size.
struct UploadRange
{
    enum class Kind
    {
        ToTheEnd,     // from first to the file's end: no range, "bytes=a-", or one ignored
        Span,         // exactly first to last: "bytes=a-b", or the last bytes, "bytes=-k"
        Unsatisfiable // starts at or past the end, or asks for the last 0 bytes
    };
    Kind kind = Kind::ToTheEnd;
    qint64 first = 1;
    qint64 last = 0;
};
// A range that does not parse, or whose end is before its start, is ignored: the whole file.
UploadRange GetUploadRange(const QByteArray &request, qint64 size);

// The Content-type line for a lower-case extension.
QByteArray GetContentType(const QString &extension);
// A lower-case client name that holds one of the browsers' words.
bool isBrowser(const QString &clientLower);

} // namespace UploadRequest
